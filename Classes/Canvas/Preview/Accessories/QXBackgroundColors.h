#pragma once

#include "Classes/Canvas/Preview/Accessories/QXColorSelectionMenuItem.h"

#include <QList>

// The canvas background colours of "BGMenuColors.plist" (read once per process) and the
// user's choice, kept under "kQXSavedBackgroundColorIndexKey".
class QXBackgroundColors {
public:
    static inline const QString kQXSavedBackgroundColorIndexKey = QStringLiteral("kQXSavedBackgroundColorIndexKey");
    static inline const QString kResourceName = QStringLiteral("BGMenuColors");

    static const QList<QXColorSelectionMenuItem>& colorItems();
    // Nothing outside the list.
    static std::optional<QXColorSelectionMenuItem> itemAtIndex(qint64 index);
    // The stored index, or 0 when none is stored or it lies outside the list.
    static qint64 savedSelectedColorIndex();
    static std::optional<QColor> savedSelectedColor();
    static void saveSelectedColorIndex(qint64 index);
    // `index` when it names a colour of the list, else 0.
    static qint64 validIndex(qint64 index);
    // Tests read another list.
    static void reloadColorItemsForTesting();
};
