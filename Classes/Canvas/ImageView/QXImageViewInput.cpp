// Where the widget's input meets the image view: mouse, tablet and keys become navigation,
// crop handling and strokes by the view's mode, and the cursor follows the state.
#include "Classes/Canvas/ImageView/Crop/QXCropSide.h"
#include "Classes/Canvas/ImageView/Cursors/QXCanvasCursors.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Platform/UI/QXEventMonitor.h"
#include "Platform/UI/QXModifierFlags.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTextEdit>
#include <QPlainTextEdit>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The Control key of the context click is Meta here (Ctrl plays Command).
bool isContextClick(const QMouseEvent* event)
{
    return qxmodifiers::flagsFromQt(event->modifiers()) & qxmodifiers::kQXControlKeyMask;
}

} // namespace

// MARK: - Qt events

void QXImageView::mousePressEvent(QMouseEvent* event)
{
    // The pointer is stored before any handling, because the cursor and zoom code reads it back
    // through pointerLocationInView, not from the event.
    m_lastPointer = event->position();
    m_pointerInside = true;
    if (event->button() == Qt::RightButton) {
        rightMouseDown(event);
    } else if (event->button() == Qt::LeftButton) {
        // Every left press starts again at one click; mouseDoubleClickEvent raises the count to 2,
        // and leftMouseUp reads it to tell a smart zoom from a double click.
        m_clickCount = 1;
        m_pressPoint = event->position();
        m_movedSincePress = false;
        leftMouseDown(event);
    }
    event->accept();
}

// Qt sends the second press as a press and then this event: it only counts the click.
void QXImageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_lastPointer = event->position();
    if (event->button() == Qt::LeftButton)
        m_clickCount = 2;
    event->accept();
}

void QXImageView::mouseMoveEvent(QMouseEvent* event)
{
    // With no earlier pointer position the event's own is used, so the first step has a zero delta
    // instead of a jump.
    const QPointF previous = m_lastPointer.value_or(event->position());
    m_lastPointer = event->position();
    m_pointerInside = true;
    if (event->buttons() & Qt::LeftButton) {
        // Once the pointer has gone far enough the press is no longer a click, even if it comes
        // back, since only a new press clears the flag. With a drag distance of 10, a move by (6,
        // 5) has length 11 and counts, while (4, 5) with 9 does not.
        if ((event->position() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
            m_movedSincePress = true;
        // The delta runs from the last event, not from the press, so panByDragDelta can add it up
        // step by step. It is handed on below the click distance too.
        m_dragDelta = event->position() - previous;
        leftMouseDragged(event);
    } else if (!m_ignoresInvalidateCursor) {
        // Hovering relies on m_cursorRect as invalidateCursorRects last left it, in view layer
        // coordinates. Whatever moves the image or changes the mode has to refresh it, or the
        // cursor switches at the old edges.
        const bool inside = m_cursorRect.contains(viewPointFromWidget(event->position()));
        const QCursor wanted = inside ? cursorForCurrentState() : QCursor(Qt::ArrowCursor);
        if (!qxcursors::sameCursor(viewport()->cursor(), wanted))
            qxcursors::setCursorForView(viewport(), wanted);
    }
    event->accept();
}

void QXImageView::mouseReleaseEvent(QMouseEvent* event)
{
    m_lastPointer = event->position();
    if (event->button() == Qt::LeftButton)
        leftMouseUp(event);
    event->accept();
}

void QXImageView::keyPressEvent(QKeyEvent* event)
{
    keyDown(event);
}

void QXImageView::keyReleaseEvent(QKeyEvent* event)
{
    keyUp(event);
}

// Replays a pen event as a mouse event, so that strokes, pans and crop drags share one path.
// viewportEvent sends only press, move and release here, so the default case stands for the
// release.
void QXImageView::handleTabletEvent(QTabletEvent* event)
{
    QEvent::Type type;
    switch (event->type()) {
    case QEvent::TabletPress: type = QEvent::MouseButtonPress; break;
    case QEvent::TabletMove: type = QEvent::MouseMove; break;
    default: type = QEvent::MouseButtonRelease; break;
    }
    QMouseEvent mouse(type, event->position(), event->scenePosition(), event->globalPosition(), event->button(),
                      event->buttons(), event->modifiers(), event->pointingDevice());
    // The pressure is held only for the length of this dispatch and reset after it, so a later
    // mouse event cannot pick up the pen's last value.
    m_tabletPressure = event->pressure();
    if (type == QEvent::MouseButtonPress)
        mousePressEvent(&mouse);
    else if (type == QEvent::MouseMove)
        mouseMoveEvent(&mouse);
    else
        mouseReleaseEvent(&mouse);
    m_tabletPressure.reset();
    // Qt makes up a mouse event of its own for a tablet event that nobody accepts, which would run
    // the same step twice.
    event->accept();
}

// MARK: - Input hooks

void QXImageView::leftMouseDown(QMouseEvent* event)
{
    // A delegate that wants the mouse for itself stops the press here, before the context click
    // and the modes are looked at.
    if (m_delegate && m_delegate->isImageViewPassMouseEvent(*this))
        return;
    if (isContextClick(event)) {
        rightMouseDown(event);
        return;
    }
    const QPointF p = viewPointFromWidget(event->position());
    switch (m_mode) {
    case QXImageViewModeCrop: {
        const QPointF q = cropLayerPointForWidget(event->position());
        QXCropLayer& crop = *m_cropLayer;
        // The side under the pointer, also when no move reached the monitor before the press.
        crop.setActiveSide(QXCropSide::sideForPoint(q, crop.boundsInOriginalImageLayer(*m_originalImageLayer)));
        // Both drag points begin at the press. leftMouseDragged moves only the previous one along,
        // and cursorForCurrentState reads that one to choose the turning cursor.
        crop.setStartDragLocation(q);
        crop.setPrevDragLocation(q);
        crop.saveRotationAndRelativeRect();
        // A turning frame redraws the whole turned image per step: unfiltered until the release.
        m_originalImageLayer->setMinificationFilter(QXLayer::Filter::Nearest);
        m_originalImageLayer->setMagnificationFilter(QXLayer::Filter::Nearest);
        setDragging(true);
        // Dragging has to be set before this call: cursorForCurrentState then picks the drag form,
        // such as the closed hand, and caches it for the rest of the drag.
        validateCursorForLeftMouseDragged(event->position());
        return;
    }
    case QXImageViewModeVignette: {
        // The click goes out as an offset from the centre, -100 to 100 across each side, once for
        // the cropped and once for the original image. At x = 150 in a width of 200 this gives 150
        // * 200 / 200 - 100 = 50.
        const QPointF c = transformPointToCroppedImageCoordinateSystem(p);
        const QPointF o = transformPointToImageCoordinateSystem(p);
        const QSizeF cs = m_croppedImageLayer->oBounds().size();
        const QSizeF os = m_originalImageLayer->oBounds().size();
        // An empty layer would make the offsets below divide by zero.
        if (cs.isEmpty() || os.isEmpty() || !m_delegate)
            return;
        m_delegate->imageViewDidVignetteClick(*this,
                                              QPointF(c.x() * 200 / cs.width() - 100, c.y() * 200 / cs.height() - 100),
                                              QPointF(o.x() * 200 / os.width() - 100, o.y() * 200 / os.height() - 100));
        return;
    }
    default:
        break;
    }
    // Panning and drawing both need navigation. Crop mode switches it off in setModeSteps, but has
    // already returned above.
    if (!m_navigationEnabled)
        return;
    if (m_mode == QXImageViewModeNormal || m_mode == QXImageViewModeMove) {
        if (!m_dragging && m_croppedImageLayer->isImageMoveable()) {
            setDragging(true);
            validateCursorForLeftMouseDragged(event->position());
            // The partner's flag is set directly and its cursor refreshed, so both views show the
            // closed hand although only this one gets the mouse.
            if (m_syncView) {
                m_syncView->m_dragging = true;
                m_syncView->invalidateCursorRects();
            }
        }
    } else if (m_mode == QXImageViewModeDraw) {
        // The action rectangle is in the rotating layer's coordinates, so the point is converted
        // before the test. A press outside it starts no stroke.
        const QPointF q = m_rotatingLayer->convertPointFromLayer(p, m_viewLayer.get());
        if (currentActionRect().contains(q)) {
            setDragging(true);
            if (m_delegate)
                m_delegate->imageViewDidBeginDrawing(*this);
            // The press itself runs as a drag step with no movement, so a click without a move
            // still draws one point. The delegate has to hear of the beginning before that point.
            m_dragDelta = {};
            leftMouseDragged(event);
        }
    }
}

// Carries one drag step by mode: crop asks the crop layer for a new description, Move and Normal
// pan, Draw reports a point. The cursor is brought up to date first, even when the delegate then
// takes the event.
void QXImageView::leftMouseDragged(QMouseEvent* event)
{
    validateCursorForLeftMouseDragged(event->position());
    if (m_delegate && m_delegate->isImageViewPassMouseEvent(*this))
        return;
    const QPointF cropPoint = cropLayerPointForWidget(event->position());
    if (m_mode == QXImageViewModeCrop) {
        if (m_dragging) {
            const QXTCropDescription d = m_cropLayer->dragForLocation(cropPoint, *m_originalImageLayer);
            // The new description is only a proposal until the delegate agrees; on false nothing
            // is applied or redrawn. Without a delegate it is always taken.
            if (!m_delegate || m_delegate->imageViewDidModifyCropDescription(*this, d)) {
                m_cropLayer->applyCurrentDescription();
                performCropValidationsAndDisplay();
                regionDidChange();
                // Checked a second time because the drag cursor carries the crop size, which has
                // just changed.
                validateCursorForLeftMouseDragged(event->position());
            }
        }
    } else {
        if (!m_navigationEnabled)
            return;
        // In Normal mode a drag pans only if leftMouseDown found the image moveable and set
        // m_dragging. Move mode does not ask for the flag.
        if (m_mode == QXImageViewModeMove || (m_mode == QXImageViewModeNormal && m_dragging)) {
            panByDragDelta(m_dragDelta);
        } else if (m_mode == QXImageViewModeDraw && m_dragging) {
            const float given = float(eventPressure());
            // A pressure of exactly 1 is read as coming from a device that measures none. The
            // stroke then uses the square root of m_pressure, so 0.25 gives 0.5, and is reported
            // as not sensitive. Other values, such as 0.4, go through unchanged.
            const bool sensitive = given != 1.0f;
            const double q = sensitive ? double(given) : std::sqrt(m_pressure);
            if (m_delegate)
                m_delegate->imageViewDidDrawAtRelatedPoint(*this, relativePointForEvent(event), q, sensitive);
        }
        invalidateCursorRects();
    }
    // Stored last, so that the crop layer still holds the point of the previous step while this
    // one is worked out. The early returns above leave it as it was.
    m_cropLayer->setPrevDragLocation(cropPoint);
}

// Ends what the press began. Crop and pipette finish and return early; the other modes first close
// their stroke or pan, and then the release may still count as a click.
void QXImageView::leftMouseUp(QMouseEvent* event)
{
    if (m_mode == QXImageViewModeCrop) {
        setDragging(false);
        m_originalImageLayer->setMinificationFilter(QXLayer::Filter::Linear);
        m_originalImageLayer->setMagnificationFilter(QXLayer::Filter::Linear);
        m_cropLayer->setIsAdjustingRotation(false);
        m_cropLayer->saveRotationAndRelativeRect();
        invalidateCursorRects();
        return;
    }
    // The pipette acts on the release, not on the press. It comes before the navigation test, so
    // it also picks while navigation is off.
    if (m_mode == QXImageViewModePipette) {
        if (m_delegate)
            m_delegate->imageViewDidPipetClickAtPoint(
                *this, transformPointToCroppedImageCoordinateSystem(viewPointFromWidget(event->position())));
        return;
    }
    if (!m_navigationEnabled)
        return;
    if (m_mode == QXImageViewModeDraw) {
        if (m_delegate)
            m_delegate->imageViewDidEndDrawing(*this);
        setDragging(false);
        invalidateCursorRects();
    } else if (m_dragging) {
        setDragging(false);
        invalidateCursorRects();
        if (m_syncView) {
            m_syncView->m_dragging = false;
            m_syncView->invalidateCursorRects();
        }
        // The region is asked for again once the pan is over. Normal mode always wants that; Move
        // mode does when it ends here, or when it is held by the space bar on top of Normal or
        // Draw.
        bool askRegion = m_mode == QXImageViewModeNormal;
        // Without the space bar held, Move mode ends with its drag. This also covers a space bar
        // let go during the drag, as keyUp then only clears the flag and leaves the change of mode
        // to this place.
        if (m_mode == QXImageViewModeMove && !m_moveEnabledBySpacebar) {
            setMode(m_lastMode);
            askRegion = true;
        } else if (m_mode == QXImageViewModeMove
                   && (m_lastMode == QXImageViewModeNormal || m_lastMode == QXImageViewModeDraw)) {
            askRegion = true;
        }
        // panByDragDelta hides the preview layer, so a visible preview means there is no new
        // region to ask for.
        if (askRegion && previewLayerHidden()) {
            regionDidChange();
            if (m_syncView && !m_sendingSyncEvents)
                m_syncView->regionDidChange();
        }
    }
    // A release that ends a pan or a stroke is not a click.
    if (m_movedSincePress)
        return;
    if (m_clickCount == 1) {
        // The delegate's answer wins if it gives one; otherwise Normal and Move zoom and the rest
        // do not. The mode is read after the possible return to m_lastMode above. In a double
        // click the first release may zoom, while the second has a count of 2 and only reaches the
        // delegate.
        const std::optional<bool> answer = m_delegate ? m_delegate->imageViewShouldSmartZoomOnClick(*this) : std::nullopt;
        const bool zoom = answer ? *answer : (m_mode == QXImageViewModeNormal || m_mode == QXImageViewModeMove);
        if (zoom)
            smartZoom();
    } else if (m_clickCount == 2 && m_delegate) {
        m_delegate->imageViewDidEventDoubleClick(*this, event);
    }
}

// Takes the right button as well as the context click passed on by leftMouseDown. Crop mode has no
// context click. The delegate also learns whether the point lies on the visible part of the image.
void QXImageView::rightMouseDown(QMouseEvent* event)
{
    if (m_mode == QXImageViewModeCrop || !m_delegate)
        return;
    const bool inside = frameForImageVisiblePart().contains(viewPointFromWidget(event->position()));
    m_delegate->imageViewDidReceiveRightClick(*this, event, inside);
}

// Two answers in one call: the result tells whether the key typed a space, while mouseInside is
// filled for whatever key it was. keyUp passes null, so letting go counts wherever the pointer is
// by then.
bool QXImageView::isEventSpaceBar(const QKeyEvent* event, bool* mouseInside) const
{
    if (mouseInside)
        *mouseInside = m_pointerInside && m_lastPointer && QRectF(viewport()->rect()).contains(*m_lastPointer);
    return event && event->text() == QStringLiteral(" ");
}

void QXImageView::keyDown(QKeyEvent* event)
{
    bool inside = false;
    if (isEventSpaceBar(event, &inside) && inside && m_navigationEnabled
        && (!m_delegate || m_delegate->imageViewShouldNavigateWithSpaceBar(*this))) {
        // A held key repeats its press. By then the mode is already Move, so repeats are accepted
        // without telling the delegate or changing the mode again.
        if (m_mode != QXImageViewModeMove) {
            if (m_delegate)
                m_delegate->imageViewDidEventSpaceBar(*this, event);
            m_moveEnabledBySpacebar = true;
            if (m_syncView)
                m_syncView->m_moveEnabledBySpacebar = true;
            setMode(QXImageViewModeMove);
        }
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void QXImageView::keyUp(QKeyEvent* event)
{
    // A held key also sends repeated releases. Counting those would drop out of Move mode while
    // the space bar is still down.
    const bool space = isEventSpaceBar(event, nullptr) && !event->isAutoRepeat();
    if (m_dragging) {
        // The mode comes back when the drag ends.
        if (space) {
            m_moveEnabledBySpacebar = false;
            if (m_syncView)
                m_syncView->m_moveEnabledBySpacebar = false;
        }
        event->accept();
        return;
    }
    if (space && m_moveEnabledBySpacebar && m_navigationEnabled) {
        // The delegate hears of the release while the view is still in Move mode with the flag
        // set; the flags and the mode follow.
        if (m_delegate)
            m_delegate->imageViewDidEventSpaceBar(*this, event);
        m_moveEnabledBySpacebar = false;
        if (m_syncView)
            m_syncView->m_moveEnabledBySpacebar = false;
        setMode(m_lastMode);
        regionDidChange();
    }
    QGraphicsView::keyReleaseEvent(event);
}

// Takes the keyboard when the pointer enters, so that the space bar reaches keyDown, but leaves it
// with a text field in which the user may be typing. With no focus widget the casts give null and
// the view takes the focus.
void QXImageView::mouseEntered()
{
    QWidget* focus = QApplication::focusWidget();
    const bool textHasFocus = qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus)
        || qobject_cast<QPlainTextEdit*>(focus);
    if (!textHasFocus)
        setFocus(Qt::MouseFocusReason);
    invalidateCursorRects();
}

// MARK: - Modes

void QXImageView::setModeSteps(quint64 from, quint64 to)
{
    // Crop mode swaps the layers: the original image with the crop overlay is shown and the
    // cropped image hidden. Leaving it undoes this, fits the image again and turns navigation back
    // on.
    if (from == QXImageViewModeCrop) {
        fitToContainerAnimated(false);
        m_navigationEnabled = true;
        m_cropLayer->removeFromSuperlayer();
        m_croppedImageLayer->setHidden(false);
        m_originalImageLayer->setHidden(true);
        removeCropMonitor();
    } else if (to == QXImageViewModeCrop) {
        m_navigationEnabled = false;
        m_cropLayer->setFrame(m_rotatingLayer->bounds());
        m_rotatingLayer->addSublayer(m_cropLayer.get());
        m_originalImageLayer->setHidden(false);
        syncRedrawOriginalImageLayer();
        // An overlay not yet configured takes the stored description, or one made from the full
        // image size if there is none.
        if (!m_cropOverlayConfigured) {
            const QRectF b = m_originalImageLayer->oBounds();
            setCropDescription(m_cropDescription ? m_cropDescription
                                                 : std::optional(QXTCropDescription::descriptionForImageSize(b.size())));
        }
        performCropValidationsAndDisplay();
        // The cropped image goes only after the original has been shown and redrawn.
        m_croppedImageLayer->setHidden(true);
        installCropMonitor();
    }
    // Sent on every change of mode, so leaving the pipette reports false without a case of its
    // own.
    if (m_delegate)
        m_delegate->imageViewDidChangePipetMode(*this, to == QXImageViewModePipette);
    if (m_syncView)
        m_syncView->invalidateCursorRects();
}

QPointF QXImageView::cropLayerPointForWidget(const QPointF& widgetPoint) const
{
    return m_cropLayer->convertPointFromLayer(viewPointFromWidget(widgetPoint), m_viewLayer.get());
}

void QXImageView::installCropMonitor()
{
    // Removing the old monitor first keeps it to one at a time, also when crop mode is set up
    // twice.
    removeCropMonitor();
    std::weak_ptr<bool> alive = m_alive;
    m_cropMonitor = QXEventMonitor::shared().addLocalMonitor(
        { QEvent::MouseMove }, [this, alive](QObject*, QEvent* event) {
            // The callback can outlive the view, so the token is tested before any member is
            // touched; the order of these conditions matters.
            if (alive.expired() || !*alive.lock() || m_mode != QXImageViewModeCrop)
                return false;
            // The move may belong to another widget with its own local coordinates, so the point
            // is taken from the screen and mapped into the viewport.
            const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
            const QPointF q = cropLayerPointForWidget(viewport()->mapFromGlobal(global));
            QXCropLayer& crop = *m_cropLayer;
            const quint64 side = QXCropSide::sideForPoint(q, crop.boundsInOriginalImageLayer(*m_originalImageLayer));
            // The side stays as the press found it while a drag runs, even if the pointer crosses
            // another handle. Otherwise only a change of side costs a redraw.
            if (side != crop.activeSide() && !m_dragging) {
                crop.setActiveSide(side);
                crop.setNeedsDisplay();
                invalidateCursorRects();
            }
            return false;
        });
}

void QXImageView::removeCropMonitor()
{
    if (m_cropMonitor)
        QXEventMonitor::shared().removeMonitor(m_cropMonitor);
    // Zero means that no monitor is installed, so a second call does nothing.
    m_cropMonitor = 0;
}

// MARK: - Cursors

void QXImageView::invalidateCursorRects()
{
    if (m_ignoresInvalidateCursor)
        return;
    // Kept for mouseMoveEvent, which tests against this rectangle on each hover move instead of
    // converting it again.
    m_cursorRect = m_rotatingLayer->convertRectToLayer(currentActionRect(), m_viewLayer.get());
    const QPointF pointer = pointerLocationInView();
    const QCursor wanted = m_cursorRect.contains(pointer) ? cursorForCurrentState() : QCursor(Qt::ArrowCursor);
    if (!qxcursors::sameCursor(viewport()->cursor(), wanted))
        qxcursors::setCursorForView(viewport(), wanted);
}

// Picks the cursor by mode and, as a side effect, keeps or drops the drag cursor. After its first
// call in a drag the mode is not looked at again, so the cursor stays the same until the drag
// ends, apart from the size shown in crop mode.
QCursor QXImageView::cursorForCurrentState()
{
    using namespace QXCropSide;
    if (m_dragging && m_hasCachedDragCursor) {
        if (m_mode != QXImageViewModeCrop)
            return m_cachedDragCursor;
        const auto d = cropDescription();
        const QSizeF size = d ? d->cropRect().size() : QSizeF();
        const quint64 side = sideForOrientation(m_cropLayer->activeSide(), m_orientation);
        const Qt::CursorShape shape = m_cachedDragCursor.shape();
        const qint64 key = m_cachedDragCursor.pixmap().cacheKey();
        constexpr size_t kKeptSizeCursors = 64;
        // A cursor is reused only if size, side, shape and pixmap all match. The pixmap key is
        // needed because different drawn cursors share one shape value. Beyond 64 entries the one
        // added first is dropped.
        const auto kept = std::find_if(m_sizePopupCursors.begin(), m_sizePopupCursors.end(), [&](const SizePopupCursor& c) {
            return c.size == size && c.side == side && c.shape == shape && c.pixmapKey == key;
        });
        if (kept != m_sizePopupCursors.end())
            return kept->cursor;
        if (m_sizePopupCursors.size() >= kKeptSizeCursors)
            m_sizePopupCursors.erase(m_sizePopupCursors.begin());
        m_sizePopupCursors.push_back(
            SizePopupCursor { size, side, shape, key, qxcursors::cursorByAddingSizePopup(m_cachedDragCursor, size, side) });
        return m_sizePopupCursors.back().cursor;
    }
    QCursor cursor(Qt::ArrowCursor);
    switch (m_mode) {
    case QXImageViewModeNormal:
    case QXImageViewModeMove:
        if (m_croppedImageLayer->isImageMoveable())
            cursor = m_dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
        else if (m_delegate)
            cursor = m_delegate->cursorForIdleModeInImageView(*this);
        break;
    case QXImageViewModeCrop: {
        quint64 side = sideForOrientation(m_cropLayer->activeSide(), m_orientation);
        // Rotation with no side beside it keeps the arrow; with a side, the turning cursor for
        // that side is taken.
        if (side == kRotation)
            break;
        if (side & kRotation) {
            // During a turn the pointer travels around the frame, so the side is found from its
            // last drag point, not from the handle first taken.
            if (m_dragging)
                side = sideForOrientation(sideForPoint(m_cropLayer->prevDragLocation(),
                                                       m_cropLayer->boundsInOriginalImageLayer(*m_originalImageLayer)),
                                          m_orientation);
            cursor = qxcursors::rotationCursorForSide(side);
        } else if (side == kMove) {
            cursor = m_dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
        } else {
            const bool l = side & kLeft, r = side & kRight, t = side & kTop, b = side & kBottom;
            double a = 0;
            // Corners are tested before edges because a corner has two bits set. Bottom left and
            // top right tilt the two-way arrow by 45 degrees, the other two corners by -45, top or
            // bottom by 90, and left or right keep 0.
            if ((l && b) || (r && t))
                a = std::numbers::pi / 4;
            else if ((r && b) || (l && t))
                a = -std::numbers::pi / 4;
            else if (t || b)
                a = std::numbers::pi / 2;
            cursor = qxcursors::leftRightCursor(a);
        }
        break;
    }
    case QXImageViewModeDraw:
        if (m_delegate)
            cursor = m_delegate->cursorForDrawingInImageView(*this);
        break;
    case QXImageViewModePipette:
        cursor = qxcursors::pickerCursor();
        break;
    case QXImageViewModeVignette:
        cursor = Qt::CrossCursor;
        break;
    default:
        break;
    }
    // The first call in a drag stores its cursor, and later ones return it from the top of the
    // method. A call outside a drag clears it, so the next drag starts afresh.
    if (m_dragging) {
        m_cachedDragCursor = cursor;
        m_hasCachedDragCursor = true;
    } else {
        m_cachedDragCursor = QCursor();
        m_hasCachedDragCursor = false;
    }
    return cursor;
}

// Unlike invalidateCursorRects, this tests the overlay frame worked out at that moment, leaves
// m_cursorRect alone and does not heed m_ignoresInvalidateCursor.
void QXImageView::validateCursorForLeftMouseDragged(const QPointF& widgetPoint)
{
    const bool inside = frameForOverlayerWithCursorSizeCorrection().contains(viewPointFromWidget(widgetPoint));
    const QCursor wanted = inside ? cursorForCurrentState() : QCursor(Qt::ArrowCursor);
    if (!qxcursors::sameCursor(viewport()->cursor(), wanted))
        qxcursors::setCursorForView(viewport(), wanted);
}
