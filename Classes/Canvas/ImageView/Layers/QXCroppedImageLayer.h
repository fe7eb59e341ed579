#pragma once

#include "Classes/Canvas/ImageView/Layers/QXTiledLayer.h"

// What was visible at the last preview request, so that an unchanged view asks for nothing.
struct QXVisibleParameters {
    QRectF overlayerFrame;
    QRectF visibleRegion;
    double scale = 0; // current scale × the view layer's contents scale
    bool operator==(const QXVisibleParameters&) const = default;
};

// The edited, cropped image at the current zoom (its original transform) and pan (its
// position), with the panning limits and the visible-part computations the view asks for.
// R is the rotating layer's bounds (origin (0, 0)), F this layer's frame in it.
class QXCroppedImageLayer : public QXTiledLayer {
public:
    // Margin that fitting leaves on every side and that panning lets an edge come inside.
    static constexpr double kMargin = 40;
    // Below this the fit scale never goes, so a view smaller than its margins never flips
    // the image.
    static constexpr double kMinimumFitScale = 0.001;

    // The visible part of the layer in rotating-layer points, on whole points.
    QRectF overlayerFrame() const;
    // The visible part of the image in original pixels.
    QRectF visibleRegion() const;
    // The pixel size a preview of the visible region needs on screen.
    QSizeF visibleSize() const;
    // Screen pixels per preview pixel, horizontally.
    double visibleSizeScale() const;
    // The zoom: m11 of the original transform.
    double currentScale() const { return oTransform().m11(); }
    // Screen pixels per image pixel at which the whole image fits with 40-point margins.
    double fitToContainerScale() const;
    QPointF anchorPointForVisibleCenter() const;
    QPointF calculatedPosition() const;
    QPointF newPosition(const QPointF& position) const;
    QPointF offsetForFrame(const QRectF& frame) const;
    void updatePosition(const QPointF& position);
    bool canMoveInOffsetDirection(const QSizeF& direction) const;
    bool isImageMoveable() const;
    // A drag delta of the view layer (y-up) expressed in the rotating layer.
    QPointF adjustedDeltaForDeltaPoint(const QPointF& delta) const;
    // An animation other than one on "contents" is running.
    bool isAnimating() const;

    QXVisibleParameters previuosParameters() const { return m_previousParameters; }
    void setPreviuosParameters(const QXVisibleParameters& parameters) { m_previousParameters = parameters; }
    void updatePreviuosParameters();
    void resetPreviuosParameters() { m_previousParameters = {}; }
    bool isParametersNotChange() const;

private:
    QXVisibleParameters m_previousParameters;
};

// Whether `outer` contains `inner`, edges included, forgiving round-off of transformed frames.
bool qxRectContainsRect(const QRectF& outer, const QRectF& inner);
