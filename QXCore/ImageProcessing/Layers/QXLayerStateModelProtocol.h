#pragma once

#include <QString>

class QXIPLayer;

// A snapshot of a layer's settings that can be laid back onto a layer.
class QXLayerStateModelProtocol {
public:
    virtual ~QXLayerStateModelProtocol() = default;
    virtual QString identifier() const = 0;
    // Makes `layer` look as the snapshot says.
    virtual void updateLayer(QXIPLayer& layer) = 0;
    // Offered first by layers that take older snapshots in a form of their own; true when
    // the snapshot did the whole work.
    virtual bool migrateForLayer(QXIPLayer& layer)
    {
        (void)layer;
        return false;
    }
};
