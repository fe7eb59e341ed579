#pragma once

#include "Classes/Canvas/ImageView/Layers/QXTiledLayer.h"

// The whole uncropped image, shown while the crop tool is in force: the crop rectangle's
// centre in the middle of the view, the whole image fitted with 40-point margins, turned
// against the crop rotation so that the crop frame stays upright.
class QXOriginalImageLayer : public QXTiledLayer {
public:
    static constexpr QSizeF minCropSize() { return { 50, 50 }; }

    // View points per image pixel that fit the image with 40-point margins; 0 for empty bounds.
    double fitScale() const;
    // `relativeRect` is the crop rectangle in unit coordinates of the image, `rotation` the
    // crop's turn in radians (the crop overlay's state). Nothing without contents.
    void validatePositioningWithCropLayer(const QRectF& relativeRect, double rotation);
};
