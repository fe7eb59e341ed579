/*
 * Scales a size down to a pixel cap with its aspect ratio kept, beside a variant that returns its
 * input.
 */
#include "QXImageModel.h"

#include <cmath>

QSizeF QXImageModel::fittingSizeForSize(const QSizeF& size)
{
    return size;
}

QSizeF QXImageModel::fittedSize(const QSizeF& size)
{
    const double width = std::floor(size.width());
    const double height = std::floor(size.height());
    if (width * height <= kMaxFittingPixels || height <= 0)
        return size;
    // 4000 x 2000 has aspect 2, giving 2828 x 1414.
    const double aspect = width / height;
    const double newWidth = std::round(std::sqrt(kMaxFittingPixels * aspect));
    return QSizeF(newWidth, std::round(newWidth / aspect));
}
