/*
 * Decides which part of the image has to be rendered for a lens and pastes the result into a
 * picture of exactly the sample's size. The regions from regionsForSample drive both the render
 * and compose, which uses drawOffset to line the two up.
 */
#include "Classes/Canvas/Pipette/QXPipetLensImage.h"

#include <QColorSpace>
#include <QPainter>

#include <cmath>

QXPipetLensImage::Regions QXPipetLensImage::regionsForSample(const QRectF& sample, const QSizeF& imageSize)
{
    Regions regions;
    if (sample.isEmpty() || imageSize.isEmpty())
        return regions;
    regions.sample = sample;
    regions.grown = sample.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    regions.rendered = regions.grown.intersected(QRectF(QPointF(0, 0), imageSize));
    return regions;
}

QPoint QXPipetLensImage::drawOffset(const Regions& regions)
{
    const QPointF offset = regions.rendered.topLeft() - regions.sample.topLeft();
    return { int(std::lround(offset.x())), int(std::lround(offset.y())) };
}

QImage QXPipetLensImage::compose(const QImage& rendered, const Regions& regions)
{
    const QSize size = regions.sample.size().toSize();
    if (rendered.isNull() || size.isEmpty())
        return {};
    QImage lens(size, QImage::Format_RGBA64_Premultiplied);
    lens.fill(Qt::transparent);
    lens.setColorSpace(rendered.colorSpace());
    QPainter painter(&lens);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The offset is y-up; the painter counts rows from the top.
    const QPoint offset = drawOffset(regions);
    // For an 11 by 11 sample at (5, 50) in a 100 by 100 image, the rendered region is 36 by 51 at
    // (0, 30) and the offset (-5, -20). The top row is 11 - (-20 + 51) = -20, so the upper margin
    // falls outside the lens.
    painter.drawImage(QPoint(offset.x(), size.height() - (offset.y() + rendered.height())), rendered);
    painter.end();
    return lens;
}

QColor QXPipetLensImage::centreColour(const QImage& image)
{
    if (image.isNull())
        return {};
    return image.pixelColor(int(image.width() * 0.5), int(image.height() * 0.5));
}
