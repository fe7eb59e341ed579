#include "Classes/Canvas/Preview/QXRegionShift.h"

#include <QColorSpace>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Output pixels per image pixel, as the engine derives it from a request: the fit size in
// whole pixels over the region, the tighter axis.
double engineScale(const QXUpdatePreviewRequestParameters& p)
{
    return std::min(std::floor(p.size.width()) / p.roi.width(), std::floor(p.size.height()) / p.roi.height());
}

bool near(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

// A move in output pixels, when it is a whole number of them. A sample's place may be off by
// a thousandth of a pixel; the engine's own region arithmetic is no closer.
std::optional<int> wholePixels(double move)
{
    const double whole = std::round(move);
    if (!near(move, whole, 1e-3))
        return std::nullopt;
    return int(whole);
}

} // namespace

std::optional<QXRegionShift> QXRegionShift::between(const QXUpdatePreviewRequestParameters& from, QSize picture,
    const QXUpdatePreviewRequestParameters& to)
{
    if (picture.isEmpty() || from.roi.isEmpty() || to.roi.isEmpty() || !near(from.size.width(), to.size.width(), 1e-3)
        || !near(from.size.height(), to.size.height(), 1e-3) || !near(from.roi.width(), to.roi.width(), 1e-3)
        || !near(from.roi.height(), to.roi.height(), 1e-3) || from.sizeScale != to.sizeScale)
        return std::nullopt;
    const double scale = engineScale(to);
    if (!(scale > 0))
        return std::nullopt;
    // Region origins are bottom left and pictures run top down: a region moved up shows rows
    // above the last picture's first.
    const auto dx = wholePixels((to.roi.x() - from.roi.x()) * scale);
    const auto dy = wholePixels((from.roi.bottom() - to.roi.bottom()) * scale);
    const int w = picture.width(), h = picture.height();
    if (!dx || !dy || (*dx == 0 && *dy == 0) || std::abs(*dx) >= w || std::abs(*dy) >= h)
        return std::nullopt;
    QXRegionShift shift;
    shift.offset = QPoint(*dx, *dy);
    // The rows and columns of the new picture the last one covers.
    const int top = std::max(0, -*dy), bottom = std::min(h, h - *dy);
    const int left = std::max(0, -*dx), right = std::min(w, w - *dx);
    if (top > 0)
        shift.strips.append(QRect(0, 0, w, top));
    if (bottom < h)
        shift.strips.append(QRect(0, bottom, w, h - bottom));
    if (left > 0)
        shift.strips.append(QRect(0, top, left, bottom - top));
    if (right < w)
        shift.strips.append(QRect(right, top, w - right, bottom - top));
    return shift;
}

QImage QXRegionShift::join(const QImage& last, const QList<QImage>& stripPictures, QImage spare) const
{
    if (last.isNull() || stripPictures.size() != strips.size())
        return {};
    for (qsizetype i = 0; i < strips.size(); ++i)
        if (stripPictures[i].format() != last.format() || stripPictures[i].size() != strips[i].size())
            return {};
    const int w = last.width(), h = last.height();
    const int bytes = last.depth() / 8;
    const bool reusable = spare.isDetached() && spare.size() == last.size() && spare.format() == last.format()
        && spare.bytesPerLine() == last.bytesPerLine();
    QImage joined = reusable ? std::move(spare) : QImage(last.size(), last.format());
    joined.setColorSpace(last.colorSpace());
    const int top = std::max(0, -offset.y()), bottom = std::min(h, h - offset.y());
    const int left = std::max(0, -offset.x()), right = std::min(w, w - offset.x());
    for (int y = top; y < bottom; ++y)
        std::memcpy(joined.scanLine(y) + left * bytes, last.constScanLine(y + offset.y()) + (left + offset.x()) * bytes,
            size_t(right - left) * size_t(bytes));
    for (qsizetype i = 0; i < strips.size(); ++i) {
        const QRect& strip = strips[i];
        for (int y = 0; y < strip.height(); ++y)
            std::memcpy(joined.scanLine(strip.y() + y) + strip.x() * bytes, stripPictures[i].constScanLine(y),
                size_t(strip.width()) * size_t(bytes));
    }
    return joined;
}
