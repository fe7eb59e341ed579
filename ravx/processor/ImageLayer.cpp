/*
 * Places a layer's source pixels on the canvas and samples them at the region and output size of
 * the transform settings. placement gives the texture-to-canvas transform, renderWorking splits
 * the output into bands on several threads, and the public calls copy the colour or coverage
 * planes of each band into one image. The source sits in an image pyramid that copies of the layer
 * share. With an owning processor, the layer can also be rendered together with its sublayers.
 */
#include "ravx/processor/ImageLayer.h"

#include "ravx/processor/ImageProcessor.h"

#include "ravx/render/Hasher.h"
#include "ravx/render/ParallelFor.h"
#include "ravx/render/PlanarImage.h"

namespace ravx {

AffineTransform orientationTransform(const _Size<int>& s, int o)
{
    const float W = float(s.width), H = float(s.height);
    AffineTransform t; // x' = m11 x + m21 y + tX, y' = m12 x + m22 y + tY
    // Orientations 5 to 8 swap the axes, so where they need an offset, x takes the source height
    // and y the source width. 1 and numbers outside the range keep the default transform.
    switch (o) {
    case 2: t = { -1, 0, 0, 1, W, 0 }; break;
    case 3: t = { -1, 0, 0, -1, W, H }; break;
    case 4: t = { 1, 0, 0, -1, 0, H }; break;
    case 5: t = { 0, 1, 1, 0, 0, 0 }; break;
    case 6: t = { 0, -1, 1, 0, H, 0 }; break;
    case 7: t = { 0, -1, -1, 0, H, W }; break;
    case 8: t = { 0, 1, -1, 0, 0, W }; break;
    default: break;
    }
    return t;
}

ImageLayer::ImageLayer(std::shared_ptr<const RGBImageData> pixels) : ImageLayer(Image::create(std::move(pixels))) { }

ImageLayer::ImageLayer(std::shared_ptr<Image> image) : m_pyramid(std::make_shared<render::ImagePyramid>(std::move(image)))
{
    // Starts with the whole source at its own size, so a working image can be asked for before any
    // processor has set a region.
    const _Size<int> size = sourceSize();
    m_transformSettings.canvasSize = size;
    m_transformSettings.roi = { 0, 0, float(size.width), float(size.height) };
    m_transformSettings.outputSize = size;
}

std::shared_ptr<BaseLayer> ImageLayer::copy() const
{
    // The implicit copy constructor shares the pyramid, so no pixels are duplicated, and carries
    // the owner handle over until a processor's relink sets another.
    return std::make_shared<ImageLayer>(*this);
}

_Size<int> ImageLayer::sourceSize() const
{
    return m_pyramid->image() ? m_pyramid->image()->size() : _Size<int> {};
}

render::Placement ImageLayer::placement(const _Size<int>& canvas) const
{
    render::Placement p;
    p.textureSize = sourceSize();
    // In this mode the transform already leads to canvas pixels, so the canvas argument plays no
    // part.
    if (m_transformSettings.transformMode == 1) {
        p.textureToCanvas = m_transformSettings.transform;
        return p;
    }
    // Stretched onto the canvas as stored; the orientation is applied where the render is shown.
    p.textureToCanvas.m11 = p.textureSize.width > 0 ? float(canvas.width) / float(p.textureSize.width) : 1.0f;
    // Each axis is scaled on its own, so proportions are not kept: a 4000 by 3000 texture on a
    // 2000 by 1000 canvas gets 0.5 across and about 0.33 down.
    p.textureToCanvas.m22 = p.textureSize.height > 0 ? float(canvas.height) / float(p.textureSize.height) : 1.0f;
    return p;
}

namespace {

// The output pixels `rect` in bands on the engine's threads.
template <typename Fill>
void renderWorking(const ImageTransformSettings& s, const _Rect<int>& rect, int planes, Fill&& fill)
{
    const auto mapping = render::makeMapping(s.roi, s.outputSize, s.canvasSize, s.crop);
    const int h = rect.height;
    const int bands = std::min(h, 32);
    render::parallelFor(bands, [&](int band) {
        // One band ends where the next begins, so each row belongs to exactly one band and the
        // callbacks can write their rows of a shared output without a lock. With 100 rows in 32
        // bands, the first takes rows 0 to 2 and the last 96 to 99.
        const int y0 = h * band / bands, y1 = h * (band + 1) / bands;
        if (y1 <= y0)
            return;
        render::PlanarImage tile({ rect.x, rect.y + y0, rect.width, y1 - y0 }, planes);
        fill(mapping, tile);
    });
}

template <typename Fill> void renderWorking(const ImageTransformSettings& s, int planes, Fill&& fill)
{
    renderWorking(s, { 0, 0, s.outputSize.width, s.outputSize.height }, planes, std::forward<Fill>(fill));
}

} // namespace

std::shared_ptr<RGBImageData> ImageLayer::getWorkingImage() const
{
    return getWorkingImage({ 0, 0, m_transformSettings.outputSize.width, m_transformSettings.outputSize.height });
}

std::shared_ptr<RGBImageData> ImageLayer::getWorkingImage(const _Rect<int>& rect) const
{
    const auto& s = m_transformSettings;
    const _Rect<int> whole { 0, 0, s.outputSize.width, s.outputSize.height };
    // A rectangle that reaches beyond the output is refused rather than clipped, so the image
    // returned has exactly the size asked for.
    if (s.outputSize.isEmpty() || !m_pyramid->source() || rect.isEmpty() || render::intersect(rect, whole) != rect)
        return nullptr;
    auto out = std::make_shared<RGBImageData>(rect.size(), Unfilled, m_pyramid->source()->colorProfile());
    const render::Placement place = placement(s.canvasSize);
    renderWorking(s, rect, 3, [&](const render::DomainMapping& mapping, render::PlanarImage& tile) {
        render::sampleImage(*m_pyramid, place, mapping, tile, tile.rect());
        for (int y = tile.rect().y; y < tile.rect().bottom(); ++y) {
            // Tiles are placed in output pixels while `out` starts at the rectangle's corner,
            // hence the shift by rect.y; rect.x is already the tile's left edge.
            PixelRGB<float>* row = out->row(y - rect.y);
            for (int x = 0; x < tile.rect().width; ++x)
                row[x] = { *tile.at(0, tile.rect().x + x, y), *tile.at(1, tile.rect().x + x, y), *tile.at(2, tile.rect().x + x, y) };
        }
    });
    return out;
}

std::shared_ptr<RGBImageData> ImageLayer::getWorkingImageWithRawDevelop() const
{
    // The plain working image is the fallback both when the owner handle no longer locks and when
    // the processor cannot render the layer, for instance because its list does not hold it.
    if (const auto owner = m_owner.lock())
        if (auto image = (*owner)->renderLayerWithSublayers(*this))
            return image;
    return getWorkingImage();
}

std::shared_ptr<MaskImage> ImageLayer::processWorkingMask() const
{
    const auto& s = m_transformSettings;
    if (s.outputSize.isEmpty() || !m_pyramid->source())
        return nullptr;
    auto out = std::make_shared<MaskImage>(s.outputSize);
    const render::Placement place = placement(s.canvasSize);
    // The fourth plane is the coverage wanted here; the three colour planes are sampled along with
    // it and dropped.
    renderWorking(s, 4, [&](const render::DomainMapping& mapping, render::PlanarImage& tile) {
        render::sampleImage(*m_pyramid, place, mapping, tile, tile.rect());
        for (int y = tile.rect().y; y < tile.rect().bottom(); ++y)
            std::copy(tile.row(3, y), tile.row(3, y) + tile.rect().width, out->row(y));
    });
    return out;
}

bool ImageLayer::sourceReadFailed() const
{
    return getSourceImage() && getSourceImage()->source()->readFailed();
}

uint64_t ImageLayer::stateHashWithoutMask() const
{
    render::Hasher h;
    // The pixels' identity, not their buffer: asking a streamed source for its buffer would decode it whole.
    const auto& image = m_pyramid->image();
    // Mixing in the identity makes two layers with equal settings but different pictures hash
    // differently.
    h.add(BaseLayer::stateHashWithoutMask()).add(image ? image->source()->pixelsIdentity() : nullptr);
    return h.value();
}

} // namespace ravx
