#pragma once

#include <QString>

// A group of presets, as the preset browser lists it.
class QXPresetGroupModelProtocol {
public:
    virtual ~QXPresetGroupModelProtocol() = default;
    virtual QString identifier() const = 0;
    virtual QString name() const = 0;
    virtual bool editable() const = 0;
};
