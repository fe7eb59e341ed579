#pragma once

#include "Classes/Canvas/Modes/QXCanvasMode.h"

class QXToolConfiguratorProtocol;

// Denoise (6): the tool's processor becomes the canvas's and the before/after labels go while
// its configurator prepares the layer (the step waits for it); leaving shows the document's
// processor again once the cropped background has come.
class QXDenoiseCanvasMode : public QXCanvasMode {
public:
    using QXCanvasMode::QXCanvasMode;

    void preEnter(quint64 mode, std::unique_ptr<QXTransitHold> hold) override;
    void preEscape(quint64 mode, std::shared_ptr<QXTransitHold> hold) override;
    void reset() override;
    bool skipsLowResolutionPass() const override { return true; }
    bool bringsOwnWorkingProcessor() const override { return true; }
    // The compare view's own halves say before and after.
    void compareWillShow() override;

    std::shared_ptr<QXToolConfiguratorProtocol> configurator() const { return m_configurator; }

private:
    std::shared_ptr<QXToolConfiguratorProtocol> m_configurator;
};
