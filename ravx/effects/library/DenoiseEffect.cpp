// Denoise: luminance noise through a self-guided filter on perceptual luminance (edges
// stay, flat areas smooth); colour noise through a guided filter of the chroma with the
// luminance as guide, so chroma is averaged widely in flat areas but keeps to the
// luminance's edges instead of bleeding across them.
#include "ravx/render/KernelSupport.h"
#include "ravx/effects/library/BuiltinEffects.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace ravx {

namespace {

using render::PlanarImage;

struct Prepared {
    int radius;       // guided filter window radius, output pixels
    float eps;        // guided filter regulariser (larger: smoother)
    float detail;     // share of the removed detail given back
    int chromaRadius; // chroma guided filter window radius, output pixels
    float chromaEps;  // its regulariser: below this luminance variance chroma is just averaged
    float colour;     // how much of the filtered chroma replaces the pixel's
};

PreparedEffect prepareDenoise(const std::vector<EffectParameter>& p, const PrepareContext& c)
{
    auto d = std::make_shared<Prepared>();
    const float lum = parameterValue(p, "Luminance") / 100.0f;
    d->radius = std::max(1, int(std::lround(3.0f * c.scale)));
    d->eps = lum * lum * 0.004f + 1e-9f;
    d->detail = parameterValue(p, "Detail", 50) / 100.0f * 0.4f;
    d->colour = parameterValue(p, "Color") / 100.0f;
    // Stronger colour settings reach farther: high-ISO colour noise comes in blotches.
    d->chromaRadius = std::max(1, int(std::lround((2.0f + 6.0f * d->colour) * c.scale)));
    d->chromaEps = 0.001f;
    return d;
}

int denoiseMargin(const void* prepared)
{
    const auto& d = *static_cast<const Prepared*>(prepared);
    return 2 * std::max(d.radius, d.chromaRadius);
}

void denoiseKernel(const void* prepared, const PlanarImage& in, PlanarImage& out, const KernelContext& context)
{
    const auto& d = *static_cast<const Prepared*>(prepared);
    const _Rect<int> o = out.rect();
    const _Rect<int> mid = render::inflate(o, d.radius);
    PlanarImage& I = context.scratch[0];  // planes: I, I², then a, b
    PlanarImage& means = context.scratch[1];
    PlanarImage& ab = context.scratch[2];
    PlanarImage* tmp = context.scratch + 3;
    I.reset(in.rect(), 2);
    kernels::luminance(in, I, 0, in.rect());
    for (int y = in.rect().y; y < in.rect().bottom(); ++y) {
        float* __restrict v = I.row(0, y);
        float* __restrict v2 = I.row(1, y);
        for (int x = 0; x < in.rect().width; ++x) {
            v[x] = kernels::encode(v[x]);
            v2[x] = v[x] * v[x];
        }
    }
    means.reset(mid, 2);
    kernels::boxMean(I, 0, means, 0, d.radius, tmp[0]);
    kernels::boxMean(I, 1, means, 1, d.radius, tmp[0]);
    ab.reset(mid, 2);
    for (int y = mid.y; y < mid.bottom(); ++y) {
        const float* __restrict m = means.row(0, y);
        const float* __restrict m2 = means.row(1, y);
        float* __restrict a = ab.row(0, y);
        float* __restrict b = ab.row(1, y);
        for (int x = 0; x < mid.width; ++x) {
            const float var = kernels::maxf(0.0f, m2[x] - m[x] * m[x]);
            a[x] = var / (var + d.eps);
            b[x] = m[x] * (1.0f - a[x]);
        }
    }
    PlanarImage& meanAB = context.scratch[1]; // mean a, mean b of luminance, then of the chroma
    if (d.colour <= 0) {
        meanAB.reset(o, 2);
        kernels::boxMean(ab, 0, meanAB, 0, d.radius, tmp[0]);
        kernels::boxMean(ab, 1, meanAB, 1, d.radius, tmp[0]);
    }
    // Chroma as differences from luminance in linear light, filtered with the encoded
    // luminance as guide: c' = mean(a) * I + mean(b), a = cov(I, c) / (var(I) + eps).
    const bool colour = d.colour > 0;
    if (colour) {
        const int rc = d.chromaRadius;
        const _Rect<int> midC = render::inflate(o, rc);
        PlanarImage& chroma = context.scratch[5]; // cr, cb, I * cr, I * cb
        chroma.reset(in.rect(), 4);
        for (int y = in.rect().y; y < in.rect().bottom(); ++y) {
            const float* __restrict r = in.row(0, y);
            const float* __restrict g = in.row(1, y);
            const float* __restrict b = in.row(2, y);
            const float* __restrict v = I.row(0, y);
            float* __restrict cr = chroma.row(0, y);
            float* __restrict cb = chroma.row(1, y);
            float* __restrict icr = chroma.row(2, y);
            float* __restrict icb = chroma.row(3, y);
            for (int x = 0; x < in.rect().width; ++x) {
                const float l = kernels::kLumR * r[x] + kernels::kLumG * g[x] + kernels::kLumB * b[x];
                cr[x] = r[x] - l;
                cb[x] = b[x] - l;
                icr[x] = v[x] * cr[x];
                icb[x] = v[x] * cb[x];
            }
        }
        PlanarImage& stats = context.scratch[4]; // mean I, mean I², then per chroma plane mean c, mean Ic
        stats.reset(midC, 6);
        kernels::boxMean(I, 0, stats, 0, rc, tmp[0]);
        kernels::boxMean(I, 1, stats, 1, rc, tmp[0]);
        for (int k = 0; k < 2; ++k) {
            kernels::boxMean(chroma, k, stats, 2 + 2 * k, rc, tmp[0]);
            kernels::boxMean(chroma, 2 + k, stats, 3 + 2 * k, rc, tmp[0]);
        }
        const float eps = d.chromaEps;
        for (int y = midC.y; y < midC.bottom(); ++y) {
            const float* __restrict m = stats.row(0, y);
            const float* __restrict m2 = stats.row(1, y);
            for (int k = 0; k < 2; ++k) {
                float* __restrict mc = stats.row(2 + 2 * k, y); // becomes a
                float* __restrict mic = stats.row(3 + 2 * k, y); // becomes b
                for (int x = 0; x < midC.width; ++x) {
                    const float var = kernels::maxf(0.0f, m2[x] - m[x] * m[x]);
                    const float a = (mic[x] - m[x] * mc[x]) / (var + eps);
                    mic[x] = mc[x] - a * m[x];
                    mc[x] = a;
                }
            }
        }
        meanAB.reset(o, 6);
        kernels::boxMean(ab, 0, meanAB, 0, d.radius, tmp[0]);
        kernels::boxMean(ab, 1, meanAB, 1, d.radius, tmp[0]);
        for (int k = 2; k < 6; ++k)
            kernels::boxMean(stats, k, meanAB, k, rc, tmp[0]);
    }
    for (int y = o.y; y < o.bottom(); ++y) {
        const float* __restrict v = I.at(0, o.x, y);
        const float* __restrict ma = meanAB.row(0, y);
        const float* __restrict mb = meanAB.row(1, y);
        const float* ir = in.at(0, o.x, y);
        const float* ig = in.at(1, o.x, y);
        const float* ib = in.at(2, o.x, y);
        float* orr = out.row(0, y);
        float* og = out.row(1, y);
        float* ob = out.row(2, y);
        for (int x = 0; x < o.width; ++x) {
            float q = ma[x] * v[x] + mb[x];
            q = kernels::maxf(0.0f, q + (v[x] - q) * d.detail);
            const float y0 = v[x] * v[x], y1 = q * q;
            float r = ir[x], g = ig[x], b = ib[x];
            if (colour) {
                const float l = kernels::kLumR * r + kernels::kLumG * g + kernels::kLumB * b;
                const float fr = meanAB.row(2, y)[x] * v[x] + meanAB.row(3, y)[x];
                const float fb = meanAB.row(4, y)[x] * v[x] + meanAB.row(5, y)[x];
                const float cr = (r - l) + (fr - (r - l)) * d.colour;
                const float cb = (b - l) + (fb - (b - l)) * d.colour;
                r = l + cr;
                b = l + cb;
                g = (l - kernels::kLumR * r - kernels::kLumB * b) / kernels::kLumG;
            }
            // New luminance, chroma scaled with it.
            const float l = kernels::kLumR * r + kernels::kLumG * g + kernels::kLumB * b;
            const float qq = y1 / kernels::maxf(l, 1e-8f);
            const float ratio = l > 1e-8f ? qq : 1.0f;
            const float add = y0 > 1e-8f ? 0.0f : y1;
            orr[x] = r * ratio + add;
            og[x] = g * ratio + add;
            ob[x] = b * ratio + add;
        }
    }
}

} // namespace

EffectDescriptor declareDenoiseEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXDenoiseEffect";
    d.kind = EffectKind::Neighbourhood;
    d.parameters = { { "Luminance", 0, 100, 0 }, { "Color", 0, 100, 0 }, { "Detail", 0, 100, 50 } };
    d.prepare = prepareDenoise;
    d.isIdentity = [](const std::vector<EffectParameter>& p) {
        return parameterValue(p, "Luminance") == 0 && parameterValue(p, "Color") == 0;
    };
    d.margin = denoiseMargin;
    d.tileKernel = denoiseKernel;
    return d;
}

} // namespace ravx
