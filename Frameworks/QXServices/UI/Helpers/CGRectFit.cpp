#include "Frameworks/QXServices/UI/Helpers/CGRectFit.h"

#include <algorithm>
#include <cmath>

QRectF CGRectFit(QSizeF source, QSizeF target)
{
    const double sw = source.width(), sh = source.height();
    const double tw = target.width(), th = target.height();
    if (!(sw > 0) || !(sh > 0) || !(tw > 0) || !(th > 0))
        return QRectF();
    const double s = std::max(tw / sw, th / sh);
    // Kept in this order: (200 * s - 50) / s with s = 1/3 lands just below 50,
    // and the thumbnails of earlier versions were cut with that result.
    double x = std::max(0.0, (sw * 0.5 * s - tw * 0.5) / s);
    double y = std::max(0.0, (sh * 0.5 * s - th * 0.5) / s);
    x = std::min(std::floor(x), sw);
    y = std::min(std::floor(y), sh);
    const double width = std::min(std::floor(tw / s), sw - x);
    const double height = std::min(std::floor(th / s), sh - y);
    return QRectF(x, y, width, height);
}
