/*
 * Implements the size rules and per-value arithmetic of plain mask buffers. Operations build a new
 * mask and leave both operands unchanged.
 */
#include "QXCore/ImageProcessing/Masks/QXIPMask.h"

#include <algorithm>
#include <cmath>

namespace {

// Truncates a usable side: 100.9 gives 100, while 0.5 and NaN give 0. The upper limit also keeps
// width × height at 2^40 or less, far inside qint64.
qint64 side(double value)
{
    // Canvas sides fit well below this; anything larger or not finite is no size.
    constexpr double kMaxSide = double(1 << 20);
    return std::isfinite(value) && value >= 1.0 && value <= kMaxSide ? qint64(value) : 0;
}

bool sameSize(const QXIPMask& a, const QXIPMask& b)
{
    return a.width() == b.width() && a.height() == b.height();
}

float clamped(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

} // namespace

qint64 QXIPMask::width() const
{
    return side(m_size.width());
}

qint64 QXIPMask::height() const
{
    return side(m_size.height());
}

std::shared_ptr<QXIPMask> QXIPMask::createEmptyMask() const
{
    return std::make_shared<QXIPMask>(m_size, std::vector<float>(size_t(valueCount()), 0.0f));
}

// Overlaps saturate: 0.75 and 0.5 give 1, not 1.25.
std::shared_ptr<QXIPMask> QXIPMask::unionMask(const QXIPMask& other) const
{
    if (!hasCompleteBuffer() || !other.hasCompleteBuffer() || !sameSize(*this, other))
        return nullptr;
    std::vector<float> values(m_buffer->size());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = clamped((*m_buffer)[i] + (*other.m_buffer)[i]);
    return std::make_shared<QXIPMask>(m_size, std::move(values));
}

// Subtracts the other mask from this one: 0.75 and 0.5 give 0.25, while 0.25 and 0.5 stop at 0.
std::shared_ptr<QXIPMask> QXIPMask::intersectMask(const QXIPMask& other) const
{
    if (!other.hasCompleteBuffer())
        return nullptr;
    std::vector<float> values(other.m_buffer->size(), 0.0f);
    if (m_buffer) {
        if (!hasCompleteBuffer() || !sameSize(*this, other))
            return nullptr;
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = clamped((*m_buffer)[i] - (*other.m_buffer)[i]);
    }
    return std::make_shared<QXIPMask>(other.m_size, std::move(values));
}
