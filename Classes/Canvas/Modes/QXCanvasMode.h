#pragma once

#include "Classes/Service/Services/QXInjectorService.h"
#include "Platform/QXNotificationObserver.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
class QXAppStateService;
class QXIPImage;
class QXImageProtocol;
class QXImageView;
class QXLayerMask;
class QXMainModelProtocol;
class QXPipetLensControllerProtocol;
class QXPreviewViewController;
class QXTransitHold;
struct QXNotification;

// The brush a mask stroke paints with.
struct QXStrokeBrush {
    bool eraser = false;
    double radius = 0;
    double softness = 0;
    double opacity = 100;
    bool adjustOpacity = false;
    bool adjustRadius = false;
    // The pen's pressure reaches the stroke.
    bool usesPressure = true;
};

// One tool's part of the canvas: what it puts on the canvas when its mode is entered, what it
// takes down when the mode is left, how its overlays follow the visible image and what it drops
// when the document changes. The canvas (QXPreviewViewController) keeps what every mode shares
// (the views, the processors and their copies, the refresh loop) and hands each transit step to
// the object registered for the mode (QXCanvasModeRegistry). One object per canvas; each
// default does nothing.
class QXCanvasMode {
public:
    explicit QXCanvasMode(QXPreviewViewController& canvas)
        : m_canvas(canvas)
    { }
    virtual ~QXCanvasMode() = default;
    QXCanvasMode(const QXCanvasMode&) = delete;
    QXCanvasMode& operator=(const QXCanvasMode&) = delete;

    // A transit leaves `mode` (its first step, before any escape).
    virtual void transitStart(quint64 mode) { Q_UNUSED(mode); }
    // Leaving `mode`: `hold` keeps the step until what the mode waits for has come.
    virtual void preEscape(quint64 mode, std::shared_ptr<QXTransitHold> hold)
    {
        Q_UNUSED(mode);
        Q_UNUSED(hold);
    }
    // Entering `mode`: `hold`, when kept, is given back once the mode is ready.
    virtual void preEnter(quint64 mode, std::unique_ptr<QXTransitHold> hold)
    {
        Q_UNUSED(mode);
        Q_UNUSED(hold);
    }
    virtual void postEnter(quint64 mode) { Q_UNUSED(mode); }
    // The visible region moved while `mode` is current.
    virtual void followRegion(quint64 mode) { Q_UNUSED(mode); }
    // The visible region moved (any mode): what the mode keeps on the canvas follows it.
    virtual void visibleRegionMoved() { }
    // The canvas was laid out again (any mode).
    virtual void layout() { }
    // The document changed: whatever the mode put on the canvas goes.
    virtual void reset() { }

    // The image view's questions while the mode is current. A drawing mode takes the view's
    // strokes, and Space navigates while it is on.
    virtual bool drawsOnImageView() const { return false; }
    // A plain click zooms (fit and 100 %); drawing modes keep their clicks.
    virtual bool smartZoomsOnClick() const { return !drawsOnImageView(); }
    // The drawing cursor's brush radius in picture pixels (0: no ring).
    virtual double brushRadius() const { return 0; }
    // The mode acts on the whole image rather than on the region the view shows.
    virtual bool actsOnWholeImage() const { return false; }
    // Space went down (or up) while the mode is current.
    virtual void spaceBar(bool down) { Q_UNUSED(down); }
    // A right click on the picture opens the brush menu.
    virtual bool hasBrushMenu() const { return false; }
    // Idle, the image view keeps the cursor the mode gave it.
    virtual bool keepsIdleCursor() const { return false; }
    // The mode renders the visible region itself when it moves (the canvas's refresh waits).
    virtual bool rendersOwnRegion() const { return false; }
    // A zoom animation starts and ends (any mode).
    virtual void zoomWillAnimate() { }
    virtual void zoomDidAnimate() { }

    // The refresh road's questions, asked of the mode current (or being entered) where the
    // canvas decides how the processor's changes reach the picture.
    // A change renders the full preview at once, with no low-resolution pass first.
    virtual bool skipsLowResolutionPass() const { return false; }
    // The working processor's changes refresh the canvas's picture.
    virtual bool refreshesOnProcessorChange() const { return true; }
    // Mask changes leave the preview and the uncropped background to the mode's own processor.
    virtual bool drawsOwnPreview() const { return false; }
    // A mask change refreshes the preview while a stroke is still drawn.
    virtual bool refreshesDuringStroke() const { return false; }
    // The cropped background is rendered while the mode is current.
    virtual bool rendersCroppedBackground() const { return true; }
    // An arrived cropped background is shown on the image view.
    virtual bool showsCroppedBackground() const { return true; }
    // The mode brings its own working processor: adopted at once, with no backgrounds for it.
    virtual bool bringsOwnWorkingProcessor() const { return false; }
    // A new working processor leaves the zoom as it is.
    virtual bool keepsZoomOnNewProcessor() const { return false; }
    // History restores reach the mode (observed with the processor's news).
    virtual bool followsHistoryRestore() const { return false; }
    // The canvas's progress shows while the mode is current.
    virtual bool showsProgress() const { return true; }
    // The mode shows its own progress from the moment it is entered (the canvas's stays hidden).
    virtual bool showsOwnProgress() const { return false; }
    // Strokes draw through the edited layer's mask brush controller.
    virtual bool usesMaskBrushController() const { return false; }
    // The mode's mask follows the edited layer when it changes.
    virtual bool followsEditedMask() const { return false; }
    // The mode needs an edited layer: it leaves for hand mode when that layer goes.
    virtual bool leavesWhenEditedLayerGoes() const { return false; }
    // While history applies a level, the mask preview stays (the mode redraws it).
    virtual bool keepsMaskPreviewDuringHistory() const { return false; }
    // The mode makes its own mask for a stroke.
    virtual bool makesOwnMask() const { return false; }
    // A point of the image view's drawing (state 0 starts, 1 moves, 2 ends the stroke): true
    // when the mode draws it itself rather than on the edited layer's mask.
    virtual bool drawStroke(const QPointF& point, double scale, qint64 drawingState)
    {
        Q_UNUSED(point);
        Q_UNUSED(scale);
        Q_UNUSED(drawingState);
        return false;
    }
    // The brush the mask strokes paint with instead of the brush settings' (none: those).
    virtual std::optional<QXStrokeBrush> strokeBrush() const { return std::nullopt; }
    // The mask preview shows while the mode draws with the mask shown.
    virtual bool showsMaskPreviewWhileDrawing() const { return true; }
    // The drawing cursor's softness and whether it is the eraser's.
    virtual double cursorSoftness() const { return 0; }
    virtual bool usesEraseCursor() const { return false; }
    // The canvas went to `mode` (any mode).
    virtual void segmentModeChanged(quint64 mode) { Q_UNUSED(mode); }
    // The compare view is about to show (the mode is current).
    virtual void compareWillShow() { }

protected:
    QXPreviewViewController& canvas() const { return m_canvas; }
    QWidget* canvasWidget() const;
    QXImageView* imageView() const;
    std::shared_ptr<QXAppStateService> appState() const;
    std::shared_ptr<QXMainModelProtocol> document() const;
    quint64 currentMode() const;
    quint64 toMode() const;
    std::shared_ptr<QXLayerMask> editedMask() const;
    // The control frame: the visible image's size, centred in the canvas.
    QRect centredControlFrame() const;
    void showBeginDrawHint(const QString& messageKey) const;
    // Holds the current transit step until the hold is given back (null outside a transit).
    std::unique_ptr<QXTransitHold> takeHold(const char* selector, int line) const;
    // The rendered picture of the visible region (see QXPreviewViewController::showRenderedPicture).
    void showRenderedPicture(const std::shared_ptr<QXIPImage>& image, const QRectF& roi, const QSizeF& size,
        const QRectF& changed) const;
    void forgetRenderedPicture() const;
    void hideBeginDrawHint() const;
    // No hint waits for the user to draw (never shown, or drawn since).
    bool beginDrawHintHidden() const;
    void forceZoomFit() const;
    // The tool the locator makes for the document (null when none is registered).
    template <class Protocol> std::shared_ptr<Protocol> makeTool() const
    {
        return QXInjectorService::shared().makeInstanceByProtocol<Protocol>(document());
    }
    // The app state's working processor becomes the canvas's (a tool's own processor).
    void useStateWorkingProcessor() const;
    // Runs `work` after `delay` seconds on the canvas's clock (the same name restarts the wait);
    // not once the canvas has gone.
    void performLater(const QString& name, std::function<void()> work, double delay) const;
    // Gives the hold back when the next cropped background has arrived (or cannot come).
    void releaseAfterCroppedBackground(std::shared_ptr<QXTransitHold> hold,
        std::function<void(QXPreviewViewController&, std::shared_ptr<QXImageProtocol>)> then = {}) const;
    // The canvas's pipette lens (the image view's pipette display shares it).
    std::shared_ptr<QXPipetLensControllerProtocol>& pipetLens() const;

    // Observers the mode keeps by group; a group is dropped whole.
    void observe(const QString& group, const QString& name, const void* sender,
        std::function<void(const QXNotification&)> handler);
    void stopObserving(const QString& group);

private:
    QXPreviewViewController& m_canvas;
    std::vector<std::pair<QString, QXNotificationObserver>> m_observers;
};
