#pragma once

#include "Classes/Canvas/Modes/QXCanvasMode.h"
#include "Classes/Canvas/Tools/QXCloneAndStampViewDelegate.h"

#include <QPointF>

class QXCloneAndStampProcessorProtocol;
class QXCloneAndStampViewProtocol;
class QXCloneConfiguratorProtocol;

// Clone and stamp (3): the tool's configurator hands over the processor the strokes go to (the
// step waits for it). While it is set the canvas shows the processor's pictures; the overlay's
// source, stamp and brush follow the clone settings and the processor's news, the overlay's
// strokes go to the processor, and the apply adds the painted result as a new layer. Leaving
// drops the processor and shows the whole stack again.
class QXCloneCanvasMode : public QXCanvasMode, public QXCloneAndStampViewDelegate {
public:
    using QXCanvasMode::QXCanvasMode;

    void preEscape(quint64 mode, std::shared_ptr<QXTransitHold> hold) override;
    bool hasBrushMenu() const override { return true; }
    bool keepsIdleCursor() const override { return true; }
    // Only its processor renders the region; once Done has let it go (the panels come back and
    // the region moves), the canvas asks for the whole stack's picture of the new region.
    bool rendersOwnRegion() const override { return m_processor != nullptr; }
    void preEnter(quint64 mode, std::unique_ptr<QXTransitHold> hold) override;
    void postEnter(quint64 mode) override;
    void followRegion(quint64 mode) override;
    void layout() override;
    void reset() override;
    bool drawsOnImageView() const override { return true; }
    void spaceBar(bool down) override;
    void zoomWillAnimate() override;
    void zoomDidAnimate() override;

    // Connects the processor: its pictures, its history and its news (null: none).
    void setProcessor(const std::shared_ptr<QXCloneAndStampProcessorProtocol>& processor);
    std::shared_ptr<QXCloneAndStampProcessorProtocol> processor() const { return m_processor; }
    std::shared_ptr<QXCloneConfiguratorProtocol> configurator() const { return m_configurator; }

    // The overlay, made on first use (null without a clone tool in the build).
    QXCloneAndStampViewProtocol* view();
    void validateViewVisibility();
    void adjustView();
    void observeSettings();
    void stopObservingSettings();

    // The clone settings' news.
    void brushRadiusDidChange();
    void softnessDidChange();
    void opacityDidChange();
    void brushPresetPressed();
    void eraseModeDidChange();
    void handModeDidChange();
    void didApply();
    // The processor's news.
    void clonePointUpdated();
    void stampPointUpdated(const void* sender);
    void historyUpdated(const void* sender);
    void beginDraw(const void* sender);

    // ---- QXCloneAndStampViewDelegate
    void viewChooseClonePoint(QXCloneAndStampViewProtocol& view, const QPointF& point) override;
    void viewChooseStampPoint(
        QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure) override;
    void viewBeginDrawAtPoint(
        QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure) override;
    void viewDrawToPoint(QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure) override;
    void viewEndDrawAtPoint(QXCloneAndStampViewProtocol& view, const QPointF& point) override;
    void viewMoveToPoint(QXCloneAndStampViewProtocol& view, const QPointF& point) override;
    void viewOptionFlagDidChange(QXCloneAndStampViewProtocol& view, bool pressed) override;
    void viewSmartZoom(QXCloneAndStampViewProtocol& view, QInputEvent* event) override;
    void viewDidHideBrushCursor(QXCloneAndStampViewProtocol& view) override;

private:
    bool isProcessor(const void* sender) const;
    QPointF viewPointToCroppedImage(const QPointF& point);
    QPointF croppedImagePointToView(const QPointF& point);

    std::shared_ptr<QXCloneConfiguratorProtocol> m_configurator;
    std::shared_ptr<QXCloneAndStampProcessorProtocol> m_processor;
    std::shared_ptr<QXCloneAndStampViewProtocol> m_view;
};
