/*
 * Works out which part of a zoomed and panned image shows in the view, how many pixels a preview
 * of it needs, and how far the image may still be moved. Results are computed afresh on each call;
 * the one stored state is the set of visible parameters that isParametersNotChange compares with.
 * Panning goes through updatePosition, which corrects the wished position by offsetForFrame before
 * setting it.
 */
#include "Classes/Canvas/ImageView/Layers/QXCroppedImageLayer.h"

#include <cmath>

static constexpr double kContainsTolerance = 1e-6;

bool qxRectContainsRect(const QRectF& outer, const QRectF& inner)
{
    return inner.left() >= outer.left() - kContainsTolerance && inner.right() <= outer.right() + kContainsTolerance
        && inner.top() >= outer.top() - kContainsTolerance && inner.bottom() <= outer.bottom() + kContainsTolerance;
}

QRectF QXCroppedImageLayer::overlayerFrame() const
{
    const QRectF visible = frame().intersected(visibleArea());
    if (visible.isEmpty())
        return {};
    const double x = std::round(visible.x()), y = std::round(visible.y());
    // With x whole, the width is the visible width rounded up: x = 10.4 and width 99.2 give 10 and
    // ceil(109.2) - 10 = 100.
    return { x, y, std::ceil(x + visible.width()) - x, std::ceil(y + visible.height()) - y };
}

QRectF QXCroppedImageLayer::visibleRegion() const
{
    if (qxRectContainsRect(visibleArea(), frame()) || !viewLayer())
        return oBounds();
    // The view's bounds go to this layer's coordinates and on to original pixels. Clipping comes
    // last, to take back what rounding up pushed past the image.
    const QRectF here = convertRectFromLayer(viewLayer()->bounds(), viewLayer());
    const QRectF original = convertRectToOriginal(here);
    const QRectF ceiled(std::ceil(original.x()), std::ceil(original.y()), std::ceil(original.width()),
                        std::ceil(original.height()));
    return ceiled.intersected(oBounds());
}

QSizeF QXCroppedImageLayer::visibleSize() const
{
    const QSizeF s = overlayerFrame().size() * viewContentsScale();
    const QSizeF v = visibleRegion().size();
    // The preview is held to the pixels the region has: 1600 × 1200 on screen over a region of
    // 1000 × 750 gives 1000 × 750, and visibleSizeScale then returns 1.6.
    if (s.width() > v.width() || s.height() > v.height())
        return { std::round(v.width()), std::round(v.height()) };
    return s;
}

double QXCroppedImageLayer::visibleSizeScale() const
{
    const double width = visibleSize().width();
    return width > 0 ? overlayerFrame().width() * viewContentsScale() / width : 0;
}

double QXCroppedImageLayer::fitToContainerScale() const
{
    const QRectF r = visibleArea();
    const QRectF o = oBounds();
    // A 1080 × 800 view and a 4000 × 3000 image give min(0.25, 0.24), which a contents scale of 2
    // turns into 0.48.
    double fit = std::min((r.width() - 2 * kMargin) / o.width(), (r.height() - 2 * kMargin) / o.height())
        * viewContentsScale();
    // A view narrower than its two margins would give zero or a negative (mirroring) scale.
    if (fit < kMinimumFitScale)
        fit = kMinimumFitScale;
    return fit;
}

QPointF QXCroppedImageLayer::anchorPointForVisibleCenter() const
{
    const QRectF f = frame();
    if (f.width() == 0 || f.height() == 0)
        return {};
    const QRectF r = visibleArea();
    return { (r.x() + r.width() / 2 + (r.x() - f.x())) / f.width(),
             (r.y() + r.height() / 2 + (r.y() - f.y())) / f.height() };
}

// The panning rule on one axis: centre a frame narrower than the view, else let an edge
// come at most 40 points inside it. Comparisons are strict.
static double offsetOnAxis(double rOrigin, double rSize, double gOrigin, double gSize)
{
    const double margin = QXCroppedImageLayer::kMargin;
    if (gSize < rSize)
        return (rSize - gSize) * 0.5 - gOrigin;
    // With the view at 0 to 500 and a frame at 100 to 900, the result is 0 + 40 - 100 = -60, which
    // brings the edge back to 40.
    if (gOrigin - margin > rOrigin)
        return rOrigin + margin - gOrigin;
    if (rOrigin + rSize > gOrigin + gSize + margin)
        return rOrigin + rSize - (gOrigin + gSize) - margin;
    return 0;
}

QPointF QXCroppedImageLayer::offsetForFrame(const QRectF& g) const
{
    const QRectF r = visibleArea();
    return { offsetOnAxis(r.x(), r.width(), g.x(), g.width()), offsetOnAxis(r.y(), r.height(), g.y(), g.height()) };
}

QPointF QXCroppedImageLayer::newPosition(const QPointF& p) const
{
    // Shifting the present frame stands in for moving the layer, so a position can be tried
    // without setting it.
    const QPointF d = p - position();
    return p + offsetForFrame(frame().translated(d));
}

QPointF QXCroppedImageLayer::calculatedPosition() const
{
    return newPosition(position());
}

void QXCroppedImageLayer::updatePosition(const QPointF& p)
{
    setPosition(newPosition(p));
}

bool QXCroppedImageLayer::canMoveInOffsetDirection(const QSizeF& d) const
{
    const QRectF r = visibleArea(), f = frame();
    if (qxRectContainsRect(r, f))
        return false;
    bool vertical = false, horizontal = false;
    // With y running up, top() is the lower edge: the image can go up while that edge is at most
    // 40 points inside the view.
    if (d.height() > 0)
        vertical = f.top() <= r.top() + kMargin;
    else if (d.height() < 0)
        vertical = f.bottom() >= r.bottom() - kMargin;
    if (d.width() > 0)
        horizontal = f.left() <= r.left() + kMargin;
    else if (d.width() < 0)
        horizontal = f.right() >= r.right() - kMargin;
    return vertical || horizontal;
}

bool QXCroppedImageLayer::isImageMoveable() const
{
    for (const QSizeF& d : { QSizeF(1, 0), QSizeF(-1, 0), QSizeF(0, 1), QSizeF(0, -1) }) {
        if (canMoveInOffsetDirection(d))
            return true;
    }
    return false;
}

QPointF QXCroppedImageLayer::adjustedDeltaForDeltaPoint(const QPointF& delta) const
{
    QXLayer* rotating = rotatingLayer();
    QXLayer* view = viewLayer();
    if (!rotating || !view)
        return delta;
    // Two points are mapped and subtracted, so the translation between the layers cancels and only
    // turn and scale remain. y is negated on the way in and again on the way out, which keeps the
    // sign convention of delta.
    const QPointF a = rotating->convertPointFromLayer(QPointF(0, 0), view);
    const QPointF b = rotating->convertPointFromLayer(QPointF(delta.x(), -delta.y()), view);
    return { b.x() - a.x(), a.y() - b.y() };
}

bool QXCroppedImageLayer::isAnimating() const
{
    QStringList keys = animationKeys();
    keys.removeAll(QStringLiteral("contents"));
    return !keys.isEmpty();
}

void QXCroppedImageLayer::updatePreviuosParameters()
{
    m_previousParameters = { overlayerFrame(), visibleRegion(), currentScale() * viewContentsScale() };
}

bool QXCroppedImageLayer::isParametersNotChange() const
{
    // The scale is compared as well, since a small zoom can leave both rounded rectangles as they
    // were.
    return visibleRegion() == m_previousParameters.visibleRegion
        && overlayerFrame() == m_previousParameters.overlayerFrame
        && currentScale() * viewContentsScale() == m_previousParameters.scale;
}
