/*
 * Resizes an image only when there is something to do: a source already at the requested size
 * comes back without resampling.
 */
#include "Frameworks/QXServices/QXImageAdditions.h"

QImage resizeImage(const QImage& image, const QSize& toNewSize)
{
    if (image.isNull() || toNewSize.width() <= 0 || toNewSize.height() <= 0)
        return {};
    if (image.size() == toNewSize)
        return image;
    return image.scaled(toNewSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
