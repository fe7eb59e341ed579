#pragma once

#include "Classes/Canvas/Modes/QXCanvasMode.h"

class QXTopBottomControlProtocol;

// The toning filters' mode (1002, 1005): the top-and-bottom control over the fitted image, on
// the active filter's model; leaving drops the mask controls with it.
class QXToningCanvasMode : public QXCanvasMode {
public:
    using QXCanvasMode::QXCanvasMode;
    ~QXToningCanvasMode() override;

    void preEnter(quint64 mode, std::unique_ptr<QXTransitHold> hold) override;
    void preEscape(quint64 mode, std::shared_ptr<QXTransitHold> hold) override;
    void followRegion(quint64 mode) override;
    void layout() override;

    void showControl();
    // The control follows the app state's active filter model.
    void updateControl();
    void hideControl();
    void layoutControl();
    QXTopBottomControlProtocol* control() const { return m_control.get(); }

private:
    std::shared_ptr<QXTopBottomControlProtocol> m_control;
};
