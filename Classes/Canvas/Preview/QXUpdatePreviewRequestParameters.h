#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// One render request of the canvas: the region of the cropped image (image pixels), the
// output size handed to the processor as fit size, and per axis the display size asked for
// divided by `size` ((1, 1) unless the output was held to the region's own pixels).
struct QXUpdatePreviewRequestParameters {
    QRectF roi;
    QSizeF size;
    QPointF sizeScale { 1, 1 };
};
