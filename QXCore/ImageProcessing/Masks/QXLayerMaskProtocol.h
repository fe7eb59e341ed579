#pragma once

#include <QPointF>
#include <QVariantList>
#include <QtGlobal>

// A layer's mask as the mask tools and panels drive it: brush settings, strokes, gradients
// and whole-mask operations. Points are fractions of the canvas (origin at the bottom left),
// the radius a fraction of the shorter side, opacity and softness percentages.
class QXLayerMaskProtocol {
public:
    virtual ~QXLayerMaskProtocol() = default;

    // From the first stroke on.
    virtual bool paintingStarted() const = 0;

    // ---- settings; each setter ends a running stroke first and registers no undo step
    virtual quint64 brushMode() const = 0;
    virtual void setBrushMode(quint64 mode) = 0;
    virtual bool eraseMode() const = 0;
    virtual void setEraseMode(bool erase) = 0;
    virtual double density() const = 0;
    virtual void setDensity(double density) = 0;
    virtual double feather() const = 0;
    virtual void setFeather(double feather) = 0;

    // ---- strokes
    virtual void beginStroke() = 0;
    virtual void beginStrokeUpdatePreview(bool update) = 0;
    virtual void updateAtRelativePoint(const QPointF& point, double relativeBrushRadius, double opacity,
                                       double softness) = 0;
    virtual void endStroke() = 0;
    virtual void cancelStroke() = 0;
    // Ends the stroke and lets go of the brush: editing is over.
    virtual void finishDrawing() = 0;

    // ---- gradients: calls while dragging supersede each other; applyGradient commits
    virtual void generateGradientWithBlend(double blend, const QPointF& point, double rotation, bool applyToPreview,
                                           bool subtract) = 0;
    virtual void generateRadialGradientWithPoint(const QPointF& point, double rotation, double innerRadius,
                                                 double outerRadius, double aspectRatio, bool invert,
                                                 bool applyToPreview) = 0;
    virtual void applyGradient() = 0;

    // ---- whole mask
    virtual void clearMaskWithNextDelete(bool nextDelete) = 0;
    virtual void fillMask() = 0;
    virtual void invertMask() = 0;

    // What was painted since the last saved raster.
    virtual QVariantList brushStack() const = 0;
};
