// Controls dragged over the image: the toning control (1002, 1005), the sun-rays origin (1009)
// and the grid, and the doors of the gradient (9) and radial (10) mask mode. The canvas lays them over the
// visible image and converts between the control's view of the image and the image's stored
// orientation and crop.
#include "Classes/Canvas/Preview/QXPreviewViewController.h"

#include "Classes/Canvas/Modes/Masks/QXMaskControlCanvasMode.h"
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

// ---- gradient and radial masks: the doors of their canvas mode

QXMaskControlCanvasMode* QXPreviewViewController::maskControls() const
{
    return dynamic_cast<QXMaskControlCanvasMode*>(m_modes[QXModeGradient]);
}

QXGradientControlProtocol* QXPreviewViewController::gradientControlView() const
{
    const auto* modes = maskControls();
    return modes ? modes->gradientControl() : nullptr;
}

QXRadialGradientControlProtocol* QXPreviewViewController::radialControlView() const
{
    const auto* modes = maskControls();
    return modes ? modes->radialControl() : nullptr;
}

void QXPreviewViewController::enterModeGradient()
{
    if (auto* modes = maskControls())
        modes->enter(QXModeGradient);
}

void QXPreviewViewController::configureGradientControlView()
{
    if (auto* modes = maskControls())
        modes->configureControl(QXModeGradient);
}

void QXPreviewViewController::gradientControlDidChange(quint64 mode, bool lowRes, double tilt, double height, double x, double y)
{
    if (auto* modes = maskControls())
        modes->gradientControlDidChange(mode, lowRes, tilt, height, x, y);
}

void QXPreviewViewController::escapeModeGradient()
{
    if (auto* modes = maskControls())
        modes->escape(QXModeGradient);
}

void QXPreviewViewController::resetModeGradient()
{
    if (auto* modes = maskControls())
        modes->resetControl(QXModeGradient);
}

void QXPreviewViewController::layoutGradientView()
{
    if (auto* modes = maskControls())
        modes->layoutControl(QXModeGradient);
}

void QXPreviewViewController::enterModeRadial()
{
    if (auto* modes = maskControls())
        modes->enter(QXModeRadial);
}

void QXPreviewViewController::configureRadialControlView()
{
    if (auto* modes = maskControls())
        modes->configureControl(QXModeRadial);
}

void QXPreviewViewController::radialControlDidChange(bool inverted, bool lowRes, double tilt, double inner, double outer,
                                                     double aspect, double x, double y)
{
    if (auto* modes = maskControls())
        modes->radialControlDidChange(inverted, lowRes, tilt, inner, outer, aspect, x, y);
}

void QXPreviewViewController::escapeModeRadial()
{
    if (auto* modes = maskControls())
        modes->escape(QXModeRadial);
}

void QXPreviewViewController::resetRadialMode()
{
    if (auto* modes = maskControls())
        modes->resetControl(QXModeRadial);
}

void QXPreviewViewController::layoutRadialControlView()
{
    if (auto* modes = maskControls())
        modes->layoutControl(QXModeRadial);
}

// ---- the mask bars' Invert and Reset

void QXPreviewViewController::radialGradientToolDidInvert(const QXNotification&)
{
    if (auto* modes = maskControls())
        modes->radialToolDidInvert();
}

void QXPreviewViewController::layerMaskDidInvert(const QXNotification&)
{
    if (auto* modes = maskControls())
        modes->maskDidInvert();
}

void QXPreviewViewController::maskChangeNodeNotification(const QXNotification& notification)
{
    if (auto* modes = maskControls())
        modes->maskChangeMode(notification.userInfo.value(QStringLiteral("Mode")).toLongLong() != 0);
}

void QXPreviewViewController::radialGradientMaskClear(const QXNotification&)
{
    QXLOG(QStringLiteral("radialGradientMaskClear"));
    if (auto* modes = maskControls())
        modes->maskClear();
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
