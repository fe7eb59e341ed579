#pragma once

#include "Classes/Canvas/ImageView/Layers/QXRestrictedBoundsLayer.h"

// An image layer inside the rotating layer, which sits inside the view layer.
class QXAbstractImageLayer : public QXRestrictedBoundsLayer {
public:
    QXLayer* rotatingLayer() const { return superlayer(); }
    QXLayer* viewLayer() const { return superlayer() ? superlayer()->superlayer() : nullptr; }
    // The view layer's contents scale (the screen's backing scale), 1 while detached.
    double viewContentsScale() const { return viewLayer() ? viewLayer()->contentsScale() : 1.0; }
    // The rotating layer's bounds: the visible area.
    QRectF visibleArea() const { return rotatingLayer() ? rotatingLayer()->bounds() : QRectF(); }
};
