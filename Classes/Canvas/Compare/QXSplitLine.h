#pragma once

#include <QRectF>
#include <QtGlobal>

// The geometry of the before/after split line: the span its centre may take (the visible image
// less a 5 % margin each side, less the line's width), its centre for a split factor and the
// factor for a dragged position. Lengths are whole points.
namespace qxsplitline {

struct Range {
    quint64 location = 0;
    quint64 length = 0;
    bool operator==(const Range&) const = default;
};

// `content` is the visible part of the image (the view's bounds when it is empty). A content
// narrower than its margins and the line gives length 0, so the line stays on the image.
Range rangeForContent(const QRectF& content, double lineWidth);
// The line's centre (view x) for `factor` in a view `viewWidth` wide.
double centreForFactor(double factor, const Range& range, double viewWidth);
// The factor for a pointer at view x `x` (the factor is 0 at the range's start, 1 at its end).
double factorForPosition(double x, const Range& range, double viewWidth, double lineWidth);

constexpr double kDefaultSplitFactor = 0.5;

} // namespace qxsplitline
