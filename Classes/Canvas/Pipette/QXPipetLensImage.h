#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QSizeF>

// The geometry and the pasting of a pipette lens image. Rectangles are in the cropped image's
// pixels with the origin at the bottom left, as the image view gives them.
class QXPipetLensImage {
public:
    // Rendered around the sample on each side, so the engine's neighbourhood effects see
    // real pixels at the sample's edge.
    static constexpr int kMargin = 20;

    struct Regions {
        QRectF sample; // the sample size centred at the pointer
        QRectF grown; // the sample with kMargin added on every side
        QRectF rendered; // the grown region clipped to the image; empty off the image
    };

    // `sample` empty (the pointer is off the visible image) gives empty regions.
    static Regions regionsForSample(const QRectF& sample, const QSizeF& imageSize);
    // Where the rendered image's bottom-left pixel lands in the lens (y-up): the rendered
    // region's origin less the sample's, (-kMargin, -kMargin) well inside the image.
    static QPoint drawOffset(const Regions& regions);
    // A transparent image of the sample size with `rendered` pasted pixel for pixel at
    // drawOffset (no interpolation, no antialiasing); 16 bits a channel.
    static QImage compose(const QImage& rendered, const Regions& regions);
    // The colour at (trunc(w / 2), trunc(h / 2)) counted from the top left; invalid for a null image.
    static QColor centreColour(const QImage& image);
};
