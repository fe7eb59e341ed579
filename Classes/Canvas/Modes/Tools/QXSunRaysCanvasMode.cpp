/*
 * Puts a control for the light's origin over the image and ties it to the filter's two shift
 * parameters. Dragging calls the control's callback, which converts the point to the stored
 * orientation and writes both parameters. Going the other way, configureControl reads them and
 * places the origin. Parameter, history and layer notifications go to the canvas's own methods
 * through whileAlive, all in one observer group that hideControl and reset stop.
 */
#include "Classes/Canvas/Modes/Tools/QXSunRaysCanvasMode.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Canvas/Tools/QXGradientValues.h"
#include "Classes/Canvas/Tools/QXOverlayGeometry.h"
#include "Classes/Canvas/Tools/QXSunLightRaysControlProtocol.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXSunLightRaysSettings.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXRavxProcessorChangeGroup.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QPointer>
#include <QWidget>

namespace {

constexpr quint64 kZoomFit = 3;
const QString kSunRaysGroup = QStringLiteral("sunRays");

} // namespace

QXSunRaysCanvasMode::~QXSunRaysCanvasMode() = default;

void QXSunRaysCanvasMode::preEnter(quint64, std::unique_ptr<QXTransitHold>)
{
    showControl();
}

void QXSunRaysCanvasMode::preEscape(quint64, std::shared_ptr<QXTransitHold>)
{
    canvas().resetRadialMode();
    canvas().resetModeGradient();
    hideControl();
}

void QXSunRaysCanvasMode::followRegion(quint64)
{
    layoutControl();
}

void QXSunRaysCanvasMode::layout()
{
    layoutControl();
}

// Stops only the notifications; the control and the cursor setting stay until hideControl.
void QXSunRaysCanvasMode::reset()
{
    stopObserving(kSunRaysGroup);
}

void QXSunRaysCanvasMode::showControl()
{
    const auto state = appState();
    const auto model = document();
    if (!state || !model)
        return;
    // The mode and the zoom are set before the control is laid out, because layoutControl reads
    // the visible image rectangle. They also stay in force if no control can be made.
    imageView()->setMode(QXImageViewModeControl);
    state->zoomWithType(kZoomFit);
    m_control = QXInjectorService::shared().makeInstanceByProtocol<QXSunLightRaysControlProtocol>();
    if (!m_control)
        return; // no sun-rays tool in this build
    m_control->view()->setParent(canvasWidget());
    // Qt hides a widget when its parent is set, so it has to be shown again, and raise puts it
    // above its siblings.
    m_control->view()->show();
    m_control->view()->raise();
    layoutControl();
    configureControl();
    // Paired with the reset in hideControl, which must run on leaving or the image view would go
    // on ignoring cursor updates.
    imageView()->setIgnoresInvalidateCursor(true);
    QXPreviewViewController* const preview = &canvas();
    // The callback captures neither this mode nor its control; it looks up the document, settings
    // and processor at each call, so a drag after the document has gone does nothing.
    m_control->setCallback(whileAlive(preview, [](QXPreviewViewController* self, bool lowRes, double x, double y) {
        const auto document = self->document();
        const auto state = document ? document->appState() : nullptr;
        const auto settings = state ? state->sunLightRaysSettings() : nullptr;
        const auto processor = document ? document->imageProcessor() : nullptr;
        if (!settings || !processor)
            return;
        // The parameters are in percent, and the vertical one is counted from the opposite edge. A
        // stored point of x 0.25 and y 0.25 gives a horizontal shift of 25 and a vertical shift of
        // 75.
        const QXGradientValues stored = ConvertGradientValues(processor->orientation(), { 0, x, y });
        // X and Y are one change: one preview per step, asked at once while dragging.
        performAsOneStateChange(*processor, [&] {
            for (const auto& [parameter, value] : { std::pair { settings->horizontalShift(), stored.x * 100 },
                     std::pair { settings->verticalShift(), 100 - stored.y * 100 } }) {
                // A missing parameter is skipped and the other one is still written.
                if (!parameter)
                    continue;
                // The flag has to be set while the value changes, so that the change is marked as
                // part of a drag when lowRes is true, and it is cleared right after so that later
                // changes are not.
                parameter->setInContinuousChange(lowRes);
                parameter->setValue(value);
                parameter->setInContinuousChange(false);
            }
        });
    }));
    // Clears observers left from an earlier showControl before the group is filled again.
    stopObserving(kSunRaysGroup);
    // Through the canvas's doors, which are gone with the canvas.
    const auto parameterDidChange = whileAlive(preview, [](QXPreviewViewController* self, const QXNotification& notification) {
        self->sunLightRaysParameterDidChange(notification);
    });
    // Each source below is optional; a missing effect, history or processor only leaves out its
    // own notifications.
    if (const auto settings = state->currentModeFilterSettings())
        if (const auto effect = settings->effect()) {
            observe(kSunRaysGroup, QXIPEffect::kQXEffectResetParams, effect.get(), parameterDidChange);
            observe(kSunRaysGroup, QXIPEffect::kQXEffectParameterDidChange, effect.get(), parameterDidChange);
        }
    if (const auto history = model->historyManager())
        observe(kSunRaysGroup, kQXHistoryCurrentLevelDidChangeNotification, history.get(),
            whileAlive(preview, [](QXPreviewViewController* self, const QXNotification& n) {
                self->configureSunLightRaysViewOnHistoryLevelChange(n);
            }));
    if (const auto processor = model->imageProcessor()) {
        // This follows the layer that is active at this moment. The observer is not moved when
        // another layer becomes active; that change is reported by the processor's own
        // notification below.
        if (const auto active = processor->activeIPLayer())
            observe(kSunRaysGroup, kQXLayerDidChangeSublayersNotification,
                static_cast<const QXIPLayer*>(active.get()),
                whileAlive(preview, [](QXPreviewViewController* self, const QXNotification& n) { self->layerDidChangeSublayers(n); }));
        observe(kSunRaysGroup, QXRavxProcessor::kQXImageProcessorActiveLayerDidChange, processor.get(),
            whileAlive(preview, [](QXPreviewViewController* self, const QXNotification& n) { self->activeLayerDidChange(n); }));
    }
}

// Works without a control too, since the observers and the cursor setting are put back either way.
// The view is hidden before the pointer is dropped, so it disappears even if someone else still
// holds the control.
void QXSunRaysCanvasMode::hideControl()
{
    stopObserving(kSunRaysGroup);
    if (m_control) {
        m_control->view()->hide();
        m_control.reset();
    }
    imageView()->setIgnoresInvalidateCursor(false);
}

void QXSunRaysCanvasMode::layoutControl()
{
    if (!m_control)
        return;
    // The view must have its new geometry first, because the image rectangle is then converted
    // into that view's coordinates.
    m_control->view()->setGeometry(canvasWidget()->rect());
    m_control->setImageBounds(
        qxoverlay::convertRect(imageView()->frameForImageVisiblePart(), imageView(), m_control->view()));
}

void QXSunRaysCanvasMode::configureControl()
{
    const auto state = appState();
    const auto model = document();
    const auto settings = state ? state->sunLightRaysSettings() : nullptr;
    const auto processor = model ? model->imageProcessor() : nullptr;
    if (!m_control || !settings || !processor)
        return;
    const auto h = settings->horizontalShift();
    const auto v = settings->verticalShift();
    // A missing shift parameter counts as 0. The orientation is passed along because the shifts
    // are kept in the stored orientation, while the origin is placed on the displayed picture.
    m_control->setRelativeOrigin(
        SunLightRaysOriginFromShifts(processor->orientation(), h ? h->value() : 0, v ? v->value() : 0));
}

// Asks for navigation mode only when a layer was removed and it is the one the current filter
// settings work on; other sublayer changes are ignored.
void QXSunRaysCanvasMode::layerDidChangeSublayers(const QXNotification& notification)
{
    const auto state = appState();
    if (!state || !notification.userInfo.value(kQXRemoveLayerKey).toBool())
        return;
    const auto settings = state->currentModeFilterSettings();
    const auto removed
        = notification.userInfo.value(kQXModifyedLayer).value<std::shared_ptr<QXLayerProtocol>>();
    // Both sides are compared as QXLayerProtocol pointers, so the same layer gives the same
    // address. The check on removed keeps two null pointers from counting as a match.
    if (settings && removed && removed.get() == static_cast<const QXLayerProtocol*>(settings->layer().get()))
        state->transitStartWithRelease(state->modeService().navigationMode());
}

// Needs no check of which layer became active: any call asks for navigation mode.
void QXSunRaysCanvasMode::activeLayerDidChange()
{
    if (const auto state = appState())
        state->transitStartWithRelease(state->modeService().navigationMode());
}
