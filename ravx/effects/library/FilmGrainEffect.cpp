// Film grain: a fine luminance noise, strongest in the mid-tones as on film. The noise
// is a function of the position on the image and of Seed only, so every render, tile
// and preview of the same picture shows the same grain. Grain size is in image pixels;
// when a preview shrinks the grain below a pixel it fades as averaging would fade it.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace ravx {

namespace {

struct Prepared {
    float amplitude; // encoded units
    float cell;      // grain size in image pixels
    uint32_t seed;
};

constexpr float kMaxAmplitude = 0.12f;

inline uint32_t hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// Uniform in [−1, 1].
inline float lattice(int x, int y, uint32_t seed) { return float(hash(uint32_t(x), uint32_t(y), seed) >> 8) * (2.0f / 16777216.0f) - 1.0f; }

inline __attribute__((always_inline)) void grainKernelRows(const void* prepared, const PointRow& row, const KernelContext& context)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    const float scale = context.mapping ? context.mapping->scale : 1.0f;
    const float roiX = context.mapping ? context.mapping->roiX : 0.0f;
    const float roiY = context.mapping ? context.mapping->roiY : 0.0f;
    // Cells of the lattice per output pixel, and the fade of sub-pixel grain.
    const float toCell = 1.0f / (scale * d.cell);
    const float amplitude = d.amplitude * minf(1.0f, scale * d.cell);
    const float cy = (roiY + (float(row.y) + 0.5f) / scale) / d.cell;
    const int iy = int(cy) - (cy < float(int(cy)) ? 1 : 0);
    const float fy = smoothstep(0.0f, 1.0f, cy - float(iy));
    const float x0 = (roiX + (float(row.x) + 0.5f) / scale) / d.cell;
    const uint32_t seed = d.seed;
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    for (int i = 0; i < row.n; ++i) {
        const float cx = x0 + float(i) * toCell;
        const int ix = int(cx) - (cx < float(int(cx)) ? 1 : 0);
        const float fx = smoothstep(0.0f, 1.0f, cx - float(ix));
        const float n00 = lattice(ix, iy, seed), n10 = lattice(ix + 1, iy, seed);
        const float n01 = lattice(ix, iy + 1, seed), n11 = lattice(ix + 1, iy + 1, seed);
        const float top = n00 + (n10 - n00) * fx, bottom = n01 + (n11 - n01) * fx;
        const float n = top + (bottom - top) * fy;
        const float e = encode(kLumR * r[i] + kLumG * g[i] + kLumB * b[i]);
        const float t = clamp01(e);
        const float w = 0.25f + 3.0f * t * (1 - t);
        const float e1 = maxf(0.0f, e + amplitude * w * n);
        transferLuminance(e, e1, r[i], g[i], b[i], r[i], g[i], b[i]);
    }
}

RAVX_POINT_KERNEL_WITH_AVX2(grainKernel, grainKernelRows)

} // namespace

EffectDescriptor declareFilmGrainEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXFilmGrainEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Amount", 0, 100, 0 }, { "Size", 0, 100, 25 }, { "Seed", 0, 9999, 0 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        d->amplitude = parameterValue(p, "Amount") / 100.0f * kMaxAmplitude;
        d->cell = 1.0f + 0.04f * parameterValue(p, "Size", 25);
        d->seed = uint32_t(std::max(0.0f, parameterValue(p, "Seed")));
        return d;
    };
    d.isIdentity = [](const std::vector<EffectParameter>& p) { return parameterValue(p, "Amount") == 0; };
    d.pointKernel = grainKernel;
    return d;
}

} // namespace ravx
