#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cmath>

// One render request of the canvas: the region of the cropped image (image pixels), the
// output size handed to the processor as fit size, and per axis the display size asked for
// divided by `size` ((1, 1) unless the output was held to the region's own pixels).
struct QXUpdatePreviewRequestParameters {
    QRectF roi;
    QSizeF size;
    QPointF sizeScale { 1, 1 };

    // Whether an answer for `rect` at `fitSize` still fits this request: each of the six
    // numbers within `tolerance`.
    bool matches(const QRectF& rect, const QSizeF& fitSize, double tolerance = 0.001) const
    {
        const auto near = [tolerance](double a, double b) { return std::abs(a - b) <= tolerance; };
        return near(roi.x(), rect.x()) && near(roi.y(), rect.y()) && near(roi.width(), rect.width())
            && near(roi.height(), rect.height()) && near(size.width(), fitSize.width())
            && near(size.height(), fitSize.height());
    }
};
