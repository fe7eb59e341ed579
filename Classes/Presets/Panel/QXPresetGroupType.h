#pragma once

#include <QString>
#include <QtGlobal>

// The entries of the group chooser: 0 all presets, 1 favourites, 2 user presets (the store's
// group "Custom"), 3 the page with more presets (never stored), 4 + k the k-th other group.
enum QXPresetGroupType : quint64 {
    QXPresetGroupTypeAllPresets = 0,
    QXPresetGroupTypeFavorite = 1,
    QXPresetGroupTypeUserPresets = 2,
    QXPresetGroupTypeGetMorePresets = 3,
    QXPresetGroupTypeGroup = 4,
};

// The localised name of a fixed entry (0…3); empty for any other number.
QString QXPresetGroupGetLocalizedName(quint64 type);
