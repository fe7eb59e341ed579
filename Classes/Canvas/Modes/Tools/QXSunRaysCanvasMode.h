#pragma once

#include "Classes/Canvas/Modes/QXCanvasMode.h"

class QXSunLightRaysControlProtocol;

// The sun-rays mode (1009): the origin control over the fitted image writes the filter's two
// shift parameters (kept in the stored orientation) as one change, and follows them, the history
// and the layer list back; the filter's layer removed or another layer made active ends the mode.
class QXSunRaysCanvasMode : public QXCanvasMode {
public:
    using QXCanvasMode::QXCanvasMode;
    ~QXSunRaysCanvasMode() override;

    void preEnter(quint64 mode, std::unique_ptr<QXTransitHold> hold) override;
    void preEscape(quint64 mode, std::shared_ptr<QXTransitHold> hold) override;
    void followRegion(quint64 mode) override;
    void layout() override;
    void reset() override;

    void showControl();
    void hideControl();
    void layoutControl();
    // Places the origin from the filter's parameters.
    void configureControl();
    // The filter's layer left the list (user info kQXRemoveLayerKey, kQXModifyedLayer).
    void layerDidChangeSublayers(const QXNotification& notification);
    // Another layer was made active.
    void activeLayerDidChange();
    QXSunLightRaysControlProtocol* control() const { return m_control.get(); }

private:
    std::shared_ptr<QXSunLightRaysControlProtocol> m_control;
};
