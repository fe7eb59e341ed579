// Structure: local contrast without halos. A self-guided filter on perceptual
// luminance gives an edge-aware base; the detail above it is scaled by Amount.
// The HDR form reaches further and boosts harder, for the tone-mapped look.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace ravx {

namespace {

using render::PlanarImage;

struct Prepared {
    int radius;   // box radius in output pixels
    float eps;    // guided-filter regulariser: larger smooths across stronger edges
    float gain;   // detail multiplier − 1
};

struct Variant {
    float radiusOfLongSide; // reach as a fraction of the canvas's long side
    float strength;
};

PreparedEffect prepareStructure(const std::vector<EffectParameter>& p, const PrepareContext& c, Variant v)
{
    auto d = std::make_shared<Prepared>();
    const float longSide = float(std::max(c.canvasSize.width, c.canvasSize.height));
    d->radius = std::clamp(int(std::lround(longSide * v.radiusOfLongSide * c.scale)), 1, 256);
    const float softness = parameterValue(p, "Softness", 50) / 100.0f;
    d->eps = 1e-4f + softness * softness * 0.02f;
    d->gain = parameterValue(p, "Amount") / 100.0f * v.strength;
    return d;
}

int structureMargin(const void* prepared) { return 2 * static_cast<const Prepared*>(prepared)->radius; }

// One output row: the detail above the edge-aware base scaled, carried onto the colour. In
// functions of their own so that GCC sees plain restrict pointers and vectorises it.
#define RAVX_STRUCTURE_ROW_PARAMETERS                                                                             \
    const float *__restrict e, const float *__restrict ma, const float *__restrict mb, const float *__restrict ir, \
        const float *__restrict ig, const float *__restrict ib, float *__restrict orr, float *__restrict og,        \
        float *__restrict ob, int n, float k

inline __attribute__((always_inline)) void structureRowBody(RAVX_STRUCTURE_ROW_PARAMETERS)
{
    for (int x = 0; x < n; ++x) {
        const float v = e[x];
        const float base = ma[x] * v + mb[x];
        const float s = kernels::maxf(0.0f, base + (1 + k) * (v - base));
        kernels::transferLuminance(v, s, ir[x], ig[x], ib[x], orr[x], og[x], ob[x]);
    }
}

__attribute__((noinline)) void structureRow(RAVX_STRUCTURE_ROW_PARAMETERS)
{
    structureRowBody(e, ma, mb, ir, ig, ib, orr, og, ob, n, k);
}

__attribute__((noinline, target("avx2,fma"))) void structureRowAvx2(RAVX_STRUCTURE_ROW_PARAMETERS)
{
    structureRowBody(e, ma, mb, ir, ig, ib, orr, og, ob, n, k);
}

inline __attribute__((always_inline)) void structureKernelBody(const void* prepared, const PlanarImage& in, PlanarImage& out,
                                                               const KernelContext& context)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    const _Rect<int> o = out.rect();
    const _Rect<int> mid = render::inflate(o, d.radius);
    PlanarImage& guide = context.scratch[0]; // encoded luminance (its square is taken as the means need it)
    PlanarImage& means = context.scratch[1]; // mean I, mean I² → a, b
    PlanarImage& tmp = context.scratch[2];
    PlanarImage& rows = context.scratch[3]; // one row of mean a and mean b
    guide.reset(in.rect(), 1);
    for (int y = in.rect().y; y < in.rect().bottom(); ++y) {
        const float* __restrict r = in.row(0, y);
        const float* __restrict g = in.row(1, y);
        const float* __restrict b = in.row(2, y);
        float* __restrict v = guide.row(0, y);
        for (int x = 0; x < in.rect().width; ++x)
            v[x] = encode(kLumR * r[x] + kLumG * g[x] + kLumB * b[x]);
    }
    means.reset(mid, 2);
    boxMean(guide, 0, means, 0, d.radius, tmp);
    boxMeanOfSquares(guide, 0, means, 1, d.radius, tmp);
    const float eps = d.eps;
    for (int y = mid.y; y < mid.bottom(); ++y) {
        float* __restrict m = means.row(0, y);
        float* __restrict s = means.row(1, y);
        for (int x = 0; x < mid.width; ++x) {
            const float var = maxf(0.0f, s[x] - m[x] * m[x]);
            const float a = var / (var + eps);
            s[x] = m[x] - a * m[x]; // b
            m[x] = a;
        }
    }
    // Mean a and mean b wait in the output's green and blue planes (no plane of their own),
    // each row taken out before the row is written over.
    boxMean(means, 0, out, 1, d.radius, tmp);
    boxMean(means, 1, out, 2, d.radius, tmp);
    rows.reset({ o.x, 0, o.width, 2 }, 1);
    float* ma = rows.row(0, 0);
    float* mb = rows.row(0, 1);
    const auto row = kernels::hasAvx2Fma() ? structureRowAvx2 : structureRow;
    for (int y = o.y; y < o.bottom(); ++y) {
        std::copy(out.row(1, y), out.row(1, y) + o.width, ma);
        std::copy(out.row(2, y), out.row(2, y) + o.width, mb);
        row(guide.at(0, o.x, y), ma, mb, in.at(0, o.x, y), in.at(1, o.x, y), in.at(2, o.x, y), out.row(0, y),
            out.row(1, y), out.row(2, y), o.width, d.gain);
    }
}

RAVX_TILE_KERNEL_WITH_AVX2(structureKernel, structureKernelBody)

EffectDescriptor declareStructure(const char* identifier, Variant v)
{
    EffectDescriptor d;
    d.identifier = identifier;
    d.kind = EffectKind::Neighbourhood;
    d.parameters = { { "Amount", -100, 100, 0 }, { "Softness", 0, 100, 50 } };
    d.prepare = [v](const std::vector<EffectParameter>& p, const PrepareContext& c) { return prepareStructure(p, c, v); };
    d.isIdentity = [](const std::vector<EffectParameter>& p) { return parameterValue(p, "Amount") == 0; };
    d.margin = structureMargin;
    d.tileKernel = structureKernel;
    return d;
}

} // namespace

EffectDescriptor declareStructureEffect() { return declareStructure("RAVXStructureEffect", { 0.01f, 1.5f }); }
EffectDescriptor declareStructureHDREffect() { return declareStructure("RAVXStructureHDREffect", { 0.03f, 2.5f }); }

} // namespace ravx
