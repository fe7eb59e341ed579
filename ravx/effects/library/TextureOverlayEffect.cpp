// Texture overlay: an image file laid over the canvas in overlay mode (stretched, or
// covering the canvas with its aspect kept), zoomed about the centre and repeated,
// flipped as asked, mixed in by Amount.
#include "ravx/render/KernelSupport.h"
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/io/ImageReader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace ravx {

namespace {

// Decoded textures by path: decoding a file is far costlier than any render of it.
std::shared_ptr<Image> loadTexture(const std::string& path)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Image>> cache;
    // Held through the decode as well, so threads asking for the same path at once decode it once;
    // requests for other paths wait too.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(path); it != cache.end())
        return it->second;
    auto data = ImageReader::instance()->readImageData(
        path, { 4096, 4096 }, ImageReader::ReadFlagsBase | ImageReader::ReadFlagNewOpenMethod);
    // A failed or empty read becomes null and is cached like an image, so that path is not read
    // again until the cache is emptied.
    std::shared_ptr<Image> image = data && !data->isEmpty() ? Image::create(std::move(data)) : nullptr;
    // At most four entries stay: a fifth path empties the map first. Images still in use elsewhere
    // survive through their shared pointers.
    if (cache.size() >= 4)
        cache.clear();
    cache[path] = image;
    return image;
}

struct Prepared {
    std::shared_ptr<const RGBImageData> texture;
    float amount;
    float zoom;
    bool keepAspect, flipH, flipV;
    float canvasW, canvasH;
};

PreparedEffect prepareTexture(const std::vector<EffectParameter>& p, const PrepareContext& c)
{
    const EffectParameter* t = findParameter(p, "Texture");
    auto image = t ? loadTexture(t->optionalText()) : nullptr;
    // A null result is what the kernel checks for, and it then leaves the row untouched.
    if (!image)
        return nullptr;
    auto d = std::make_shared<Prepared>();
    d->amount = parameterValue(p, "Amount", 50) / 100.0f;
    // The floor keeps zoom above zero, as it is a divisor here and in the kernel.
    d->zoom = std::max(0.1f, parameterValue(p, "Zoom", 100) / 100.0f);
    d->keepAspect = parameterValue(p, "KeepAspectRatio", 1) >= 0.5f;
    d->flipH = parameterValue(p, "FlipH") >= 0.5f;
    d->flipV = parameterValue(p, "FlipV") >= 0.5f;
    d->canvasW = float(std::max(1, c.canvasSize.width));
    d->canvasH = float(std::max(1, c.canvasSize.height));
    // The level whose texels are about one output pixel.
    const float texelsPerPixel = float(image->width()) / (d->canvasW * c.scale * d->zoom);
    // Each level is taken to halve the width. A 4096 texel wide image on a 1000 pixel canvas at
    // scale and zoom 1 goes 4.096, 2.048, 1.024, so level 2 is used.
    int level = 0;
    for (float s = texelsPerPixel; s >= 2.0f && level < 12; s *= 0.5f)
        ++level;
    d->texture = image->pyramidLevel(level);
    return d;
}

// Here b is the image and s the texture. A texture value of 0.5 returns b unchanged, darker ones
// darken and lighter ones lighten: b 0.25 with s 0.8 gives 0.4.
inline float overlay(float b, float s)
{
    b = kernels::clamp01(b);
    s = kernels::clamp01(s);
    return b <= 0.5f ? 2 * b * s : 1 - 2 * (1 - b) * (1 - s);
}

void textureKernel(const void* prepared, const PointRow& row, const KernelContext& context)
{
    if (!prepared)
        return;
    const auto& d = *static_cast<const Prepared*>(prepared);
    // Sizes come from the chosen pyramid level, so the mapping below covers the same area
    // whichever level was picked.
    const RGBImageData& tex = *d.texture;
    const int tw = tex.width(), th = tex.height();
    // Canvas → texture: stretch, or the scale that covers the canvas when the aspect is kept.
    float sx = float(tw) / d.canvasW, sy = float(th) / d.canvasH;
    // The smaller ratio covers the canvas and crops the other axis: a 2000 x 1000 texture on a
    // 1000 x 1000 canvas has ratios 2 and 1, and using 1 shows the middle 1000 texels of its
    // width.
    if (d.keepAspect)
        sx = sy = std::min(sx, sy);
    sx /= d.zoom;
    sy /= d.zoom;
    for (int i = 0; i < row.n; ++i) {
        const _Point<float> p = context.mapping->canvasPoint(float(row.x + i), float(row.y));
        // Measured from the canvas centre to the texture centre, so zoom and flips leave the
        // middle in place.
        float u = (p.x - 0.5f * d.canvasW) * sx + 0.5f * float(tw);
        float v = (p.y - 0.5f * d.canvasH) * sy + 0.5f * float(th);
        if (d.flipH)
            u = float(tw) - u;
        if (d.flipV)
            v = float(th) - v;
        // Repeat beyond the texture's edges.
        u = u - std::floor(u / float(tw)) * float(tw) - 0.5f;
        v = v - std::floor(v / float(th)) * float(th) - 0.5f;
        // After the half-texel shift to texel centres, u can be as low as -0.5. At -0.3 the index
        // clamps to 0 and fx to 0, which holds the edge texel.
        const int x0 = std::clamp(int(std::floor(u)), 0, tw - 1), y0 = std::clamp(int(std::floor(v)), 0, th - 1);
        const int x1 = std::min(x0 + 1, tw - 1), y1 = std::min(y0 + 1, th - 1);
        const float fx = std::clamp(u - float(x0), 0.0f, 1.0f), fy = std::clamp(v - float(y0), 0.0f, 1.0f);
        const auto& a = tex.at(x0, y0);
        const auto& b = tex.at(x1, y0);
        const auto& c = tex.at(x0, y1);
        const auto& e = tex.at(x1, y1);
        auto lerp2 = [&](float pa, float pb, float pc, float pe) {
            return (pa + (pb - pa) * fx) + ((pc + (pe - pc) * fx) - (pa + (pb - pa) * fx)) * fy;
        };
        const float t[3] = { lerp2(a.r, b.r, c.r, e.r), lerp2(a.g, b.g, c.g, e.g), lerp2(a.b, b.b, c.b, e.b) };
        float* ch[3] = { row.r, row.g, row.b };
        // Amount 0 keeps the channel and 1 gives the full overlay result, which lies within 0 to 1
        // even where the channel was brighter.
        for (int k = 0; k < 3; ++k)
            ch[k][i] += (overlay(ch[k][i], t[k]) - ch[k][i]) * d.amount;
    }
}

} // namespace

EffectDescriptor declareTextureOverlayEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXTextureOverlayEffect";
    d.kind = EffectKind::Point;
    d.parameters = {
        { "Texture", 0, 1, 0, true, OptionalDataKind::FilePath },
        { "Amount", 0, 100, 50 },
        { "Zoom", 10, 400, 100 },
        { "KeepAspectRatio", 0, 1, 1 },
        { "FlipH", 0, 1, 0 },
        { "FlipV", 0, 1, 0 },
    };
    d.prepare = prepareTexture;
    d.isIdentity = [](const std::vector<EffectParameter>& p) {
        const EffectParameter* t = findParameter(p, "Texture");
        return !t || t->optionalText().empty() || parameterValue(p, "Amount", 50) == 0;
    };
    d.pointKernel = textureKernel;
    return d;
}

} // namespace ravx
