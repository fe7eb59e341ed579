// Denoise: luminance noise through a self-guided filter on perceptual luminance (edges
// stay, flat areas smooth), colour noise by averaging the chroma around each pixel.
#include "ravx/effects/KernelSupport.h"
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
    kernels::BlurPlan chroma;
    float colour;     // how much of the averaged chroma replaces the pixel's
};

PreparedEffect prepareDenoise(const std::vector<EffectParameter>& p, const PrepareContext& c)
{
    auto d = std::make_shared<Prepared>();
    const float lum = parameterValue(p, "Luminance") / 100.0f;
    d->radius = std::max(1, int(std::lround(3.0f * c.scale)));
    d->eps = lum * lum * 0.004f + 1e-9f;
    d->detail = parameterValue(p, "Detail", 50) / 100.0f * 0.4f;
    d->colour = parameterValue(p, "Color") / 100.0f;
    d->chroma = kernels::gaussianPlan(std::max(0.3f, 6.0f * c.scale));
    return d;
}

int denoiseMargin(const void* prepared)
{
    const auto& d = *static_cast<const Prepared*>(prepared);
    return std::max(2 * d.radius, d.chroma.margin);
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
    PlanarImage& meanAB = context.scratch[1];
    meanAB.reset(o, 4);
    kernels::boxMean(ab, 0, meanAB, 0, d.radius, tmp[0]);
    kernels::boxMean(ab, 1, meanAB, 1, d.radius, tmp[0]);
    // Chroma as differences from luminance in linear light, averaged when asked.
    const bool colour = d.colour > 0;
    PlanarImage& chroma = context.scratch[2];
    if (colour) {
        chroma.reset(in.rect(), 2);
        for (int y = in.rect().y; y < in.rect().bottom(); ++y) {
            const float* r = in.row(0, y);
            const float* g = in.row(1, y);
            const float* b = in.row(2, y);
            float* cr = chroma.row(0, y);
            float* cb = chroma.row(1, y);
            for (int x = 0; x < in.rect().width; ++x) {
                const float l = kernels::kLumR * r[x] + kernels::kLumG * g[x] + kernels::kLumB * b[x];
                cr[x] = r[x] - l;
                cb[x] = b[x] - l;
            }
        }
        kernels::blur(d.chroma, chroma, 0, meanAB, 2, tmp);
        kernels::blur(d.chroma, chroma, 1, meanAB, 3, tmp);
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
                const float cr = (r - l) + (meanAB.row(2, y)[x] - (r - l)) * d.colour;
                const float cb = (b - l) + (meanAB.row(3, y)[x] - (b - l)) * d.colour;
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
