/*
 * Turns changes in the clone tool's state into visibility, frozen position and offset requests on
 * a marker handle. Setters store the value, drop repeats where they compare, and re-evaluate what
 * depends on it. Visibility is sent at once, while offsets are gathered and sent on the next pass
 * of the event loop. The geometry is held by reference and must outlive the driver.
 */
#include "Classes/Companions/Clone/QXCloneEchopinDriver.h"

#include "Classes/Companions/Echopin/QXEchopin.h"
#include "Platform/QXRunLoop.h"
#include "QXCore/Helpers/QXWhileAlive.h"

namespace {

// Compared exactly because QPointF's own == is fuzzy and could swallow very small moves.
bool samePoint(const QPointF& a, const QPointF& b)
{
    return a.x() == b.x() && a.y() == b.y();
}

} // namespace

QXCloneEchopinDriver::QXCloneEchopinDriver(const QXCloneEchopinGeometry& geometry, HandleFactory makeHandle)
    : m_geometry(geometry), m_makeHandle(std::move(makeHandle))
{
}

QXCloneEchopinDriver::~QXCloneEchopinDriver() = default;

QXEchopinHandle& QXCloneEchopinDriver::echopin()
{
    // Any request makes the handle, even one that only hides the marker.
    if (!m_echopin)
        m_echopin = m_makeHandle ? m_makeHandle() : std::make_unique<QXEchopin>();
    return *m_echopin;
}

void QXCloneEchopinDriver::setMode(quint64 mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    adjustEchopinVisibility();
    echopin().setFrozen(mode == 1);
}

void QXCloneEchopinDriver::setClonePoint(const QPointF& point)
{
    if (samePoint(point, m_clonePoint))
        return;
    m_clonePoint = point;
    if (m_mode == 1 || m_mode == 2)
        adjustEchopinVisibility();
    echopin().setFrozenPosition(m_geometry.convertPointToScreen(m_clonePoint));
    adjustEchopinOffset();
}

void QXCloneEchopinDriver::setStampPoint(const QPointF& point)
{
    if (samePoint(point, m_stampPoint))
        return;
    m_stampPoint = point;
    adjustEchopinVisibility();
    adjustEchopinOffset();
}

void QXCloneEchopinDriver::setCurrentPosition(const QPointF& point)
{
    if (samePoint(point, m_currentPosition))
        return;
    m_currentPosition = point;
    // No offset request here: the offset depends on the clone and stamp points alone.
    adjustEchopinVisibility();
}

void QXCloneEchopinDriver::setWorkingRegion(const QRectF& region)
{
    m_workingRegion = region;
    adjustEchopinVisibility();
}

void QXCloneEchopinDriver::setForceHideEchopin(bool hide)
{
    if (hide == m_forceHideEchopin)
        return;
    m_forceHideEchopin = hide;
    adjustEchopinVisibility();
}

void QXCloneEchopinDriver::setOptionPressed(bool pressed)
{
    if (pressed == m_optionPressed)
        return;
    m_optionPressed = pressed;
    adjustEchopinVisibility();
}

void QXCloneEchopinDriver::setPopoverShown(bool shown)
{
    if (shown == m_popoverShown)
        return;
    m_popoverShown = shown;
    adjustEchopinVisibility();
}

void QXCloneEchopinDriver::windowMove()
{
    // The view's points are unchanged, but their screen positions moved with the window.
    echopin().setFrozenPosition(m_geometry.convertPointToScreen(m_clonePoint));
    adjustEchopinOffset();
    adjustEchopinVisibility();
}

QPointF QXCloneEchopinDriver::testPoint() const
{
    // In mode 2 this is where the source lies for the current pointer: clone (10, 10), stamp (50,
    // 50) and pointer (60, 55) give (20, 15).
    return m_mode == 1 ? m_clonePoint : m_currentPosition + m_clonePoint - m_stampPoint;
}

void QXCloneEchopinDriver::adjustEchopinVisibility()
{
    // In this order; the first that fails hides the marker.
    const bool shown = m_geometry.isWindowKey() && m_geometry.isViewShown() && !m_optionPressed && !m_popoverShown
        && !m_forceHideEchopin && (m_mode == 1 || m_mode == 2) && m_geometry.isCursorRectsDisabled()
        && m_geometry.hitsView(testPoint()) && m_workingRegion.contains(testPoint());
    echopin().setHidden(!shown);
}

void QXCloneEchopinDriver::adjustEchopinOffset()
{
    // One request per pass: later changes in the same pass ride on the pending one.
    if (m_offsetPending)
        return;
    m_offsetPending = true;
    qxrunloop::performOnNextPass(whileAlive(this, [](auto* self) {
        // Cleared first, so a change made from now on queues a new request. The points are read
        // when this runs, hence the latest ones count; whileAlive drops the call if the driver is
        // gone.
        self->m_offsetPending = false;
        self->adjustEchopinOffsetImpl();
    }));
}

void QXCloneEchopinDriver::adjustEchopinOffsetImpl()
{
    const QPointF clone = m_geometry.convertPointToScreen(m_clonePoint);
    const QPointF stamp = m_geometry.convertPointToScreen(m_stampPoint);
    echopin().setOffset(clone - stamp);
}
