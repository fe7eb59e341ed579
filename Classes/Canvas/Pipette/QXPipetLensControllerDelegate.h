#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>

#include <functional>

// What the pipette's magnifier asks of the canvas: the pixels under a point on the screen at
// one image pixel per lens pixel, and the colour of their centre. A null image and an invalid
// colour mean there is nothing to show.
class QXPipetLensControllerDelegate {
public:
    using LensResultCallback = std::function<void(const QImage& image, const QColor& colour)>;

    virtual ~QXPipetLensControllerDelegate() = default;
    // Main thread; the answer comes later on the main thread, or at once when there is nothing.
    virtual void getLensImageForPoint(
        const QPointF& screenPoint, const QSize& sampleSize, LensResultCallback resultCallback)
        = 0;
};
