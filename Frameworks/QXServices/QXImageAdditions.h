#pragma once

#include <QImage>
#include <QSize>

// The image scaled smoothly to exactly `newSize` (proportions are the
// caller's business); a null image for a null source or an empty size.
QImage resizeImage(const QImage& image, const QSize& toNewSize);
