#pragma once

#include "QXBaseSettings.h"

#include <memory>

class QXIPLayer;
class QXIPEffect;

// Settings of a filter panel that opens an on-canvas sub-mode; the app state
// holds the one in force. The panel gives them its filter layer and effect.
class QXFilterSettingsProtocol : public QXBaseSettings {
public:
    std::shared_ptr<QXIPLayer> layer() const { return m_layer.lock(); }
    void setLayer(const std::shared_ptr<QXIPLayer>& layer) { m_layer = layer; }
    std::shared_ptr<QXIPEffect> effect() const { return m_effect.lock(); }
    void setEffect(const std::shared_ptr<QXIPEffect>& effect) { m_effect = effect; }

private:
    std::weak_ptr<QXIPLayer> m_layer;
    std::weak_ptr<QXIPEffect> m_effect;
};
