#pragma once

#include "Classes/Canvas/Modes/QXCanvasMode.h"

class QXEraseModeControllerProtocol;
class QXToolConfiguratorProtocol;

// Erase (5): the erase tool's processor becomes the canvas's, its polygon overlay follows the
// visible image and its strokes select what goes (a progress overlay shows while the tool
// prepares). Leaving gives the document's processor back once the cropped background has come.
class QXEraseCanvasMode : public QXCanvasMode {
public:
    using QXCanvasMode::QXCanvasMode;

    void preEnter(quint64 mode, std::unique_ptr<QXTransitHold> hold) override;
    void preEscape(quint64 mode, std::shared_ptr<QXTransitHold> hold) override;
    void visibleRegionMoved() override;
    void reset() override;
    bool drawsOnImageView() const override { return true; }
    double brushRadius() const override;
    bool actsOnWholeImage() const override { return true; }
    void spaceBar(bool down) override;
    // The erase tool's processor draws the preview under the selection and makes its mask.
    bool drawsOwnPreview() const override { return true; }
    bool makesOwnMask() const override { return true; }
    bool keepsZoomOnNewProcessor() const override { return true; }
    bool followsHistoryRestore() const override { return true; }
    bool keepsMaskPreviewDuringHistory() const override { return true; }
    bool showsProgress() const override { return false; }
    bool showsOwnProgress() const override { return true; }
    bool usesEraseCursor() const override { return true; }
    std::optional<QXStrokeBrush> strokeBrush() const override;
    // Any other mode closes the polygon overlay.
    void segmentModeChanged(quint64 mode) override;

    // The polygon overlay and its observers; closing takes them down.
    void open();
    void close();
    // Motion draws move the picture; the others paint.
    void drawModeDidChange();
    std::shared_ptr<QXToolConfiguratorProtocol> configurator() const { return m_configurator; }
    std::shared_ptr<QXEraseModeControllerProtocol> overlay() const { return m_overlay; }

private:
    std::shared_ptr<QXToolConfiguratorProtocol> m_configurator;
    std::shared_ptr<QXEraseModeControllerProtocol> m_overlay;
};
