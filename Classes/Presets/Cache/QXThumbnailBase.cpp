/*
 * The state only moves forward, under one mutex, and the first result to arrive, a composite or
 * null, stays for good and wakes every waiting renderer.
 */
#include "Classes/Presets/Cache/QXThumbnailBase.h"

#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <algorithm>

bool QXThumbnailBase::prepare(QXRavxProcessor& processor, const QXIPProcessParams& params)
{
    std::unique_lock lock(m_mutex);
    // A processor that came before returns at once: a maker that waited here would be waiting for
    // its own made().
    if (std::find(m_holders.begin(), m_holders.end(), &processor) != m_holders.end())
        return false;
    m_holders.push_back(&processor);
    if (m_state == State::Unclaimed) {
        m_state = State::Making;
        return true;
    }
    // A render of a few milliseconds on another renderer.
    m_ready.wait(lock, [this] { return m_state == State::Ready; });
    const auto composite = m_composite;
    // Released first, so that several waiters can hand the base to their processors side by side.
    lock.unlock();
    if (composite)
        processor.keepCompositeBelowActiveLayer(params, composite);
    return false;
}

void QXThumbnailBase::made(QXRavxProcessor* maker, const QXIPProcessParams& params)
{
    publish(maker ? maker->keptCompositeBelowActiveLayer(params) : nullptr);
}

void QXThumbnailBase::abandon()
{
    std::lock_guard lock(m_mutex);
    if (m_state == State::Ready)
        return;
    m_state = State::Ready;
    m_ready.notify_all();
}

void QXThumbnailBase::publish(std::shared_ptr<const ravx::render::PlanarImage> composite)
{
    std::lock_guard lock(m_mutex);
    // A result that comes after abandon() is dropped, so the base never changes once renderers
    // hold it.
    if (m_state == State::Ready)
        return;
    m_composite = std::move(composite);
    m_state = State::Ready;
    m_ready.notify_all();
}

std::shared_ptr<const ravx::render::PlanarImage> QXThumbnailBase::composite() const
{
    std::lock_guard lock(m_mutex);
    return m_composite;
}
