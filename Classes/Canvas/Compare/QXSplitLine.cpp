/*
 * Turns a split factor into a line position and back, both measured against a span of whole points
 * inside the visible image.
 */
#include "Classes/Canvas/Compare/QXSplitLine.h"

#include <algorithm>
#include <cmath>

namespace qxsplitline {

Range rangeForContent(const QRectF& content, double lineWidth)
{
    const double m = std::floor(content.width() * 0.05);
    const double w = std::floor(lineWidth);
    const double location = std::max(0.0, content.x() + m + w);
    // Content 1000 wide at x 0 with a 4 wide line gives location 54 and length 896. Clamping at 0
    // comes before the unsigned cast, which a negative value must not reach.
    const double length = std::max(0.0, content.width() - 2 * m - w);
    return { quint64(location), quint64(length) };
}

namespace {

double usableExtent(const Range& range, double viewWidth)
{
    return double(std::min<quint64>(quint64(std::max(0.0, viewWidth)), range.length));
}

} // namespace

double centreForFactor(double factor, const Range& range, double viewWidth)
{
    return std::floor(factor * usableExtent(range, viewWidth)) + double(range.location);
}

double factorForPosition(double x, const Range& range, double viewWidth, double lineWidth)
{
    const double e = usableExtent(range, viewWidth);
    // No room to move: the division below would be by zero.
    if (e <= 0)
        return kDefaultSplitFactor;
    const double location = double(range.location);
    const double p = std::max(x + lineWidth, location) - lineWidth;
    // With location 54 and extent 896, x 502 gives 448 / 896 = 0.5.
    return (std::min(location + e, p) - location) / e;
}

} // namespace qxsplitline
