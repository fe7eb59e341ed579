/*
 * Runs the erase tool on the canvas: its working processor, a polygon overlay, a configurator and
 * a progress display. preEnter sets up the processor and the overlay before it hands the hold to
 * the configurator. While the mode is on, the erase settings are the shared state: the canvas
 * writes the visible area into them, and their notifications drive the cursor and the image view's
 * mode. Observers sit in three named groups so that each can be stopped by itself, as close,
 * preEscape and reset do.
 */
#include "Classes/Canvas/Modes/Tools/QXEraseCanvasMode.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Canvas/Tools/QXEraseModeControllerProtocol.h"
#include "Classes/Canvas/Tools/QXToolConfiguratorProtocol.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXModes.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

namespace {

const QString kPreparingTitleKey = QStringLiteral("Preparing...");
const QString kErasingGroup = QStringLiteral("erasing");
const QString kCursorGroup = QStringLiteral("eraseCursor");
const QString kDrawModeGroup = QStringLiteral("eraseMode");

// Gives null when the window has been destroyed, was never set or is not a widget, so callers test
// the result before showing or ending progress.
QWidget* windowOf(const QPointer<QObject>& window)
{
    return qobject_cast<QWidget*>(window.data());
}

} // namespace

void QXEraseCanvasMode::preEnter(quint64, std::unique_ptr<QXTransitHold> hold)
{
    const auto state = appState();
    if (!state || !document())
        return;
    state->shouldFitReconfiguredImageToScreen = false;
    useStateWorkingProcessor();
    // Stopping the group first keeps a second entry without an escape from leaving two observers,
    // which would call erasingDidEnd twice.
    stopObserving(kErasingGroup);
    // The observers go with this object, which goes with the canvas.
    observe(kErasingGroup, QXPreviewViewController::kQXErasingDidEndNotification, state.get(),
        [this](const QXNotification& notification) { canvas().erasingDidEnd(notification); });
    open();
    QWidget* window = windowOf(state->currentWindow);
    if (window)
        QXProgress::beginProgressForWindow(
            window, QXSLocalization::localizedStringForKey(kPreparingTitleKey));
    // With a configurator present, the progress begun above is not ended in this function.
    m_configurator = makeTool<QXEraseConfiguratorProtocol>();
    if (m_configurator)
        m_configurator->configure(std::move(hold));
    else if (window)
        QXProgress::endProgressForWindow(window); // nobody else would end it
    imageView()->setMode(QXImageViewModeDraw);
}

void QXEraseCanvasMode::preEscape(quint64, std::shared_ptr<QXTransitHold> hold)
{
    m_configurator.reset();
    imageView()->setMode(QXImageViewModeNormal);
    const auto state = appState();
    if (state) {
        state->shouldFitReconfiguredImageToScreen = false;
        const auto model = document();
        // The state, not the canvas, is given the document's processor here; without a document it
        // gets null.
        state->setWorkingProcessor(model ? model->imageProcessor() : nullptr);
    }
    // The working processor's news stays observed for every mode (the canvas's records).
    stopObserving(kDrawModeGroup);
    stopObserving(kErasingGroup);
    // The window is captured as a QPointer because the handler may run after the window has gone.
    // In that case, or with no app state, windowOf gives null and there is no progress to end.
    releaseAfterCroppedBackground(std::move(hold),
        [window = state ? state->currentWindow : QPointer<QObject>()](
            QXPreviewViewController&, std::shared_ptr<QXImageProtocol>) {
            if (QWidget* widget = windowOf(window))
                QXProgress::endProgressForWindow(widget);
        });
}

void QXEraseCanvasMode::open()
{
    const auto state = appState();
    if (!state)
        return;
    auto& erase = state->eraseSettings();
    // The settings get the visible image rectangle before the overlay is made, so the polygon area
    // is already current when the overlay exists.
    erase.setPolygonRect(imageView()->frameForImageVisiblePart());
    m_overlay = makeTool<QXEraseModeControllerProtocol>();
    if (m_overlay)
        m_overlay->setContainer(canvasWidget());
    // Both groups are cleared before they are filled, so calling open again does not double the
    // callbacks. The observers are added even when no overlay could be made.
    stopObserving(kCursorGroup);
    stopObserving(kDrawModeGroup);
    observe(kCursorGroup, QXEraseSettings::kQXEraseSettingsModeNeedInvalidateCursorNotification, &erase,
        [this](const QXNotification& notification) { canvas().invalidateCursor(notification); });
    observe(kDrawModeGroup, QXEraseSettings::kQXEraseSettingsModeDidChangeNotification, &erase,
        [this](const QXNotification&) { drawModeDidChange(); });
}

// Ends the cursor observer and drops the overlay, and does no harm when there is none. The draw
// mode observer is left running here; preEscape and reset stop it themselves.
void QXEraseCanvasMode::close()
{
    stopObserving(kCursorGroup);
    if (m_overlay)
        m_overlay->hide();
    m_overlay.reset();
}

void QXEraseCanvasMode::drawModeDidChange()
{
    const auto state = appState();
    if (!state)
        return;
    if (state->eraseSettings().drawMode() == QXEraseSettings::DrawMotion) {
        imageView()->setMode(QXImageViewModeMove);
        // The last mode is set as well only for motion; the painting modes leave it as it was.
        imageView()->setLastMode(QXImageViewModeMove);
    } else {
        imageView()->setMode(QXImageViewModeDraw);
    }
}

void QXEraseCanvasMode::visibleRegionMoved()
{
    const auto state = appState();
    if (!state || !m_overlay)
        return;
    // The settings get the new rectangle and region before the overlay and the cursor are
    // refreshed, so both refreshes come after the new values are in place.
    state->eraseSettings().setPolygonRect(imageView()->frameForImageVisiblePart());
    state->eraseSettings().setVisibleRegion(imageView()->croppedImageRegion());
    m_overlay->updatePolygonFrame();
    canvas().invalidateCursor({});
}

// Takes down everything the mode holds without touching the image view's mode, the processor or
// the progress, which preEscape deals with.
void QXEraseCanvasMode::reset()
{
    m_configurator.reset();
    close();
    stopObserving(kErasingGroup);
    stopObserving(kDrawModeGroup);
}

double QXEraseCanvasMode::brushRadius() const
{
    const auto state = appState();
    return state ? state->eraseSettings().brushRadius() : 0;
}

// Holding the space bar turns hand mode on in the settings and letting go turns it off; the image
// view is not changed here.
void QXEraseCanvasMode::spaceBar(bool down)
{
    if (const auto state = appState())
        state->eraseSettings().setHandMode(down);
}

void QXEraseCanvasMode::segmentModeChanged(quint64 mode)
{
    if (mode != QXModeErase)
        close();
}

std::optional<QXStrokeBrush> QXEraseCanvasMode::strokeBrush() const
{
    const auto state = appState();
    if (!state)
        return std::nullopt;
    // Erasing paints a selection: full strength, hard edge, no pen.
    const auto& erase = state->eraseSettings();
    // Only these three fields are set; the others keep the defaults of QXStrokeBrush.
    QXStrokeBrush brush;
    brush.eraser = erase.isEraseBrush();
    brush.radius = erase.brushRadius();
    brush.usesPressure = false;
    return brush;
}
