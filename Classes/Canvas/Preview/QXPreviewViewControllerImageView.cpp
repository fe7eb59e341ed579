// What the canvas answers its two image views, its zoom commands and its zoom label.
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Canvas/Compare/QXSCompareViewController.h"

#include "Classes/Canvas/ImageView/Cursors/QXCanvasCursors.h"
#include "Classes/Canvas/Preview/Accessories/QXBackgroundColorSelectionMenu.h"
#include "Classes/Canvas/Preview/Accessories/QXBackgroundColors.h"
#include "Classes/Canvas/Preview/Accessories/QXGridView.h"
#include "Classes/Canvas/Preview/QXFadingPictureEffect.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXCropModeSettings.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "Classes/Canvas/Tools/QXCloneAndStampViewProtocol.h"
#include "Classes/Canvas/Tools/QXPipetLensControllerProtocol.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "Classes/Service/Settings/QXVignetteSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QInputEvent>
#include <QLabel>
#include <QVariantAnimation>

#include <cmath>

// ---- questions

quint64 QXPreviewViewController::imageViewCurrentMode(QXImageView&)
{
    return currentMode();
}

bool QXPreviewViewController::isDrawingOnImageView(QXImageView&)
{
    // A mode without an object of its own, such as Hand, leaves a null here and so counts as not
    // drawing.
    const quint64 mode = currentMode();
    const QXCanvasMode* object = m_modes[mode];
    return object && object->drawsOnImageView();
}

bool QXPreviewViewController::isImageViewPassMouseEvent(QXImageView&)
{
    return currentMode() == QXModeTransit;
}

bool QXPreviewViewController::isImageViewActionRectEqualToImage(QXImageView&)
{
    // This answer follows m_segmentMode, which appTransitPreEnter sets to the target mode, while
    // isDrawingOnImageView asks currentMode(); during a transit the two can name different modes.
    const QXCanvasMode* object = m_modes[m_segmentMode];
    return object && object->actsOnWholeImage();
}

bool QXPreviewViewController::imageViewShouldNavigateWithSpaceBar(QXImageView&)
{
    const QXCanvasMode* object = m_modes[m_segmentMode];
    return object && object->drawsOnImageView();
}

std::optional<bool> QXPreviewViewController::imageViewShouldSmartZoomOnClick(QXImageView&)
{
    const QXCanvasMode* object = m_modes[m_segmentMode];
    // A missing mode object means yes here, the reverse of the questions above, so plain viewing
    // keeps the smart zoom. The optional is filled on either road.
    return !object || object->smartZoomsOnClick();
}

double QXPreviewViewController::brushRadiusForDrawingInImageView(QXImageView&)
{
    const QXCanvasMode* object = m_modes[currentMode()];
    // Zero stands for no brush, and cursorForDrawingInImageView turns it into the arrow.
    return object ? object->brushRadius() : 0;
}

QCursor QXPreviewViewController::cursorForDrawingInImageView(QXImageView& view)
{
    const auto state = appState();
    const double radius = brushRadiusForDrawingInImageView(view);
    if (!state || radius <= 0)
        return Qt::ArrowCursor;
    // The ring is as wide on screen as the brush is on the picture.
    const double diameter = 2 * radius * view.croppedImageScale() / std::max(1.0, view.devicePixelRatioF());
    // With radius 20, a cropped scale of 0.5 and a pixel ratio of 2, the diameter is 2 * 20 * 0.5
    // / 2 = 10. A pixel ratio below 1 is taken as 1, so it cannot widen the ring.
    const QXCanvasMode& mode = modeFor(state->currentMode());
    return qxcursors::brushCursorWithDiameter(diameter, mode.cursorSoftness(), mode.usesEraseCursor(), false);
}

QCursor QXPreviewViewController::cursorForIdleModeInImageView(QXImageView& view)
{
    // The mode is asked before the delegate: one that keeps its idle cursor gets back what the
    // view already has, and the delegate has no say.
    if (const QXCanvasMode* object = m_modes[currentMode()]; object && object->keepsIdleCursor())
        return view.cursor();
    if (m_delegate)
        if (const auto cursor = m_delegate->cursorForIdleModeInPreviewViewController(*this))
            return *cursor;
    return Qt::ArrowCursor;
}

std::shared_ptr<QXImageProtocol> QXPreviewViewController::imageViewTileForRect(QXImageView& view, const QRectF&, const QSizeF&,
                                                                                bool)
{
    if (!m_workingProcessor)
        return nullptr;
    // The main view is known by its address, and another view gets the compare picture. The
    // rectangle, size and flag are ignored, so the answer is the whole low-resolution picture and
    // not a tile.
    return &view == m_imageView.data() ? m_workingProcessor->originalCroppedLowResImage()
                                       : m_workingProcessor->originalCroppedImageForCompare();
}

std::shared_ptr<QXImageProtocol> QXPreviewViewController::originalPreviewImageForImageView(QXImageView&)
{
    // This can be null: a moved region or a changed frame drops the picture until a new one is
    // set.
    return m_comparePreviewImage;
}

bool QXPreviewViewController::imageViewDidModifyCropDescription(QXImageView& view, const QXTCropDescription& description)
{
    const auto state = appState();
    if (&view != m_imageView.data() || !state)
        return false;
    QXCropModeSettings& settings = state->cropModeSettings();
    // An unchanged description is refused just like an invalid one, so false means that nothing
    // was written. cropDescParamDidChange copies the settings into the view, and a value that
    // comes back from there stops here.
    if (settings.cropDescription() == description || !QXCropModeSettings::isValidCropDescription(description))
        return false;
    settings.setCropDescription(description);
    return true;
}

// ---- events

void QXPreviewViewController::imageViewDidUpdateRegion(QXImageView& view, const QRectF&, double)
{
    if (&view != m_imageView.data())
        return;
    // The compare picture was made for the region before the move and no longer fits.
    setComparePreviewImage(nullptr);
    // The view's frame is y-up; the container's widget coordinates run down.
    const QRectF visible = view.frameForImageVisiblePart();
    // In a view 600 high, a visible part at y 100 with height 200 has its bottom() at 300, so its
    // top lands at 600 - 300 = 300 in widget coordinates.
    compareViewController()->setMainViewContentFrame(
        QRectF(visible.x(), view.height() - visible.bottom(), visible.width(), visible.height()));
    // This comes before the early return below, so the overlays also move in modes that render
    // their own region.
    toolOverlaysFollowRegion();
    // Clone and transform render the moved region themselves.
    if (const QXCanvasMode* object = m_modes[m_segmentMode]; object && object->rendersOwnRegion())
        return;
    // Cancelling first restarts the delay with each move, so a run of scroll steps ends in one
    // render after the last. The second test asks currentMode(), which may still be a mode with
    // its own rendering during a transit; then the old request is gone and no new one is made.
    cancel(QStringLiteral("updatePreviewAndCompare"));
    if (const QXCanvasMode* object = m_modes[currentMode()]; !object || !object->rendersOwnRegion())
        perform(QStringLiteral("updatePreviewAndCompare"),
                weakly([](QXPreviewViewController& self) { self.updatePreviewAndCompare(); }),
                view.isShowMask() ? kRegionRefreshDelayWithMask : kRegionRefreshDelay);
    // The mask on screen belongs to the old region, so it goes at once and a new one is asked for
    // with its own delay.
    view.setMaskPreview(nullptr, QRectF());
    shouldUpdateMaskPreview();
}

void QXPreviewViewController::imageViewDidChangeImageScale(QXImageView& view, double scale)
{
    if (&view != m_imageView.data())
        return;
    showImageScale(scale);
    if (m_gridView) {
        // Only the first scale change of a zoom records the grid's state. The grid is hidden right
        // after, so a second change would record false and imageViewDidEndAnimation would not
        // bring back a grid that had been visible.
        if (!m_gridVisibleBeforeZoom)
            m_gridVisibleBeforeZoom = !m_gridView->isHidden();
        m_gridView->hide();
    }
}

void QXPreviewViewController::imageViewWillChangeZoom(QXImageView&)
{
    for (const auto& object : m_modes.objects)
        object->zoomWillAnimate();
}

void QXPreviewViewController::imageViewDidEndAnimation(QXImageView&)
{
    for (const auto& object : m_modes.objects)
        object->zoomDidAnimate();
    if (m_gridView && m_gridVisibleBeforeZoom) {
        if (*m_gridVisibleBeforeZoom)
            m_gridView->show();
        // Emptied so that the next zoom records the grid's state afresh.
        m_gridVisibleBeforeZoom.reset();
    }
}

void QXPreviewViewController::imageViewDidEventDoubleClick(QXImageView&, QInputEvent* event)
{
    if (m_delegate)
        m_delegate->previewViewControllerDidEventDoubleClick(*this, event);
}

void QXPreviewViewController::imageViewDidReceiveRightClick(QXImageView& view, QInputEvent* event, bool insidePreview)
{
    const auto document = m_document.lock();
    if (insidePreview) {
        if (const QXCanvasMode* object = m_modes[currentMode()]; object && object->hasBrushMenu()) {
            // The event travels as a bare pointer, and Qt keeps it alive only while it is being
            // delivered, so the receiver must not hold on to it.
            if (const auto reaction = document ? document->reaction() : nullptr)
                reaction->reactionMarkWithObject(QXUIIdBrushContextMenu,
                                       QVariantMap { { QStringLiteral("aView"), QVariant::fromValue<QObject*>(&view) },
                                                     { QStringLiteral("theEvent"), QVariant::fromValue<void*>(event) } });
        } else if (m_delegate) {
            m_delegate->previewViewControllerDidEventRightClick(*this, event);
        }
        return;
    }
    auto* menu = QXBackgroundColorSelectionMenu::menuWithType(0, this);
    if (!menu)
        return;
    m_lastBackgroundMenu = menu->asObject();
    const auto state = appState();
    // The document's own colour index wins and is brought into range first; the saved index serves
    // only when there is no app state.
    menu->selectItemWithIndex(state ? QXBackgroundColors::validIndex(state->selectedBackgroundColorIdx)
                                    : QXBackgroundColors::savedSelectedColorIndex());
    menu->show(&view, event);
}

void QXPreviewViewController::imageViewDidScrollWheelUp(QXImageView&, bool up)
{
    const auto document = m_document.lock();
    if (const auto reaction = document ? document->reaction() : nullptr)
        reaction->reactionMark(up ? QXUIIdBrushSizeInc : QXUIIdBrushSizeDec);
}

void QXPreviewViewController::imageViewDidEventSpaceBar(QXImageView&, QInputEvent* event)
{
    const auto state = appState();
    if (!state || !event)
        return;
    // Anything but a key press counts as the bar being let go.
    const bool down = event->type() == QEvent::KeyPress;
    if (QXCanvasMode* object = m_modes[state->currentMode()])
        object->spaceBar(down);
}

void QXPreviewViewController::imageViewDidPipetClickAtPoint(QXImageView&, const QPointF& point)
{
    if (m_segmentMode != QXModePipette)
        return;
    if (const auto state = appState())
        if (const auto pipet = state->pipetSettings())
            pipet->setHotSpot(point);
}

void QXPreviewViewController::imageViewDidVignetteClick(QXImageView&, const QPointF& postCropOffset, const QPointF& preCropOffset)
{
    const auto state = appState();
    const auto vignette = state ? state->vignetteSettings() : nullptr;
    if (!vignette)
        return;
    // Each of the two crop modes takes the offset measured its own way; with another value the
    // click leaves the offset alone.
    if (vignette->cropMode() == 0)
        vignette->setOffset(postCropOffset);
    else if (vignette->cropMode() == 10)
        vignette->setOffset(preCropOffset);
}

void QXPreviewViewController::imageViewDidChangePipetMode(QXImageView& view, bool showLens)
{
    if (&view != m_imageView.data())
        return;
    // The old lens is hidden before its controller is let go, and this happens for showing too, so
    // turning the lens on twice leaves one lens. After a call without showLens the member is null.
    if (m_pipetLensController)
        m_pipetLensController->hideLens();
    m_pipetLensController.reset();
    if (!showLens)
        return;
    m_pipetLensController = QXInjectorService::shared().makeInstanceByProtocol<QXPipetLensControllerProtocol>();
    if (m_pipetLensController) {
        // The delegate is set before the lens is shown, so it is in place for whatever the lens
        // asks while it appears.
        m_pipetLensController->setDelegate(this);
        m_pipetLensController->showLens();
    }
}

// ---- zoom commands

void QXPreviewViewController::previewDidSelectedZoomNotification(const QXNotification& notification)
{
    const QVariantMap& info = notification.userInfo;
    QXImageView* view = imageView();
    // A notification without a type reads as -1 and falls to the default, which does nothing.
    switch (info.value(QStringLiteral("type"), -1).toLongLong()) {
    case 0:
        view->zoomIn();
        break;
    case 1:
        view->zoomOut();
        break;
    case 2:
        view->actualSizeShouldBeInCenter(true);
        break;
    case 3:
        view->fitToScreenAnimated(info.value(QStringLiteral("animated"), true).toBool());
        break;
    case 4:
        view->zoomToPercentage(200);
        break;
    case 5: {
        // A missing or unreadable percent becomes 0 and is ignored by the test below.
        const float percent = info.value(QStringLiteral("percent")).toFloat();
        if (percent > 0)
            view->zoomToPercentage(percent);
        break;
    }
    default:
        break;
    }
}

// ---- zoom label

QString QXPreviewViewController::imageScaleForVisualizationLocalized(bool localized)
{
    const QString word = localized ? QXSLocalization::localizedStringForKey(kZoomLabelKey) : kZoomLabelKey;
    // A scale of 0.666 gives 66.6 and is shown as 67. The last percent sign in the pattern has no
    // digit after it, so arg() leaves it as text.
    const long percent = std::lround(float(imageView()->imageScale() * 100.0f));
    return QStringLiteral("%1 %2%").arg(word).arg(percent);
}

void QXPreviewViewController::showImageScale(double)
{
    if (!m_scaleLabelBackground)
        return;
    // A fade cut short here does not emit finished(), so its closing hide cannot strike the label
    // that is about to be shown again.
    if (m_scaleFade) {
        m_scaleFade->stop();
        delete m_scaleFade.data();
    }
    // Removing the effect also deletes it and gives the label back its full opacity. The text is
    // then read from the view itself, since the scale passed in is not used.
    m_scaleLabelBackground->setGraphicsEffect(nullptr);
    m_scaleTextField->setText(imageScaleForVisualizationLocalized(true));
    m_scaleLabelBackground->show();
    layoutOverlays();
    perform(QStringLiteral("hideImageScaleAnimated"),
            weakly([](QXPreviewViewController& self) { self.hideImageScaleAnimated(); }), kZoomLabelHoldDelay);
}

void QXPreviewViewController::hideImageScale()
{
    // Both stages of a delayed hide are ended, the waiting call and a fade already running. An
    // effect left on the hidden label is removed by showImageScale at the next showing.
    cancel(QStringLiteral("hideImageScaleAnimated"));
    if (m_scaleFade) {
        m_scaleFade->stop();
        delete m_scaleFade.data();
    }
    if (m_scaleLabelBackground)
        m_scaleLabelBackground->hide();
}

void QXPreviewViewController::hideImageScaleAnimated()
{
    if (!m_scaleLabelBackground || m_scaleLabelBackground->isHidden())
        return;
    // The label does not change while it fades: one picture of it serves every step.
    auto* effect = new QXFadingPictureEffect(m_scaleLabelBackground);
    // The label takes ownership of the effect, so replacing or clearing it later deletes this
    // object.
    m_scaleLabelBackground->setGraphicsEffect(effect);
    auto* fade = new QVariantAnimation(this);
    // Kept so that showImageScale and hideImageScale can stop the fade midway.
    m_scaleFade = fade;
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(int(kZoomLabelFadeSeconds * 1000));
    // The effect is the receiver as well as the captured pointer: once it is deleted the
    // connection goes too, and no later step writes to it.
    QObject::connect(fade, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant& value) { effect->setOpacity(value.toDouble()); });
    QObject::connect(fade, &QVariantAnimation::finished, this, whileAlive(this, [](QXPreviewViewController* self) {
        if (!self->m_scaleLabelBackground)
            return;
        // Hidden first and only then freed of the effect, or the label could flash back at full
        // opacity.
        self->m_scaleLabelBackground->hide();
        self->m_scaleLabelBackground->setGraphicsEffect(nullptr);
    }));
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
