/*
 * Turns left-button input, pointer moves and the Alt key over an overlay into delegate calls, and
 * keeps the cursor and the source marker in step with them. A move comes from the event monitor to
 * pointerMoved, which stores the position, looks for a popover, lets adjustCursor pick the cursor
 * and then tells the delegate. The setters store a value and have the cursor or the marker worked
 * out again from it. Positions are kept y-up: flipped converts points on the way in, widgetRect
 * converts frames on the way out.
 */
#include "Classes/Tools/Clone/QXCloneAndStampView.h"

#include "Classes/Canvas/ImageView/Cursors/QXCanvasCursors.h"
#include "Classes/Canvas/Tools/QXCloneAndStampViewDelegate.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "Platform/UI/QXEventMonitor.h"
#include "Platform/UI/QXLargeCursor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>

#include <cmath>

namespace {

// The source marker, drawn here: a ring with a cross, dark-edged so it shows on any picture.
QImage drawnSourceMarker()
{
    // The side is in points: at scale 2 the image has 46 by 46 pixels, but all drawing below uses
    // 0 to 23. The centre is 11.5, the ring spans 4.5 to 18.5, and the arms stop at 7.5 and 15.5,
    // which leaves the middle open over the picked spot.
    constexpr int kSide = 23;
    constexpr qreal kScale = 2;
    QImage image(int(kSide * kScale), int(kSide * kScale), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kScale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(kSide / 2.0, kSide / 2.0);
    // The wide dark pass must come first: the white one then covers its middle and leaves 0.9
    // points of dark on either side, (3.0 - 1.2) / 2.
    for (const auto& [color, width] : { std::pair { QColor(0, 0, 0, 170), 3.0 }, std::pair { QColor(Qt::white), 1.2 } }) {
        p.setPen(QPen(color, width));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 7.0, 7.0);
        p.drawLine(QPointF(c.x(), 1.5), QPointF(c.x(), 7.5));
        p.drawLine(QPointF(c.x(), kSide - 7.5), QPointF(c.x(), kSide - 1.5));
        p.drawLine(QPointF(1.5, c.y()), QPointF(7.5, c.y()));
        p.drawLine(QPointF(kSide - 7.5, c.y()), QPointF(kSide - 1.5, c.y()));
    }
    return image;
}

// Half away from zero, as the marker's origin is placed.
double roundHalfAway(double value)
{
    return std::round(value);
}

} // namespace

QXCloneAndStampView::QXCloneAndStampView(QWidget* parent)
    : QXSMouseEventTrackingView(parent)
{
    setObjectName(QStringLiteral("QXCloneAndStampView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // The companion can be null, so each use tests it; without one, paintEvent draws the marker
    // itself.
    m_marker = QXCloneMarkerProtocol::make(this);
    // Closing clears m_mouseOverPopover at once, because no pointer move need follow and
    // adjustCursor would go on refusing the cursor. Showing leaves that flag to the next
    // updatePopoverUnderPointer.
    const auto follow = [this](const QString& name, bool shown) {
        m_observers.emplace_back(name, nullptr, [this, shown](const QXNotification&) {
            m_popoverShown = shown;
            if (m_marker)
                m_marker->setPopoverShown(shown);
            if (!shown)
                m_mouseOverPopover = false;
            adjustCursor();
        });
    };
    follow(QXSuperPopoverController::kQXSuperPopoverDidShow, true);
    follow(QXSuperPopoverController::kQXSuperPopoverDidClose, false);
}

QXCloneAndStampView::~QXCloneAndStampView()
{
    if (m_monitor)
        QXEventMonitor::shared().removeMonitor(m_monitor);
    // The observers go before the marker, since their handlers use both this view and m_marker.
    m_observers.clear();
    m_marker.reset();
}

// ---- values the canvas sets

void QXCloneAndStampView::setMode(quint64 mode)
{
    // Mode 0 picks the source, 1 the first stamp point, and 2 paints, as leftMouseDown sorts them.
    // Both the cursor and the marker depend on the mode, so both are worked out again after a
    // change.
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (m_marker)
        m_marker->setMode(mode);
    adjustCursor();
    update();
    adjustEchopinVisibility();
}

void QXCloneAndStampView::setClonePoint(const QPointF& point)
{
    if (point == m_clonePoint)
        return;
    m_clonePoint = point;
    if (m_marker)
        m_marker->setClonePoint(point);
    if (m_mode == 1 || m_mode == 2)
        update();
    adjustEchopinVisibility();
}

void QXCloneAndStampView::setStampPoint(const QPointF& point)
{
    if (point == m_stampPoint)
        return;
    m_stampPoint = point;
    if (m_marker)
        m_marker->setStampPoint(point);
    if (m_mode == 2)
        update();
    adjustEchopinVisibility();
}

void QXCloneAndStampView::setCurrentPosition(const QPointF& point)
{
    // Only in mode 2 does the marker follow the pointer, so in the other modes the position is
    // stored with no repaint and no word to the companion or the observer.
    if (m_mode != 2) {
        m_currentPosition = point;
        return;
    }
    // The marker's frame is derived from m_currentPosition, so the old place is marked for repaint
    // before the assignment and the new place after it.
    updateAtPoint(m_currentPosition);
    m_currentPosition = point;
    updateAtPoint(m_currentPosition);
    if (m_marker)
        m_marker->setCurrentPosition(point);
    adjustEchopinVisibility();
}

void QXCloneAndStampView::setWorkingRegion(const QRectF& region)
{
    if (region == m_workingRegion)
        return;
    m_workingRegion = region;
    if (m_marker)
        m_marker->setWorkingRegion(region);
    adjustCursor();
}

void QXCloneAndStampView::setBrushRadius(double radius)
{
    if (radius == m_brushRadius)
        return;
    m_brushRadius = radius;
    invalidateBrushCursor();
    // The radius can change while the pointer rests, so the position is read from the system
    // cursor instead of waiting for a move. The popover check must precede adjustCursor, which
    // reads its result, and m_brushCursorShown is up to date only after adjustCursor.
    const QPointF global = QCursor::pos();
    m_currentPosition = flipped(mapFromGlobal(global));
    updatePopoverUnderPointer(global);
    adjustCursor();
    if (m_brushCursorShown && m_delegate)
        m_delegate->viewMoveToPoint(*this, m_currentPosition);
}

void QXCloneAndStampView::setSoftness(double softness)
{
    if (softness == m_softness)
        return;
    m_softness = softness;
    invalidateBrushCursor();
    adjustCursor();
}

void QXCloneAndStampView::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    invalidateBrushCursor();
    adjustCursor();
}

void QXCloneAndStampView::setEraseMode(bool eraseMode)
{
    if (eraseMode == m_eraseMode)
        return;
    m_eraseMode = eraseMode;
    invalidateBrushCursor();
    adjustCursor();
}

void QXCloneAndStampView::setAdjustMode(bool adjustMode)
{
    if (adjustMode == m_adjustMode)
        return;
    m_adjustMode = adjustMode;
    invalidateBrushCursor();
    adjustCursor();
}

// Alt turns modes 1 and 2 into source picking: adjustCursor switches to the source cursor and
// markerCenter gives nothing. An unchanged value returns early, so a repeating key does not notify
// again, and the delegate is told last, when the view already matches the new state.
void QXCloneAndStampView::setOptionPressed(bool pressed)
{
    if (pressed == m_optionPressed)
        return;
    m_optionPressed = pressed;
    if (m_marker)
        m_marker->setOptionPressed(pressed);
    adjustCursor();
    update();
    adjustEchopinVisibility();
    if (m_delegate)
        m_delegate->viewOptionFlagDidChange(*this, pressed);
}

void QXCloneAndStampView::showBrushCursor()
{
    // Sets the brush cursor with no test of region, mode or popover, and leaves m_brushCursorShown
    // as it was.
    qxcursors::setCursorForView(this, brushCursor());
}

// ---- cursors

void QXCloneAndStampView::invalidateBrushCursor()
{
    // Only drops the cached cursor; the next brushCursor call builds a new one, so the setters
    // call adjustCursor afterwards to bring it on screen.
    m_brushCursor.reset();
}

QCursor QXCloneAndStampView::brushCursor()
{
    if (!m_brushCursor)
        m_brushCursor = qxcursors::brushCursorWithDiameter(2 * m_brushRadius, m_softness, m_eraseMode, m_adjustMode);
    return *m_brushCursor;
}

QImage QXCloneAndStampView::selectClonePointCursorImage()
{
    if (m_selectClonePointCursorImage.isNull())
        m_selectClonePointCursorImage = drawnSourceMarker();
    return m_selectClonePointCursorImage;
}

QCursor QXCloneAndStampView::selectClonePointCursor()
{
    if (!m_selectClonePointCursor) {
        const QImage image = selectClonePointCursorImage();
        // The size is taken in points, 46 / 2 = 23, because a cursor's hot spot is given in
        // points, not in the image's pixels. Half of it, 11.5, is cut to 11.
        const QSizeF points = image.deviceIndependentSize();
        m_selectClonePointCursor
            = QCursor(QPixmap::fromImage(image), int(points.width() / 2), int(points.height() / 2));
    }
    return *m_selectClonePointCursor;
}

bool QXCloneAndStampView::isWindowKey() const
{
    const QWidget* top = window();
    // A widget without a parent is its own window; the overlay then counts as not active and gets
    // neither cursor nor monitor.
    return top && top != this && top->isActiveWindow();
}

bool QXCloneAndStampView::pointerHitsThisView(const QPointF& globalPoint) const
{
    QWidget* top = window();
    if (!top)
        return false;
    const QPoint inWindow = top->mapFromGlobal(globalPoint.toPoint());
    // childAt gives the topmost child at the point, so a widget lying over the overlay takes the
    // hit, and a point outside the window hits nothing.
    QWidget* hit = top->childAt(inWindow);
    return hit == this;
}

// Works out from the real pointer position whether this view owns the cursor, then compares with
// the stored flags and acts on the differences. It can therefore be called after any change, and
// repeated calls do not repeat the delegate's notices.
void QXCloneAndStampView::adjustCursor()
{
    const QPointF global = QCursor::pos();
    const QPointF pointer = flipped(mapFromGlobal(global));
    bool claimed = false, brushShown = false;
    if (!m_mouseOverPopover && isVisible() && isWindowKey() && pointerHitsThisView(global)) {
        const QRectF bounds(QPointF(0, 0), QSizeF(size()));
        // A working region that is unset or lies outside the view falls back to the whole bounds,
        // so the cursor still shows.
        QRectF region = m_workingRegion.intersected(bounds);
        if (region.isEmpty())
            region = bounds;
        if (m_mode == 0 || ((m_mode == 1 || m_mode == 2) && m_optionPressed)) {
            if (region.contains(pointer)) {
                qxcursors::setCursorForView(this, selectClonePointCursor());
                claimed = true;
            }
        } else if (m_mode == 1 || m_mode == 2) {
            // The brush can touch the region while its centre is outside, hence the margin: with a
            // region from x = 100 to 300 and a radius of 50, the brush cursor shows from 50 to
            // 350. Source picking above needs the point itself inside.
            if (region.adjusted(-m_brushRadius, -m_brushRadius, m_brushRadius, m_brushRadius).contains(pointer)) {
                qxcursors::setCursorForView(this, brushCursor());
                claimed = brushShown = true;
            }
        }
    }
    if (claimed != m_cursorRectsDisabled) {
        m_cursorRectsDisabled = claimed;
        // Released, the window's own cursor shows again (the image view's, under this overlay).
        if (!claimed) {
            if (QXLargeCursor::overlayForView(this))
                QXLargeCursor::unsetCursor(this);
            unsetCursor();
        }
        update();
        if (m_marker)
            m_marker->adjustEchopinVisibility();
    }
    // Tracked apart from the claim: with the pointer inside the region in mode 2, pressing Alt
    // keeps the cursor claimed but ends the brush, so the delegate hears of the hiding though the
    // cursor is not released.
    if (brushShown != m_brushCursorShown) {
        m_brushCursorShown = brushShown;
        if (m_delegate) {
            if (brushShown)
                m_delegate->viewDidShowBrushCursor(*this);
            else
                m_delegate->viewDidHideBrushCursor(*this);
        }
    }
}

// ---- pointer tracking

void QXCloneAndStampView::adjustMonitor()
{
    // Any earlier monitor is removed before the conditions are tested, so there is at most one and
    // it goes when the view is hidden or its window inactive.
    if (m_monitor) {
        QXEventMonitor::shared().removeMonitor(m_monitor);
        m_monitor = 0;
    }
    if (!isVisible() || !isWindowKey())
        return;
    const QPointer<QXCloneAndStampView> self(this);
    m_monitor = QXEventMonitor::shared().addLocalMonitor(
        { QEvent::MouseMove, QEvent::KeyPress, QEvent::KeyRelease }, [self](QObject*, QEvent* event) {
            if (!self)
                return false;
            if (event->type() == QEvent::MouseMove) {
                self->pointerMoved(static_cast<QMouseEvent*>(event)->globalPosition());
            } else {
                // The Alt key's own press and release carry the state from before them.
                const auto* key = static_cast<QKeyEvent*>(event);
                // On Alt's own press the modifiers do not hold Alt yet, so the event type decides;
                // for another key typed with Alt held, the modifiers keep the flag true.
                const bool alt = key->key() == Qt::Key_Alt ? event->type() == QEvent::KeyPress
                                                           : key->modifiers().testFlag(Qt::AltModifier);
                self->setOptionPressed(alt);
            }
            return false;
        });
}

void QXCloneAndStampView::pointerMoved(const QPointF& globalPoint)
{
    // One move reaches the filter once per widget it is delivered to; only a new place counts.
    if (globalPoint == m_lastGlobalPointer && !m_currentPosition.isNull())
        return;
    // The order matters: the popover flag feeds adjustCursor, and adjustCursor sets
    // m_brushCursorShown, which decides whether the delegate hears of the move. A repeated place
    // is still let through while the stored position is (0, 0), the value it starts with.
    m_lastGlobalPointer = globalPoint;
    setCurrentPosition(flipped(mapFromGlobal(globalPoint)));
    updatePopoverUnderPointer(globalPoint);
    adjustCursor();
    if (m_brushCursorShown && m_delegate)
        m_delegate->viewMoveToPoint(*this, m_currentPosition);
}

void QXCloneAndStampView::updatePopoverUnderPointer(const QPointF& globalPoint)
{
    // The flag is true only while a visible popup window's frame holds the pointer; with no
    // popover announced, the windows are not searched.
    m_mouseOverPopover = false;
    if (!m_popoverShown)
        return;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowType() == Qt::Popup && top->frameGeometry().contains(globalPoint.toPoint())) {
            m_mouseOverPopover = true;
            return;
        }
}

void QXCloneAndStampView::watchWindow()
{
    QWidget* top = window();
    if (top == this)
        top = nullptr;
    // Returning for the same window keeps the filter where it is. m_watchedWindow is a QPointer,
    // so a window destroyed meanwhile reads as null and needs no removal.
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    if (top)
        top->installEventFilter(this);
}

bool QXCloneAndStampView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            update();
            adjustCursor();
            adjustMonitor();
            break;
        case QEvent::WindowDeactivate:
            // The monitor goes with the active state, so the release of Alt, as after Alt+Tab,
            // would go unseen and source picking would stick; the flag is cleared here instead.
            setOptionPressed(false);
            update();
            adjustCursor();
            adjustMonitor();
            break;
        default:
            break;
        }
    }
    return QXSMouseEventTrackingView::eventFilter(watched, event);
}

bool QXCloneAndStampView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        watchWindow();
        adjustMonitor();
        break;
    case QEvent::NativeGesture: {
        // Pinches zoom the image view, a smart magnify zooms smartly.
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // With a delegate, the smart zoom is consumed here; other gestures go on to the base
        // class.
        if (m_delegate && gesture->gestureType() == Qt::SmartZoomNativeGesture) {
            m_delegate->viewSmartZoom(*this, gesture);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QXSMouseEventTrackingView::event(event);
}

void QXCloneAndStampView::showEvent(QShowEvent* event)
{
    QXSMouseEventTrackingView::showEvent(event);
    // Looked up again here, since moving an ancestor into another window sends this view no
    // ParentChange of its own.
    watchWindow();
    update();
    adjustMonitor();
    adjustCursor();
}

void QXCloneAndStampView::hideEvent(QHideEvent* event)
{
    QXSMouseEventTrackingView::hideEvent(event);
    // isVisible is already false here, so the same calls that set things up now remove the
    // monitor, release the cursor and give the observer nothing.
    adjustMonitor();
    adjustCursor();
    update();
    adjustEchopinVisibility();
}

// ---- clicks

void QXCloneAndStampView::leftMouseDown(QMouseEvent* event)
{
    const QPointF point = flipped(event->position());
    // Tests the region as it was set, without adjustCursor's fallback to the bounds, so an empty
    // region accepts no press.
    if (!m_workingRegion.contains(point))
        return;
    const double pressure = event->points().isEmpty() ? 1.0 : event->points().first().pressure();
    m_currentPosition = point;
    if (!m_delegate)
        return;
    // Source picking comes before the mode: Alt in mode 2 chooses a source and begins no stroke.
    // The event's own modifiers count too, for an Alt press the monitor did not report.
    if (m_optionPressed || event->modifiers().testFlag(Qt::AltModifier) || m_mode == 0) {
        m_delegate->viewChooseClonePoint(*this, point);
        return;
    }
    if (m_mode == 1)
        m_delegate->viewChooseStampPoint(*this, point, pressure);
    else if (m_mode == 2)
        m_delegate->viewBeginDrawAtPoint(*this, point, pressure);
}

void QXCloneAndStampView::leftMouseDragged(QMouseEvent* event)
{
    const QPointF point = flipped(event->position());
    // There is no region test, so a stroke can run past the edge. The position is stored first,
    // which moves the marker before the delegate draws.
    setCurrentPosition(point);
    if (m_mode == 2 && m_delegate) {
        const double pressure = event->points().isEmpty() ? 1.0 : event->points().first().pressure();
        m_delegate->viewDrawToPoint(*this, point, pressure);
    }
    adjustCursor();
}

void QXCloneAndStampView::leftMouseUp(QMouseEvent* event)
{
    if (m_mode == 2) {
        if (m_delegate)
            m_delegate->viewEndDrawAtPoint(*this, flipped(event->position()));
    } else if (m_mode == 1) {
        update();
    }
    if (m_marker)
        m_marker->adjustEchopinVisibility();
}

// ---- the marker

QRectF QXCloneAndStampView::markerRectForCenter(const QPointF& center) const
{
    const QSizeF size = const_cast<QXCloneAndStampView*>(this)->selectClonePointCursorImage().deviceIndependentSize();
    // For a centre of (100, 60) and a side of 23 the origin is (88.5, 48.5), rounded to (89, 49),
    // so the marker sits on whole points.
    return { QPointF(roundHalfAway(center.x() - size.width() / 2), roundHalfAway(center.y() - size.height() / 2)), size };
}

std::optional<QPointF> QXCloneAndStampView::markerCenter() const
{
    if (m_optionPressed)
        return std::nullopt;
    if (m_mode == 2) {
        // The source keeps its offset from the stamp point: with the source at (300, 200), the
        // stamp point at (100, 100) and the pointer at (120, 110), the marker stands at (320,
        // 210).
        const QPointF center = m_currentPosition + m_clonePoint - m_stampPoint;
        if (!m_workingRegion.contains(center))
            return std::nullopt;
        return center;
    }
    if (m_mode == 1)
        return m_clonePoint;
    return std::nullopt;
}

QRect QXCloneAndStampView::widgetRect(const QRectF& yUp) const
{
    // The y-up frame's top edge becomes the widget's y: in a view 400 high, a frame at y = 49 and
    // 23 high starts at 400 - 49 - 23 = 328.
    return QRectF(yUp.x(), height() - yUp.y() - yUp.height(), yUp.width(), yUp.height()).toAlignedRect();
}

void QXCloneAndStampView::updateAtPoint(const QPointF& position)
{
    update(widgetRect(markerRectForCenter(position + m_clonePoint - m_stampPoint)).adjusted(-1, -1, 1, 1));
}

void QXCloneAndStampView::paintEvent(QPaintEvent*)
{
    // A companion shows the marker above every window instead.
    const auto center = markerCenter();
    if (!center || m_marker)
        return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(widgetRect(markerRectForCenter(*center)), selectClonePointCursorImage());
}

// ---- the companion cursor

void QXCloneAndStampView::setForceHideEchopin(bool hide)
{
    if (hide == m_forceHideEchopin)
        return;
    m_forceHideEchopin = hide;
    if (m_marker)
        m_marker->setForceHideEchopin(hide);
    adjustEchopinVisibility();
}

void QXCloneAndStampView::setEchopinObserver(EchopinObserver observer)
{
    m_echopinObserver = std::move(observer);
    // A new observer is told the present state at once rather than at the next change.
    adjustEchopinVisibility();
}

void QXCloneAndStampView::adjustEchopinVisibility()
{
    update();
    if (m_marker)
        m_marker->adjustEchopinVisibility();
    if (!m_echopinObserver)
        return;
    // The observer is called on each pass, even with an unchanged point, so it has to take
    // repeats.
    const auto center = markerCenter();
    if (!center || m_forceHideEchopin || !isVisible()) {
        m_echopinObserver(std::nullopt);
        return;
    }
    m_echopinObserver(convertPointToScreen(*center));
}

QPointF QXCloneAndStampView::convertPointToScreen(const QPointF& point) const
{
    if (!window() || window() == this)
        return {};
    // flipped is its own inverse, height - (height - y) = y, so it also turns y-up points back
    // into widget ones. Without a parent window the result above is (0, 0), not an empty value.
    return mapToGlobal(flipped(point));
}
