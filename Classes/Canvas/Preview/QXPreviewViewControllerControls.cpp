// Controls dragged over the image: the toning control (1002, 1005), the sun-rays origin (1009),
// the gradient (9) and radial (10) mask controls and the grid. The canvas lays them over the
// visible image and converts between the control's view of the image and the image's stored
// orientation and crop.
#include "Classes/Canvas/Preview/QXPreviewViewController.h"

#include "Classes/Canvas/Preview/Accessories/QXBeginDrawViewController.h"
#include "Classes/Canvas/Preview/Accessories/QXGridView.h"
#include "Classes/Canvas/Tools/QXGradientControlProtocol.h"
#include "Classes/Canvas/Tools/QXGradientValues.h"
#include "Classes/Canvas/Tools/QXOverlayGeometry.h"
#include "Classes/Canvas/Tools/QXRadialGradientControlProtocol.h"
#include "Classes/Canvas/Tools/QXSunLightRaysControlProtocol.h"
#include "Classes/Canvas/Tools/QXTopBottomControlProtocol.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXSunLightRaysSettings.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXIPMask.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXRavxProcessorChangeGroup.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QWidget>

#include <cmath>

namespace {

constexpr qint64 kQXUIIdZoomFit = 119;
constexpr quint64 kZoomFit = 3;
constexpr double kPi = 3.141592653589793;

// A point relative to the cropped image (turned by `rotation` inside `crop`) as a fraction of
// the whole canvas.
void uncropPoint(QXGradientValues& values, double rotation, const QRectF& crop, const QSizeF& canvas)
{
    const double X = values.x * crop.width() - crop.width() / 2, Y = values.y * crop.height() - crop.height() / 2;
    const double c = std::cos(rotation), s = std::sin(rotation);
    values.x = (crop.x() + crop.width() / 2 + c * X - s * Y) / canvas.width();
    values.y = (crop.y() + crop.height() / 2 + s * X + c * Y) / canvas.height();
}

template <class Protocol> std::shared_ptr<Protocol> makeControl()
{
    return QXInjectorService::shared().makeInstanceByProtocol<Protocol>();
}

} // namespace

// ---- geometry

QRect QXPreviewViewController::widgetFrameForImageViewRect(const QRectF& rect)
{
    const QRectF here = qxoverlay::convertRect(rect, imageView(), this);
    return QRectF(here.x(), height() - here.y() - here.height(), here.width(), here.height()).toRect();
}

QRect QXPreviewViewController::centredControlFrame()
{
    const QSizeF visible = imageView()->frameForImageVisiblePart().size();
    // Halves away from zero, as the frame's origin is rounded.
    return QRect(int(std::round((width() - visible.width()) / 2)), int(std::round((height() - visible.height()) / 2)),
                 int(std::round(visible.width())), int(std::round(visible.height())));
}

void QXPreviewViewController::showBeginDrawHint(const QString& messageKey)
{
    beginDrawController()->setMessage(QXSLocalization::localizedStringForKey(messageKey));
    beginDrawController()->show();
    beginDrawController()->raise();
}

// ---- toning

void QXPreviewViewController::showTopBottomToningControlView()
{
    const auto state = appState();
    if (!state)
        return;
    imageView()->setMode(QXImageViewModeControl);
    state->zoomWithType(kZoomFit);
    if (!m_topBottomControlViewController)
        m_topBottomControlViewController = makeControl<QXTopBottomControlProtocol>();
    if (!m_topBottomControlViewController)
        return; // no toning tool in this build
    updateTopBottomController();
    m_topBottomControlViewController->view()->setParent(this);
    m_topBottomControlViewController->view()->show();
    m_topBottomControlViewController->view()->raise();
    layoutTopBottomToningControlView();
    imageView()->setIgnoresInvalidateCursor(true);
}

void QXPreviewViewController::updateTopBottomController()
{
    const auto state = appState();
    const auto document = m_document.lock();
    if (!state || !document || !m_topBottomControlViewController)
        return;
    if (m_topBottomControlViewController->activeFilterModel() == &state->activeFilterModel())
        return;
    const auto reaction = document->reaction();
    m_topBottomControlViewController->setViewModel(&state->activeFilterModel(), reaction.get(), &state->imageOrientationModel());
}

void QXPreviewViewController::hideTopBottomToningControlView()
{
    if (m_topBottomControlViewController)
        if (QWidget* control = m_topBottomControlViewController->controlView()) {
            control->hide();
            if (control != m_topBottomControlViewController->view())
                m_topBottomControlViewController->view()->hide();
        }
    imageView()->setIgnoresInvalidateCursor(false);
}

void QXPreviewViewController::layoutTopBottomToningControlView()
{
    if (m_topBottomControlViewController)
        m_topBottomControlViewController->view()->setGeometry(centredControlFrame());
}

// ---- sun rays

void QXPreviewViewController::showSunLightRaysControlView()
{
    const auto state = appState();
    const auto document = m_document.lock();
    if (!state || !document)
        return;
    imageView()->setMode(QXImageViewModeControl);
    state->zoomWithType(kZoomFit);
    m_sunLightRaysControlView = makeControl<QXSunLightRaysControlProtocol>();
    if (!m_sunLightRaysControlView)
        return; // no sun-rays tool in this build
    m_sunLightRaysControlView->view()->setParent(this);
    m_sunLightRaysControlView->view()->show();
    m_sunLightRaysControlView->view()->raise();
    layoutSunLightRaysControlView();
    configureSunLightRaysControlView();
    imageView()->setIgnoresInvalidateCursor(true);
    m_sunLightRaysControlView->setCallback([self = QPointer<QXPreviewViewController>(this)](bool lowRes, double x, double y) {
        if (!self)
            return;
        const auto state = self->appState();
        const auto document = self->m_document.lock();
        const auto settings = state ? state->sunLightRaysSettings() : nullptr;
        const auto processor = document ? document->imageProcessor() : nullptr;
        if (!settings || !processor)
            return;
        const QXGradientValues stored = ConvertGradientValues(processor->orientation(), { 0, x, y });
        // X and Y are one change: one preview per step, asked at once while dragging.
        performAsOneStateChange(*processor, [&] {
            for (const auto& [parameter, value] : { std::pair { settings->horizontalShift(), stored.x * 100 },
                                                    std::pair { settings->verticalShift(), 100 - stored.y * 100 } }) {
                if (!parameter)
                    continue;
                parameter->setInContinuousChange(lowRes);
                parameter->setValue(value);
                parameter->setInContinuousChange(false);
            }
        });
    });
    const QString group = QStringLiteral("sunRays");
    stopObserving(group);
    if (const auto settings = state->currentModeFilterSettings())
        if (const auto effect = settings->effect()) {
            observe(group, QXIPEffect::kQXEffectResetParams, effect.get(), &QXPreviewViewController::sunLightRaysParameterDidChange);
            observe(group, QXIPEffect::kQXEffectParameterDidChange, effect.get(),
                    &QXPreviewViewController::sunLightRaysParameterDidChange);
        }
    if (const auto history = document->historyManager())
        observe(group, kQXHistoryCurrentLevelDidChangeNotification, history.get(),
                &QXPreviewViewController::configureSunLightRaysViewOnHistoryLevelChange);
    if (const auto processor = document->imageProcessor()) {
        if (const auto active = processor->activeIPLayer())
            observe(group, kQXLayerDidChangeSublayersNotification, static_cast<const QXIPLayer*>(active.get()),
                    &QXPreviewViewController::layerDidChangeSublayers);
        observe(group, QXRavxProcessor::kQXImageProcessorActiveLayerDidChange, processor.get(),
                &QXPreviewViewController::activeLayerDidChange);
    }
}

void QXPreviewViewController::hideSunLightRaysControlView()
{
    stopObserving(QStringLiteral("sunRays"));
    if (m_sunLightRaysControlView) {
        m_sunLightRaysControlView->view()->hide();
        m_sunLightRaysControlView.reset();
    }
    imageView()->setIgnoresInvalidateCursor(false);
}

void QXPreviewViewController::layoutSunLightRaysControlView()
{
    if (!m_sunLightRaysControlView)
        return;
    m_sunLightRaysControlView->view()->setGeometry(rect());
    m_sunLightRaysControlView->setImageBounds(
        qxoverlay::convertRect(imageView()->frameForImageVisiblePart(), imageView(), m_sunLightRaysControlView->view()));
}

void QXPreviewViewController::configureSunLightRaysControlView()
{
    const auto state = appState();
    const auto document = m_document.lock();
    const auto settings = state ? state->sunLightRaysSettings() : nullptr;
    const auto processor = document ? document->imageProcessor() : nullptr;
    if (!m_sunLightRaysControlView || !settings || !processor)
        return;
    const auto h = settings->horizontalShift();
    const auto v = settings->verticalShift();
    m_sunLightRaysControlView->setRelativeOrigin(
        SunLightRaysOriginFromShifts(processor->orientation(), h ? h->value() : 0, v ? v->value() : 0));
}

void QXPreviewViewController::sunLightRaysParameterDidChange(const QXNotification&)
{
    if (const auto state = appState(); state && state->sunLightRaysSettings())
        configureSunLightRaysControlView();
}

void QXPreviewViewController::configureSunLightRaysViewOnHistoryLevelChange(const QXNotification&)
{
    layoutSunLightRaysControlView();
}

void QXPreviewViewController::layerDidChangeSublayers(const QXNotification& notification)
{
    const auto state = appState();
    if (!state || !notification.userInfo.value(kQXRemoveLayerKey).toBool())
        return;
    const auto settings = state->currentModeFilterSettings();
    const auto removed = notification.userInfo.value(kQXModifyedLayer).value<std::shared_ptr<QXLayerProtocol>>();
    if (settings && removed && removed.get() == static_cast<const QXLayerProtocol*>(settings->layer().get()))
        state->transitStartWithRelease(state->modeService().navigationMode());
}

void QXPreviewViewController::activeLayerDidChange(const QXNotification&)
{
    if (const auto state = appState())
        state->transitStartWithRelease(state->modeService().navigationMode());
}

// ---- gradient mask

void QXPreviewViewController::enterModeGradient()
{
    const auto document = m_document.lock();
    if (!document)
        return;
    if (const auto reaction = document->reaction())
        reaction->forceReactionMark(kQXUIIdZoomFit);
    imageView()->setMode(QXImageViewModeControl);
    if (m_gradientControlView) {
        m_gradientControlView->view()->show();
        return;
    }
    const auto processor = m_workingProcessor;
    if (!processor)
        return;
    const auto layer = processor->editedLayer() ? processor->editedLayer() : processor->activeIPLayer();
    processor->finishDrawing();
    processor->setEditedLayer(layer);
    showBeginDrawHint(QXBeginDrawViewController::kGradientMessageKey);
    m_currentMask = layer ? layer->getMask() : nullptr;
    configureGradientControlView();
    if (!m_gradientControlView)
        return; // no gradient control in this build
    m_gradientControlView->view()->setParent(this);
    m_gradientControlView->view()->show();
    layoutGradientView();
    m_gradientControlView->setWaitForBeginning(true);
    m_gradientControlView->reset();
    beginDrawController()->raise();
}

void QXPreviewViewController::configureGradientControlView()
{
    m_gradientControlView = makeControl<QXGradientControlProtocol>();
    if (!m_gradientControlView)
        return;
    m_gradientControlView->view()->setGeometry(0, 0, 100, 100);
    m_gradientControlView->setDeltaAngleForShowing(kPi);
    m_gradientControlView->setInvertAngleTitle(true);
    m_gradientControlView->setCallback([self = QPointer<QXPreviewViewController>(this)](
                                           quint64 mode, bool lowRes, double tilt, double height, double x, double y) {
        if (self)
            self->gradientControlDidChange(mode, lowRes, tilt, height, x, y);
    });
}

void QXPreviewViewController::gradientControlDidChange(quint64 mode, bool lowRes, double tilt, double height, double x, double y)
{
    if (m_gradientControlView)
        m_gradientControlView->setWaitForBeginning(false);
    if (m_beginDrawController)
        m_beginDrawController->hide();
    const auto document = m_document.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    if (!processor || !m_workingProcessor)
        return;
    QXGradientValues values = ConvertGradientValues(processor->orientation(), { tilt, x, y });
    double blend = height;
    if (const auto crop = m_workingProcessor->cropDescription(); crop && !crop->isIdentity()) {
        const double r = crop->rotation();
        const QRectF c = crop->cropRect();
        const QSizeF canvas = m_workingProcessor->canvasSize();
        values.angle -= r;
        uncropPoint(values, r, c, canvas);
        blend = blend * c.height() / canvas.height();
    }
    m_strokeInProgress = lowRes;
    const auto mask = editedMask();
    if (!mask)
        return;
    document->runBlockWithoutHistoryRegistration([&] {
        mask->generateGradientWithBlend(blend, { values.x, values.y }, values.angle, lowRes, mode == 1);
    });
}

void QXPreviewViewController::escapeModeGradient()
{
    if (!m_gradientControlView)
        return;
    const quint64 to = toMode();
    const bool drawn = !m_beginDrawController || m_beginDrawController->isHidden();
    if ((to == QXModeVingette || to == QXModePipette) && drawn) {
        m_gradientControlView->view()->hide(); // shown again on return
        return;
    }
    resetModeGradient();
}

void QXPreviewViewController::resetModeGradient()
{
    if (!m_gradientControlView)
        return;
    m_gradientControlView->view()->hide();
    m_gradientControlView.reset();
}

void QXPreviewViewController::layoutGradientView()
{
    if (m_gradientControlView && m_gradientControlView->view()->parentWidget())
        m_gradientControlView->view()->setGeometry(centredControlFrame());
}

// ---- radial mask

void QXPreviewViewController::enterModeRadial()
{
    const auto document = m_document.lock();
    if (!document)
        return;
    if (const auto reaction = document->reaction())
        reaction->forceReactionMark(kQXUIIdZoomFit);
    imageView()->setMode(QXImageViewModeControl);
    if (m_radialControlView) {
        m_radialControlView->view()->show();
        return;
    }
    const auto processor = m_workingProcessor;
    if (!processor)
        return;
    const auto layer = processor->editedLayer() ? processor->editedLayer() : processor->activeIPLayer();
    processor->finishDrawing();
    processor->setEditedLayer(layer);
    showBeginDrawHint(QXBeginDrawViewController::kRadialMessageKey);
    m_currentMask = layer ? layer->getMask() : nullptr;
    configureRadialControlView();
    if (!m_radialControlView)
        return; // no radial control in this build
    m_radialControlView->view()->setParent(this);
    m_radialControlView->view()->show();
    layoutRadialControlView();
    m_radialControlView->setWaitForBeginning(true);
    m_radialControlView->reset();
    beginDrawController()->raise();
}

void QXPreviewViewController::configureRadialControlView()
{
    m_radialControlView = makeControl<QXRadialGradientControlProtocol>();
    if (!m_radialControlView)
        return;
    m_radialControlView->view()->setGeometry(0, 0, 100, 100);
    m_radialControlView->setCallback([self = QPointer<QXPreviewViewController>(this)](
                                         bool inverted, quint64, bool lowRes, double tilt, double inner, double outer,
                                         double aspect, double x, double y) {
        if (self)
            self->radialControlDidChange(inverted, lowRes, tilt, inner, outer, aspect, x, y);
    });
}

void QXPreviewViewController::radialControlDidChange(bool inverted, bool lowRes, double tilt, double inner, double outer,
                                                     double aspect, double x, double y)
{
    if (m_radialControlView)
        m_radialControlView->setWaitForBeginning(false);
    if (m_beginDrawController)
        m_beginDrawController->hide();
    const auto document = m_document.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    if (!processor || !m_workingProcessor)
        return;
    QXGradientValues values = ConvertGradientValues(processor->orientation(), { tilt, x, y });
    if (const auto crop = m_workingProcessor->cropDescription(); crop && !crop->isIdentity()) {
        const double r = crop->rotation();
        const QRectF c = crop->cropRect();
        const QSizeF canvas = m_workingProcessor->canvasSize();
        // The radial control turns the other way from the gradient's.
        values.angle += r;
        uncropPoint(values, r, c, canvas);
        const double scale = std::min(c.width(), c.height()) / std::min(canvas.width(), canvas.height());
        inner *= scale;
        outer *= scale;
    }
    m_strokeInProgress = lowRes;
    const auto mask = editedMask();
    if (!mask)
        return;
    document->runBlockWithoutHistoryRegistration([&] {
        mask->generateRadialGradientWithPoint({ values.x, values.y }, values.angle, inner, outer, aspect, inverted, lowRes);
    });
}

void QXPreviewViewController::escapeModeRadial()
{
    if (!m_radialControlView)
        return;
    const quint64 to = toMode();
    const bool drawn = !m_beginDrawController || m_beginDrawController->isHidden();
    if ((to == QXModeVingette || to == QXModePipette) && drawn) {
        m_radialControlView->view()->hide();
        return;
    }
    resetRadialMode();
}

void QXPreviewViewController::resetRadialMode()
{
    if (!m_radialControlView)
        return;
    m_radialControlView->view()->hide();
    m_radialControlView.reset();
}

void QXPreviewViewController::layoutRadialControlView()
{
    if (m_radialControlView && m_radialControlView->view()->parentWidget())
        m_radialControlView->view()->setGeometry(centredControlFrame());
}

// ---- the mask bars' Invert and Reset

void QXPreviewViewController::radialGradientToolDidInvert(const QXNotification&)
{
    if (currentMode() == QXModeRadial && m_radialControlView)
        m_radialControlView->setInverted(!m_radialControlView->inverted());
}

void QXPreviewViewController::layerMaskDidInvert(const QXNotification&)
{
    // The mask is inverted already: the control only turns over to match it.
    if (currentMode() == QXModeGradient && m_gradientControlView)
        m_gradientControlView->invert();
    else if (currentMode() == QXModeRadial && m_radialControlView)
        m_radialControlView->setInverted(!m_radialControlView->inverted(), true);
}

void QXPreviewViewController::maskChangeNodeNotification(const QXNotification& notification)
{
    if (currentMode() != QXModeGradient || !m_gradientControlView)
        return;
    m_gradientControlView->setGradientMode(notification.userInfo.value(QStringLiteral("Mode")).toLongLong() != 0);
    // A drawn gradient is drawn again with the new choice.
    if (!m_beginDrawController || m_beginDrawController->isHidden())
        m_gradientControlView->sendCallback();
}

void QXPreviewViewController::radialGradientMaskClear(const QXNotification&)
{
    QXLOG(QStringLiteral("radialGradientMaskClear"));
    // The mask went back to before the drawing: a fresh control waits for a new one.
    switch (currentMode()) {
    case QXModeRadial:
        resetRadialMode();
        enterModeRadial();
        break;
    case QXModeGradient:
        resetModeGradient();
        enterModeGradient();
        break;
    default:
        break;
    }
}

// ---- grid

void QXPreviewViewController::showGridView()
{
    if (!gridView()->isHidden())
        return;
    gridView()->show();
    gridView()->raise();
    layoutGridView();
}

void QXPreviewViewController::hideGridView()
{
    if (!gridView()->isHidden())
        gridView()->hide();
}

void QXPreviewViewController::layoutGridView()
{
    gridView()->setGeometry(widgetFrameForImageViewRect(imageView()->frameForImageVisiblePart()));
}

void QXPreviewViewController::sliderViewHighlighted(const QXNotification& notification)
{
    if (notification.userInfo.value(QStringLiteral("highlighted")).toBool())
        showGridView();
    else
        hideGridView();
}
