#pragma once

#include <QString>

class QXCoreHelpers {
public:
    // The text tag under which layers of a type are known to the engine: the number in decimal.
    static QString layerTagForLayerType(quint64 layerType) { return QString::number(layerType); }
};
