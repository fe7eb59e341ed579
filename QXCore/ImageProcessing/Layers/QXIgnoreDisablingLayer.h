#pragma once

#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include <functional>

// A layer whose engine layer is never switched off: switching it off (or hiding it) makes
// its effects ignore their values instead.
class QXIgnoreDisablingLayer : public QXIPLayer {
public:
    QXIgnoreDisablingLayer();
    explicit QXIgnoreDisablingLayer(std::shared_ptr<ravx::BaseLayer> cppLayer)
        : QXIPLayer(std::move(cppLayer))
    {
    }

    quint64 layerType() const override { return 1; }
    bool shouldUpdateCppLayerEnabledState() const override { return false; }
    // Tells every effect to ignore its values while the layer is off or hidden.
    void validateEffectsIgnoring();
    void enumerateEffects(const std::function<void(const std::shared_ptr<QXIPEffect>&, quint64, bool&)>& block) const;

protected:
    void enabledStateDidChange() override { validateEffectsIgnoring(); }
};
