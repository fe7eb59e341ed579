// Zoom, scroll and magnify of the image view: the zoom is the cropped image layer's original
// transform, the scroll its position; both pass through setTransform and setPosition.
#include "Classes/Canvas/ImageView/QXImageView.h"

#include "Classes/Canvas/ImageView/Layers/QXBasicAnimation.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Commands/QXUserInterfaceService.h"

#include <QCursor>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWheelEvent>

#include <cmath>

// Scales this close to a step count as being on it. Zooming in from 0.995 goes to 2, not to 1, and
// zooming out from 1.005 goes to 0.5.
static constexpr double kStepTolerance = 0.01;

const std::vector<double>& QXImageView::predefinedScales()
{
    if (!m_predefinedScales)
        m_predefinedScales = std::vector<double> { 0.25, 0.5, 1, 2, 3, 6, 12, 24, 30 };
    return *m_predefinedScales;
}

std::vector<double> QXImageView::getAvailableScales() const
{
    const std::vector<double> predefined { 0.25, 0.5, 1, 2, 3, 6, 12, 24, 30 };
    const double fit = m_croppedImageLayer->fitToContainerScale();
    // A large image may need less than the lowest step to fit, so its fit scale becomes a step of
    // its own: 0.1 gives 0.1, 0.25, 0.5 and so on. A fit of 0.4 adds nothing. The list has to stay
    // ascending, since minScale and stepFrom read its ends as the lowest and the highest.
    if (fit < predefined.front()) {
        std::vector<double> scales { fit };
        scales.insert(scales.end(), predefined.begin(), predefined.end());
        return scales;
    }
    return predefined;
}

// Built once and kept, although it depends on the fit scale. When that changes,
// adjustAvailableScales has to be called, or the lowest step stays the old one.
const std::vector<double>& QXImageView::availableScales()
{
    if (!m_availableScales)
        m_availableScales = getAvailableScales();
    return *m_availableScales;
}

void QXImageView::adjustAvailableScales()
{
    // Dropped before the checks, because the zoom out check reads minScale and thereby builds the
    // new list.
    m_availableScales.reset();
    validateZoomOutAvailability();
    validateZoomInAvailability();
}

double QXImageView::minScale()
{
    return availableScales().front();
}

// The next step up or down from `s` along the available scales: past either end the end itself,
// else the first step beyond s by more than the tolerance, else s.
static double stepFrom(const std::vector<double>& scales, double s, bool up)
{
    if (up) {
        if (scales.front() > s)
            return scales.front();
        if (s >= scales.back())
            return scales.back();
        // Scans upward, so the first match is the nearest step: from 1.5 it is 2. The downward
        // scan below runs from the other end and finds 1.
        for (double candidate : scales) {
            if (candidate > s + kStepTolerance)
                return candidate;
        }
        return s;
    }
    if (s > scales.back())
        return scales.back();
    if (scales.front() >= s)
        return scales.front();
    for (auto it = scales.rbegin(); it != scales.rend(); ++it) {
        if (*it < s - kStepTolerance)
            return *it;
    }
    return s;
}

void QXImageView::zoomIn()
{
    // The view makes itself the sender first, so that the transform and position set further down
    // also reach the partner view.
    becomeSendingSyncView();
    const double s = m_imageScale;
    // scale takes a factor, not a target, so the step is divided by the current scale: from 1.5 to
    // 2 the factor is about 1.33. A scale of zero, which could not be divided by, does nothing.
    if (s > 0)
        scale(stepFrom(availableScales(), s, true) / s, true, true);
}

void QXImageView::zoomOut()
{
    becomeSendingSyncView();
    const double s = m_imageScale;
    if (s > 0)
        scale(stepFrom(availableScales(), s, false) / s, true, true);
}

void QXImageView::zoomToPercentage(double percent)
{
    becomeSendingSyncView();
    // The target need not be one of the steps: 200 percent at a scale of 0.5 gives the factor 4.
    // The limits are applied in scale.
    if (m_imageScale > 0)
        scale(percent / 100.0 / m_imageScale, true, true);
}

// Multiplies the zoom by the factor, within minScale and kMaxScale, around the anchor chosen
// first. An unanimated call reports its end to the delegate itself, while an animated one leaves
// that to animationDidStop.
void QXImageView::scale(double factor, bool animated, bool anchorPointInCenter)
{
    // The layer's transform is stored divided by the contents scale, so it is multiplied back here
    // and the limits compare device pixels. With a contents scale of 2, a stored 0.5 and a factor
    // of 2, t becomes 2, and setTransform stores 1.
    const double k = m_viewLayer->contentsScale() * factor;
    if (animated && m_delegate)
        m_delegate->imageViewWillChangeZoom(*this);
    // The anchor has to be in place before the transform changes, as the layer scales around it.
    updateAnchorPointForZoomingShouldBeInCenter(anchorPointInCenter);
    QTransform t = m_croppedImageLayer->oTransform() * QTransform::fromScale(k, k);
    const double lowest = minScale();
    if (lowest > t.m11())
        t = QTransform::fromScale(lowest, lowest);
    else if (t.m11() > kMaxScale)
        t = QTransform::fromScale(kMaxScale, kMaxScale);
    // Cleared on both views, because setTransform passes on the transform but not this flag.
    setIsFit(false);
    if (isSyncViewLive())
        m_syncView->setIsFit(false);
    const int kind = animated ? kAnimationDefault : kAnimationNone;
    setTransform(t, kind, m_croppedImageLayer->presentedTransform());
    // The position is worked out only now, after the layer has its new transform.
    setPosition(m_croppedImageLayer->calculatedPosition(), kind, m_croppedImageLayer->position());
    if (!animated && m_delegate)
        m_delegate->imageViewDidEndAnimation(*this);
    m_previewLayer->updateMagnificationFilter();
}

void QXImageView::updateAnchorPointForZoomingShouldBeInCenter(bool inCenter)
{
    QXCroppedImageLayer& cropped = *m_croppedImageLayer;
    const QPointF m = pointerLocationInView();
    const QPointF inRotating = m_rotatingLayer->convertPointFromLayer(m, m_viewLayer.get());
    QPointF anchor;
    const QRectF o = cropped.oBounds();
    // The pointer becomes the anchor only if it is over the image and inside the container, and
    // the image has a size to divide by. Otherwise the centre of the visible part is used.
    if (!inCenter && cropped.frame().contains(inRotating) && m_rotatingLayer->bounds().contains(inRotating)
        && o.width() > 0 && o.height() > 0) {
        const QPointF original = cropped.convertPointToOriginal(cropped.convertPointFromLayer(m, m_viewLayer.get()));
        // An anchor is a fraction of the image: x = 300 in a width of 1200 gives 0.25.
        anchor = QPointF(original.x() / o.width(), original.y() / o.height());
    } else {
        anchor = cropped.anchorPointForVisibleCenter();
    }
    if (!o.size().isEmpty() && anchor != cropped.anchorPoint())
        SetAnchorPointAdjustingPosition(cropped, anchor);
    sendSyncEvent();
}

void QXImageView::actualSizeShouldBeInCenter(bool inCenter)
{
    becomeSendingSyncView();
    setIsFit(false);
    updateAnchorPointForZoomingShouldBeInCenter(inCenter);
    if (isSyncViewLive())
        m_syncView->setIsFit(false);
    // The identity means one image pixel to one device pixel, since setTransform divides by the
    // contents scale; with a contents scale of 2 the layer gets 0.5.
    setTransform(QTransform(), kAnimationDefault, m_croppedImageLayer->presentedTransform());
    setPosition(m_croppedImageLayer->calculatedPosition(), kAnimationDefault, m_croppedImageLayer->position());
}

void QXImageView::fitToContainerAnimated(bool animated)
{
    // Set before the test for an empty image, so a view without an image counts as fitted too.
    setIsFit(true);
    QXCroppedImageLayer& cropped = *m_croppedImageLayer;
    if (cropped.oBounds().size().isEmpty())
        return;
    SetAnchorPointAdjustingPosition(cropped, QPointF(0.5, 0.5));
    sendSyncEvent();
    double t = cropped.fitToContainerScale();
    // NaN is caught by itself because std::min would hand it on: each comparison with NaN is
    // false. The upper limit keeps a tiny image from being blown up beyond kMaxScale.
    t = std::isnan(t) ? kMaxScale : std::min(t, kMaxScale);
    const int kind = animated ? kAnimationLinear : kAnimationNone;
    setPosition(m_rotatingLayer->bounds().center(), kind, cropped.position());
    setTransform(QTransform::fromScale(t, t), kind, cropped.transform());
}

void QXImageView::fitToScreenAnimated(bool animated)
{
    if (m_isFit)
        return;
    becomeSendingSyncView();
    fitToContainerAnimated(animated);
}

// Toggles between two states: a fitted image goes to actual size around the pointer, and any other
// zoom goes back to fit.
void QXImageView::smartZoom()
{
    if (m_isFit)
        actualSizeShouldBeInCenter(false);
    else
        fitToScreenAnimated(true);
}

// Takes a transform in device pixels and stores it in the layer's own units. The partner gets the
// undivided value and divides by its own contents scale.
void QXImageView::setTransform(const QTransform& transform, int animation, const QTransform& startTransform)
{
    if (isSyncViewLive())
        m_syncView->setTransform(transform, animation, startTransform);
    const double cs = m_viewLayer->contentsScale();
    // A contents scale of zero leaves the transform as it is instead of dividing by zero.
    const double f = cs == 0 ? 1 : 1 / cs;
    QXCroppedImageLayer& cropped = *m_croppedImageLayer;
    cropped.setOTransform(transform * QTransform::fromScale(f, f));
    regionDidChange();
    // The layer already holds its end value and the region has been updated; the animation only
    // shows the way there from startTransform.
    if (animation != kAnimationNone)
        animateCroppedImageLayer(QStringLiteral("transform"), QVariant::fromValue(startTransform),
                                 QVariant::fromValue(cropped.transform()), animation);
    updateShadow();
    invalidateCursorRects();
}

void QXImageView::setPosition(const QPointF& position, int animation, const QPointF& startPosition)
{
    // The partner is served before the early return, so it is brought into line even when this
    // view already stands at the position.
    if (isSyncViewLive())
        m_syncView->setPosition(position, animation, startPosition);
    QXCroppedImageLayer& cropped = *m_croppedImageLayer;
    if (cropped.position() == position)
        return;
    cropped.setPosition(position);
    regionDidChange();
    if (animation != kAnimationNone)
        animateCroppedImageLayer(QStringLiteral("position"), startPosition, position, animation);
    invalidateCursorRects();
}

void QXImageView::animateCroppedImageLayer(const QString& key, const QVariant& from, const QVariant& to, int kind)
{
    // The animation may finish after the view is gone, so the callback tests the token before it
    // calls into the view.
    std::weak_ptr<bool> alive = m_alive;
    auto animation = QXBasicAnimation::animationWithKeyPath(key, [this, alive](bool finished) {
        if (!alive.expired() && *alive.lock())
            animationDidStop(finished);
    });
    animation->setFromValue(from);
    animation->setToValue(to);
    animation->setLinearTiming(kind == kAnimationLinear);
    m_croppedImageLayer->addAnimation(animation, key);
}

void QXImageView::animationDidStop(bool)
{
    // Transform and position run as separate animations, and each one calls here when it stops.
    // Only the call that finds nothing left running shows the preview and tells the delegate,
    // whether or not the animation ran to its end.
    if (m_croppedImageLayer->isAnimating())
        return;
    showPreviewLayer();
    validateMaskPreviewLayerVisibility();
    if (m_delegate)
        m_delegate->imageViewDidEndAnimation(*this);
}

// Decides whether the visible region has really changed. If not, the preview is only shown again;
// if so, the old preview is dropped and the delegate is given the new region and scale.
void QXImageView::regionDidChangeAdjustPreviewGeometry(bool force)
{
    QXCroppedImageLayer& cropped = *m_croppedImageLayer;
    if (cropped.isParametersNotChange()) {
        showPreviewLayerForceAdjustGeometry(force);
        return;
    }
    // Crop mode leaves before the parameters are recorded, so a change made during it is still
    // noticed on the first call afterwards.
    if (m_mode == QXImageViewModeCrop)
        return;
    if (isSyncViewLive())
        m_syncView->regionDidChange();
    m_previewImage.reset();
    hidePreviewLayer();
    hideMaskPreviewLayer();
    if (m_delegate)
        m_delegate->imageViewDidUpdateRegion(*this, croppedImageRegion(), croppedImageScale() * m_viewLayer->contentsScale());
    // Recorded last: this is what the next call compares with to skip work for an unchanged
    // region.
    cropped.updatePreviuosParameters();
}

void QXImageView::validateImageScale()
{
    // Undoes the division made in setTransform: a stored 0.5 with a contents scale of 2 is an
    // image scale of 1.
    setImageScale(m_croppedImageLayer->oTransform().m11() * m_croppedImageLayer->contentsScale());
}

void QXImageView::setImageScale(double scale)
{
    if (scale == m_imageScale)
        return;
    // The new scale has to be stored before the checks, which read it. They run before the scale
    // itself is announced, so whoever listens for it finds both zoom flags up to date.
    m_imageScale = scale;
    validateZoomInAvailability();
    validateZoomOutAvailability();
    notifyProperty(ImageScaleKey);
    if (m_delegate)
        m_delegate->imageViewDidChangeImageScale(*this, scale);
}

void QXImageView::validateZoomInAvailability()
{
    const bool available = m_imageScale < kMaxScale;
    // Listeners hear only of a flip, not of every zoom step.
    if (available == m_isZoomInAvailable)
        return;
    m_isZoomInAvailable = available;
    notifyProperty(IsZoomInAvailableKey);
}

void QXImageView::validateZoomOutAvailability()
{
    // The lower limit includes the fit scale, so at 0.25 an image that fits at 0.1 can still be
    // zoomed out.
    const bool available = m_imageScale > minScale();
    if (available == m_isZoomOutAvailable)
        return;
    m_isZoomOutAvailable = available;
    notifyProperty(IsZoomOutAvailableKey);
}

// MARK: - Gestures and the wheel

// Scroll and magnify events zoom and pan only where the UI rules enable zoom in, in the app
// mode the controller reports.
static bool zoomAllowedIn(QXImageView& view)
{
    // Without a delegate the rules for mode 0 apply.
    const quint64 mode = view.delegate() ? view.delegate()->imageViewCurrentMode(view) : 0;
    return QXUserInterfaceService::sharedInstance().enabled(QXUIIdZoomIn, mode);
}

void QXImageView::magnifyWithEvent(double magnification, Qt::KeyboardModifiers modifiers)
{
    if ((modifiers & Qt::ShiftModifier) || !m_navigationEnabled || !zoomAllowedIn(*this))
        return;
    becomeSendingSyncView();
    // State 2 marks a magnify gesture in progress, even when this step is too small to zoom.
    // scrollWheel reads it, and touchesEnded clears it.
    m_movingState = 2;
    const float m = float(magnification);
    // Steps of up to 0.01 are dropped and not added up. A magnification of 0.05 gives the factor
    // 1.05, around the pointer.
    if (std::abs(m) > 0.01f)
        scale(1.0 + double(m), false, false);
}

void QXImageView::smartMagnifyWithEvent(Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::ShiftModifier) && (m_mode == QXImageViewModeNormal || m_mode == QXImageViewModeDraw))
        smartZoom();
}

void QXImageView::touchesEnded()
{
    // Ends only a zoom; a pan, state 1, is closed by scrollWheel at its own last event. The
    // pressure returns to 1, which leftMouseDragged turns into a full stroke for devices that
    // measure none.
    if (m_movingState == 2)
        m_movingState = 0;
    m_pressure = 1.0;
}

void QXImageView::touchesCancelled()
{
    if (m_navigationEnabled && m_movingState == 2)
        m_movingState = 0;
}

namespace {
enum class Phase { None, Began, Changed, Ended };
}

// m_movingState carries a gesture from one event to the next: 0 is idle, 1 pans and 2 zooms. What
// a gesture starts as decides how its later events are taken, while a single wheel notch without
// phases zooms at once.
void QXImageView::scrollWheel(QWheelEvent* event)
{
    if (!zoomAllowedIn(*this) || !m_navigationEnabled)
        return;
    becomeSendingSyncView();
    // A touchpad whose scrolls come without phases (X11) is still a touchpad: its scroll pans,
    // and with Alt it zooms (Ctrl and the pinch magnify on their own roads).
    const QPointingDevice* device = event->pointingDevice();
    if (device && device->type() == QInputDevice::DeviceType::TouchPad && event->phase() == Qt::NoScrollPhase) {
        QPointF delta = event->pixelDelta();
        // Some devices report only angles, which are scaled to points here so that both kinds pan
        // alike.
        if (delta.isNull())
            delta = QPointF(event->angleDelta()) * kTouchpadPointsPerAngleUnit;
        if (m_delegate && m_delegate->isDrawingOnImageView(*this) && (event->modifiers() & Qt::ShiftModifier)) {
            const bool up = delta.y() > 0;
            // With inverted scrolling the sign is turned back, so the delegate gets the direction
            // of the device and not that of the content.
            m_delegate->imageViewDidScrollWheelUp(*this, event->inverted() ? !up : up);
        } else if (event->modifiers() & Qt::AltModifier) {
            // A delta of 30 points gives the factor 1.1, the same rate as for precise scrolls
            // below.
            scale(1.0f + float(delta.y()) / 300.0f, false, false);
        } else {
            panByScrollDelta(delta);
        }
        invalidateCursorRects();
        return;
    }
    // Qt folds the momentum into one phase: momentum events have no gesture phase.
    Phase phase = Phase::None, momentum = Phase::None;
    switch (event->phase()) {
    case Qt::ScrollBegin:
        phase = Phase::Began;
        break;
    case Qt::ScrollUpdate:
        phase = Phase::Changed;
        break;
    case Qt::ScrollEnd:
        phase = Phase::Ended;
        break;
    case Qt::ScrollMomentum:
        momentum = Phase::Changed;
        break;
    default:
        break;
    }
    // True when no further event of this gesture is expected: at its last phase, or for a wheel
    // notch that has none. Momentum still counts as running.
    const bool end = (phase == Phase::None || phase == Phase::Ended) && momentum == Phase::None;
    const bool precise = !event->pixelDelta().isNull();
    float f;
    if (precise) {
        f = 1.0f + float(event->pixelDelta().y()) / 300.0f;
    } else {
        // Some platforms turn the wheel sideways while Alt is held, so the horizontal angle is
        // used when the vertical one is zero. One notch gives 1.2 or 0.8, whatever its size.
        const int d = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        f = d > 0 ? 1.2f : 0.8f;
    }
    const bool option = event->modifiers() & Qt::AltModifier;
    bool zoom = false;
    // Letting go of Alt in the middle of a zoom turns the rest of the gesture into a pan.
    if (m_movingState == 2 && !option)
        m_movingState = 1;
    if (m_movingState != 0) {
        if (end)
            m_movingState = 0;
    } else if (precise && option) {
        m_movingState = 2;
    } else {
        // An idle view that gets a lone wheel notch zooms with it. If more events are to follow, a
        // pan begins instead.
        zoom = true;
        if (!end) {
            m_movingState = 1;
            zoom = false;
        }
    }
    if (m_delegate && m_delegate->isDrawingOnImageView(*this) && (event->modifiers() & Qt::ShiftModifier)) {
        // Shift while drawing takes precedence over zoom and pan, and only the direction is
        // reported.
        m_delegate->imageViewDidScrollWheelUp(*this, event->inverted() ? f < 1 : f > 1);
    } else if (zoom || (m_movingState == 2 && momentum != Phase::Changed)) {
        scale(f, false, false);
    } else if (m_movingState == 0 || m_movingState == 1) {
        panByScrollDelta(QPointF(event->pixelDelta()));
    }
    invalidateCursorRects();
}

void QXImageView::panByScrollDelta(const QPointF& delta)
{
    QXCroppedImageLayer& cropped = *m_croppedImageLayer;
    const QPointF d = cropped.adjustedDeltaForDeltaPoint(delta);
    if (cropped.canMoveInOffsetDirection(QSizeF(d.x(), d.y())))
        regionDidChange();
    const QPointF p = cropped.position();
    cropped.updatePosition(QPointF(p.x() + d.x(), p.y() - d.y()));
    const QPointF now = cropped.position();
    // updatePosition may not grant the whole step, for example at an edge, so the position reached
    // is compared with the old one. Without a visible move there is nothing to send or to ask for.
    if (std::abs(float(now.x()) - float(p.x())) > 0.01f || std::abs(float(now.y()) - float(p.y())) > 0.01f) {
        sendSyncEvent();
        regionDidChange();
    }
}

void QXImageView::panByDragDelta(const QPointF& delta)
{
    QXCroppedImageLayer& cropped = *m_croppedImageLayer;
    // The hidden preview is also the sign by which leftMouseUp knows that it has to ask for the
    // region.
    hidePreviewLayer();
    becomeSendingSyncView();
    // The drag is in view points; the position lives in the rotating layer, so turned images
    // follow the pointer too.
    const QPointF d = cropped.adjustedDeltaForDeltaPoint(delta);
    const QPointF p = cropped.position();
    cropped.updatePosition(QPointF(p.x() + d.x(), p.y() - d.y()));
    // The layer may already stand at this position, but the call is still needed: setPosition
    // passes it to the partner before it tests for a change.
    setPosition(cropped.calculatedPosition(), kAnimationNone, cropped.position());
    if (m_delegate)
        m_delegate->imageViewDidUpdateRegion(*this, croppedImageRegion(), croppedImageScale() * m_viewLayer->contentsScale());
}

QPointF QXImageView::pointerLocationInView() const
{
    // Until an event has brought a position, the system cursor's place is used.
    const QPointF widget = m_lastPointer ? *m_lastPointer : QPointF(viewport()->mapFromGlobal(QCursor::pos()));
    return viewPointFromWidget(widget);
}

void QXImageView::wheelEvent(QWheelEvent* event)
{
    m_lastPointer = event->position();
    if (event->modifiers() & Qt::ControlModifier) {
        // Where no pinch gesture arrives, Ctrl with the wheel or a two-finger scroll magnifies.
        const bool precise = !event->pixelDelta().isNull();
        const int d = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        // A precise scroll of 30 pixels magnifies by 0.1, a wheel notch by 0.2 either way.
        const double m = precise ? event->pixelDelta().y() / 300.0 : (d > 0 ? 0.2 : -0.2);
        // Ctrl has done its part and is taken out; the others are kept, so Shift still blocks the
        // magnifying.
        magnifyWithEvent(m, event->modifiers() & ~Qt::ControlModifier);
        // No end gesture follows a wheel, so the last or only event closes the zoom itself.
        // Otherwise state 2 would remain and steer the next scroll.
        if (event->phase() == Qt::ScrollEnd || event->phase() == Qt::NoScrollPhase)
            touchesEnded();
    } else {
        scrollWheel(event);
    }
    event->accept();
}

bool QXImageView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // Magnifying without a fixed centre anchors at the pointer, so the gesture's place has to
        // be stored first.
        m_lastPointer = gesture->position();
        switch (gesture->gestureType()) {
        case Qt::ZoomNativeGesture:
            magnifyWithEvent(gesture->value(), gesture->modifiers());
            break;
        case Qt::SmartZoomNativeGesture:
            smartMagnifyWithEvent(gesture->modifiers());
            break;
        case Qt::EndNativeGesture:
            touchesEnded();
            break;
        default:
            break;
        }
        return true;
    }
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        handleTabletEvent(static_cast<QTabletEvent*>(event));
        return true;
    case QEvent::Enter:
        m_pointerInside = true;
        mouseEntered();
        return QGraphicsView::viewportEvent(event);
    case QEvent::Leave:
        // m_lastPointer keeps its last place inside the view, so this flag is what tells
        // isEventSpaceBar that the pointer has left.
        m_pointerInside = false;
        return QGraphicsView::viewportEvent(event);
    case QEvent::TouchEnd:
        touchesEnded();
        return true;
    case QEvent::TouchCancel:
        touchesCancelled();
        return true;
    default:
        return QGraphicsView::viewportEvent(event);
    }
}
