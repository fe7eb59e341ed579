// The clone-and-stamp overlay of mode 3: the source, the stamp and the brush follow the clone
// settings and the processor; strokes on the overlay go to the processor; the apply adds the
// painted result as a new layer.
#include "Classes/Canvas/Preview/QXPreviewViewController.h"

#include "Classes/Canvas/Preview/Accessories/QXBeginDrawViewController.h"
#include "Classes/Canvas/Tools/QXCloneAndStampViewProtocol.h"
#include "Classes/Canvas/Tools/QXOverlayGeometry.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessorProtocol.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QWidget>

#include <algorithm>

namespace {
const QString kProcessingTitleKey = QStringLiteral("Processing...");
const QString kCloneApplyActionName = QStringLiteral("Clone And Stamp: Apply");
const QString kCloneLayerNameKey = QStringLiteral("Clone & Stamp");
} // namespace

QXCloneAndStampViewProtocol* QXPreviewViewController::cloneAndStampView()
{
    if (!m_cloneAndStampView) {
        m_cloneAndStampView = QXInjectorService::shared().makeInstanceByProtocol<QXCloneAndStampViewProtocol>();
        if (!m_cloneAndStampView)
            return nullptr; // no clone tool in this build
        m_cloneAndStampView->view()->setParent(this);
        m_cloneAndStampView->view()->setGeometry(rect());
        m_cloneAndStampView->setDelegate(this);
        validateCloneAndStampViewVisibility();
    }
    return m_cloneAndStampView.get();
}

void QXPreviewViewController::validateCloneAndStampViewVisibility()
{
    const auto state = appState();
    const bool visible = state && state->toMode() == QXModeClone && !state->cloneAndStampSettings().isHandMode();
    if (visible && cloneAndStampView()) {
        m_cloneAndStampView->view()->show();
        m_cloneAndStampView->view()->raise();
    } else if (m_cloneAndStampView) {
        m_cloneAndStampView->view()->hide();
    }
}

void QXPreviewViewController::observeNotificationsFromCloneAndStampSettings()
{
    const auto state = appState();
    if (!state)
        return;
    stopObservingNotificationsFromCloneAndStampSettings();
    const void* settings = &state->cloneAndStampSettings();
    const QString group = QStringLiteral("cloneSettings");
    using S = QXCloneAndStampSettings;
    observe(group, S::QXCloneAndStampBrushRadiusDidChange, settings, &QXPreviewViewController::cloneAndStampBrushRadiusDidChange);
    observe(group, S::QXCloneAndStampSoftnessDidChange, settings, &QXPreviewViewController::cloneAndStampSoftnessDidChange);
    observe(group, S::QXCloneAndStampOpacityDidChange, settings, &QXPreviewViewController::cloneAndStampOpacityDidChange);
    observe(group, S::kQXBrushControlPresetButtonPressedNotification, settings,
            &QXPreviewViewController::cloneAndStampBrushControlPresetButtonPressed);
    observe(group, S::QXCloneAndStampDidApply, settings, &QXPreviewViewController::cloneAndStampDidApply);
    observe(group, S::QXCloneAndStampEraseModeDidChange, settings, &QXPreviewViewController::cloneAndStampEraseModeDidChange);
    observe(group, S::QXCloneAndStampHandModeDidChange, settings, &QXPreviewViewController::cloneAndStampHandModeDidChange);
}

void QXPreviewViewController::stopObservingNotificationsFromCloneAndStampSettings()
{
    stopObserving(QStringLiteral("cloneSettings"));
}

QPointF QXPreviewViewController::cloneViewPointToCroppedImage(const QPointF& point)
{
    const QWidget* overlay = m_cloneAndStampView ? m_cloneAndStampView->view() : nullptr;
    return imageView()->transformPointToCroppedImageCoordinateSystem(qxoverlay::convertPoint(point, overlay, imageView()));
}

QPointF QXPreviewViewController::croppedImagePointToCloneView(const QPointF& point)
{
    const QWidget* overlay = m_cloneAndStampView ? m_cloneAndStampView->view() : nullptr;
    return qxoverlay::convertPoint(imageView()->transformPointFromCroppedImageCoordinateSystem(point), imageView(), overlay);
}

void QXPreviewViewController::adjustCloneAndStampView()
{
    const auto state = appState();
    auto* view = cloneAndStampView();
    if (!state || !view)
        return;
    view->view()->setGeometry(rect());
    view->setWorkingRegion(qxoverlay::convertRect(imageView()->frameForImageVisiblePart(), imageView(), view->view()));
    view->setBrushRadius(state->cloneAndStampSettings().brushRadius());
    view->setSoftness(state->cloneAndStampSettings().softness());
    if (!m_cloneAndStampProcessor)
        return;
    view->setClonePoint(croppedImagePointToCloneView(m_cloneAndStampProcessor->clonePoint()));
    view->setStampPoint(croppedImagePointToCloneView(m_cloneAndStampProcessor->stampPoint()));
    m_cloneAndStampProcessor->setRoi(imageView()->croppedImageRegion());
    m_cloneAndStampProcessor->setSize(imageView()->croppedImageSize());
    m_cloneAndStampProcessor->updateResult();
}

// ---- clone settings

void QXPreviewViewController::cloneAndStampBrushRadiusDidChange(const QXNotification&)
{
    if (const auto state = appState(); state && m_cloneAndStampView)
        m_cloneAndStampView->setBrushRadius(state->cloneAndStampSettings().brushRadius());
}

void QXPreviewViewController::cloneAndStampSoftnessDidChange(const QXNotification&)
{
    if (const auto state = appState(); state && m_cloneAndStampView)
        m_cloneAndStampView->setSoftness(state->cloneAndStampSettings().softness());
}

void QXPreviewViewController::cloneAndStampOpacityDidChange(const QXNotification&)
{
    if (const auto state = appState(); state && m_cloneAndStampView)
        m_cloneAndStampView->setOpacity(state->cloneAndStampSettings().opacity());
}

void QXPreviewViewController::cloneAndStampBrushControlPresetButtonPressed(const QXNotification&)
{
    if (m_cloneAndStampView)
        m_cloneAndStampView->showBrushCursor();
}

void QXPreviewViewController::cloneAndStampEraseModeDidChange(const QXNotification&)
{
    const auto state = appState();
    if (!state)
        return;
    const bool erase = state->cloneAndStampSettings().isEraseMode();
    if (m_cloneAndStampView)
        m_cloneAndStampView->setEraseMode(erase);
    if (m_cloneAndStampProcessor)
        m_cloneAndStampProcessor->setEraseMode(erase);
}

void QXPreviewViewController::cloneAndStampHandModeDidChange(const QXNotification&)
{
    const auto state = appState();
    if (!state)
        return;
    validateCloneAndStampViewVisibility();
    imageView()->setIgnoresInvalidateCursor(!state->cloneAndStampSettings().isHandMode());
    imageView()->setCursor(imageView()->cursorForCurrentState());
    if (m_cloneAndStampProcessor)
        m_cloneAndStampProcessor->cancelPreview();
}

// ---- processor news

void QXPreviewViewController::clonePointUpdated(const QXNotification&)
{
    if (!m_cloneAndStampProcessor || !m_cloneAndStampView)
        return;
    const QPointF point = m_cloneAndStampProcessor->clonePoint();
    if (!point.isNull()) {
        m_cloneAndStampView->setClonePoint(croppedImagePointToCloneView(point));
        m_cloneAndStampView->setMode(1);
    } else {
        m_cloneAndStampView->setClonePoint({});
        m_cloneAndStampView->setMode(0);
    }
}

void QXPreviewViewController::stampPointUpdated(const QXNotification& notification)
{
    if (!m_cloneAndStampProcessor || !m_cloneAndStampView
        || notification.sender != dynamic_cast<const void*>(m_cloneAndStampProcessor.get()))
        return;
    const QPointF point = m_cloneAndStampProcessor->stampPoint();
    if (!point.isNull()) {
        m_cloneAndStampView->setStampPoint(croppedImagePointToCloneView(point));
        m_cloneAndStampView->setMode(2);
    } else {
        m_cloneAndStampView->setStampPoint({});
        m_cloneAndStampView->setMode(1);
    }
}

void QXPreviewViewController::cloneHistoryUpdated(const QXNotification& notification)
{
    if (!m_cloneAndStampProcessor || !m_cloneAndStampView
        || notification.sender != dynamic_cast<const void*>(m_cloneAndStampProcessor.get()))
        return;
    if (m_cloneAndStampProcessor->clonePoint().isNull() && m_cloneAndStampProcessor->stampPoint().isNull()) {
        m_cloneAndStampView->setClonePoint({});
        m_cloneAndStampView->setStampPoint({});
        m_cloneAndStampView->setMode(0);
    }
}

void QXPreviewViewController::beginDrawInCloneAndStamp(const QXNotification& notification)
{
    if (m_cloneAndStampProcessor && m_cloneAndStampView
        && notification.sender == dynamic_cast<const void*>(m_cloneAndStampProcessor.get()))
        m_cloneAndStampView->setMode(2);
}

// ---- apply

void QXPreviewViewController::cloneAndStampDidApply(const QXNotification&)
{
    // The clone panel holds the change-check step while it asks for the apply and gives its hold
    // back right after; the canvas holds the step itself until the new layer is in.
    std::shared_ptr<QXTransitHold> hold = takeHold("cloneAndStampDidApply:", __LINE__);
    if (!m_cloneAndStampProcessor || !m_cloneAndStampProcessor->enoughChangesForApply())
        return; // released at once
    QWidget* progressWindow = window();
    QXProgress::beginProgressForWindow(progressWindow, QXSLocalization::localizedStringForKey(kProcessingTitleKey));
    m_cloneAndStampProcessor->createResultingLayerWithCompletion(
        [self = QPointer<QXPreviewViewController>(this), hold, progressWindow = QPointer<QWidget>(progressWindow)](
            std::shared_ptr<QXIPLayer> layer) {
            if (self && layer) {
                const auto document = self->m_document.lock();
                const auto processor = self->m_workingProcessor;
                if (document && processor) {
                    document->setAlternateHistoryManager(nullptr);
                    if (const auto history = document->historyManager())
                        history->registerHistoryWithActionName(kCloneApplyActionName);
                    const quint64 index = insertIndexAboveLayer(
                        *processor, std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer()));
                    processor->addLayer(layer, index);
                    layer->setName(QXSLocalization::localizedStringForKey(kCloneLayerNameKey));
                    if (const auto crop = processor->cropDescription(); crop && !crop->isIdentity())
                        layer->setTextureScaleMode(1, true, false);
                    processor->setActiveLayer(layer);
                }
            }
            if (progressWindow)
                QXProgress::endProgressForWindow(progressWindow);
            if (hold)
                hold->release();
        });
}

quint64 QXPreviewViewController::insertIndexAboveLayer(const QXRavxProcessor& processor, std::shared_ptr<QXIPLayer> layer)
{
    // A sublayer is in no top-level list: climb to the top-level layer that holds it.
    while (layer) {
        const qsizetype found = processor.indexOfLayer(layer);
        if (found >= 0)
            return quint64(found + 1);
        layer = std::dynamic_pointer_cast<QXIPLayer>(layer->parent());
    }
    return quint64(processor.layers().size());
}

// ---- strokes on the overlay

void QXPreviewViewController::viewChooseClonePoint(QXCloneAndStampViewProtocol&, const QPointF& point)
{
    if (m_beginDrawController)
        m_beginDrawController->hide();
    if (m_cloneAndStampProcessor)
        m_cloneAndStampProcessor->setClonePoint(cloneViewPointToCroppedImage(point));
}

void QXPreviewViewController::viewChooseStampPoint(QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure)
{
    if (m_cloneAndStampProcessor)
        m_cloneAndStampProcessor->setStampPoint(cloneViewPointToCroppedImage(point));
    viewBeginDrawAtPoint(view, point, pressure);
}

void QXPreviewViewController::viewBeginDrawAtPoint(QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure)
{
    if (m_cloneAndStampProcessor)
        m_cloneAndStampProcessor->beginStroke();
    viewDrawToPoint(view, point, pressure);
}

void QXPreviewViewController::viewDrawToPoint(QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure)
{
    const auto state = appState();
    if (!state || !m_cloneAndStampProcessor)
        return;
    const auto& settings = state->cloneAndStampSettings();
    const QSizeF canvas = m_cloneAndStampProcessor->canvasSize();
    const double shorter = std::min(canvas.width(), canvas.height());
    if (std::abs(pressure - m_lastPressure) > 0.01)
        m_lastPressure = pressure;
    float opacity = float(settings.opacity());
    if (settings.penAdjustOpacity())
        opacity = float(m_lastPressure * settings.opacity());
    const QPointF cropped = cloneViewPointToCroppedImage(point);
    const QPointF relative(cropped.x() / canvas.width(), cropped.y() / canvas.height());
    double radius = view.brushRadius() / shorter / imageView()->croppedImageScale();
    if (settings.penAdjustRadius())
        radius *= m_lastPressure;
    // A zero radius is still sent: the processor decides what it paints.
    m_cloneAndStampProcessor->updateAtRelativePoint(relative, radius, opacity, view.softness());
}

void QXPreviewViewController::viewEndDrawAtPoint(QXCloneAndStampViewProtocol&, const QPointF&)
{
    if (m_cloneAndStampProcessor)
        m_cloneAndStampProcessor->endStroke();
}

void QXPreviewViewController::viewMoveToPoint(QXCloneAndStampViewProtocol& view, const QPointF& point)
{
    const auto state = appState();
    if (!state || !m_cloneAndStampProcessor || (view.mode() != 1 && view.mode() != 2) || view.isOptionPressed())
        return;
    const QSizeF canvas = m_cloneAndStampProcessor->canvasSize();
    const double shorter = std::min(canvas.width(), canvas.height());
    const QPointF cropped = cloneViewPointToCroppedImage(point);
    const QPointF relative(cropped.x() / canvas.width(), cropped.y() / canvas.height());
    const double radius = view.brushRadius() / shorter / imageView()->croppedImageScale();
    m_cloneAndStampProcessor->previewAtRelativePoint(relative, radius, state->cloneAndStampSettings().opacity(),
                                                     view.softness());
}

void QXPreviewViewController::viewOptionFlagDidChange(QXCloneAndStampViewProtocol& view, bool pressed)
{
    if (pressed) {
        if (m_cloneAndStampProcessor)
            m_cloneAndStampProcessor->cancelPreview();
        return;
    }
    viewMoveToPoint(view, view.currentPosition());
}

void QXPreviewViewController::viewSmartZoom(QXCloneAndStampViewProtocol& view, QInputEvent*)
{
    if (&view == m_cloneAndStampView.get())
        imageView()->smartZoom();
}

void QXPreviewViewController::viewDidHideBrushCursor(QXCloneAndStampViewProtocol&)
{
    if (m_cloneAndStampProcessor)
        m_cloneAndStampProcessor->cancelPreview();
}
