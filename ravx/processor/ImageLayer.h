#pragma once

#include "ravx/core/Geometry.h"
#include "ravx/processor/BaseLayer.h"
#include "ravx/render/ImagePyramid.h"
#include "ravx/render/Sampler.h"

#include <memory>

namespace ravx {

class ImageProcessor;

// A layer that carries pixels of its own (the photograph, or a texture), placed on the
// canvas by its transform settings: stretched to the canvas (transform mode 0, turned by
// the processor's orientation) or through its affine transform (mode 1).
class ImageLayer : public BaseLayer {
public:
    explicit ImageLayer(std::shared_ptr<Image> image);
    // A layer over pixels that are all there.
    explicit ImageLayer(std::shared_ptr<const RGBImageData> pixels);

    LayerKind kind() const override { return LayerKindImage; }
    std::shared_ptr<BaseLayer> copy() const override;

    const std::shared_ptr<Image>& getSourceImage() const { return m_pyramid->image(); }
    std::shared_ptr<const RGBImageData> sourcePixels() const { return m_pyramid->source(); }
    _Size<int> sourceSize() const;
    render::ImagePyramid& pyramid() const { return *m_pyramid; }
    int getLoadState() const { return getSourceImage() ? int(getSourceImage()->getLoadState()) : 0; }
    bool hasSky() const override { return getSourceImage() && getSourceImage()->hasSky(); }
    // Whether the layer's file failed to give pixels a render read from it (see ImageSource::readFailed).
    bool sourceReadFailed() const;

    // Texture → canvas for a canvas of `canvasSize` (mode 0: stretched, as stored; mode 1: the
    // transform).
    render::Placement placement(const _Size<int>& canvasSize) const;
    // The layer's own pixels at the region and output size of its transform settings.
    std::shared_ptr<RGBImageData> getWorkingImage() const;
    // Only its output pixels `rect` (inside the output); null outside.
    std::shared_ptr<RGBImageData> getWorkingImage(const _Rect<int>& rect) const;
    // The same with the layer's sublayers (its develop and lens filters) applied; without
    // a processor list to find them in, the plain working image.
    std::shared_ptr<RGBImageData> getWorkingImageWithRawDevelop() const;
    std::shared_ptr<RGBImageData> getWorkingImageWithLensCorrection() const { return getWorkingImageWithRawDevelop(); }
    std::shared_ptr<RGBImageData> getWorkingImageForCompare() const { return getWorkingImage(); }
    // Set by the processor whose list holds the layer.
    void setOwner(std::weak_ptr<ImageProcessor* const> owner) { m_owner = std::move(owner); }
    // Where the layer has pixels (1) and where not (0), at the same region and size.
    std::shared_ptr<MaskImage> processWorkingMask() const;

    uint64_t stateHashWithoutMask() const override;

private:
    std::shared_ptr<render::ImagePyramid> m_pyramid;
    std::weak_ptr<ImageProcessor* const> m_owner;
};

// EXIF orientation: the oriented position of texture point (x, y).
AffineTransform orientationTransform(const _Size<int>& size, int orientation);

} // namespace ravx
