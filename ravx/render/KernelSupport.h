#pragma once

#include "ravx/render/PlanarImage.h"

#include <vector>

// Building blocks shared by the effect kernels: plain loops over contiguous floats.
namespace ravx::kernels {

// Luminance weights of the working primaries (linear Rec. 2020).
inline constexpr float kLumR = 0.2627f, kLumG = 0.6780f, kLumB = 0.0593f;

// Whether the processor has AVX2 and FMA: hot kernels then take their eight-wide road
// (chosen at run time; the baseline build stays as it is).
bool hasAvx2Fma();
// For tests and measurements: with `baseline`, every kernel takes the road the build's own
// instruction set gives, as on a processor without AVX2.
void setBaselineRoadsOnly(bool baseline);

// A separable Gaussian: direct taps for small sigmas, three box passes for large ones.
struct BlurPlan {
    float sigma = 0;
    bool box = false;
    std::vector<float> taps; // direct road: taps[0] is the centre, taps[k] the weight at ±k
    int boxRadius[3] = { 0, 0, 0 };
    int margin = 0; // how far the blur reads beyond its output, in pixels
};
BlurPlan gaussianPlan(float sigma);

// Blurs plane `inPlane` of `in` into plane `outPlane` of `out`, over out.rect(); `in`
// must cover out.rect() inflated by plan.margin. `scratch` points at three scratch buffers.
void blur(const BlurPlan& plan, const render::PlanarImage& in, int inPlane, render::PlanarImage& out, int outPlane,
          render::PlanarImage* scratch);

// Mean over a (2r+1)² square: in must cover out.rect() inflated by r. `tmp` is scratch.
void boxMean(const render::PlanarImage& in, int inPlane, render::PlanarImage& out, int outPlane, int radius,
             render::PlanarImage& tmp);
// The same mean of the squares of in's values (each squared as a float).
void boxMeanOfSquares(const render::PlanarImage& in, int inPlane, render::PlanarImage& out, int outPlane, int radius,
                      render::PlanarImage& tmp);

// Luminance plane of the first three planes of `in` over `area`, into plane `plane` of `out`.
void luminance(const render::PlanarImage& in, render::PlanarImage& out, int plane, const _Rect<int>& area);

// Planar rows of red, green and blue become n interleaved pixels.
void interleaveRgb(const float* r, const float* g, const float* b, float* rgb, int n);
// And back: n interleaved pixels become planar rows.
void deinterleaveRgb(const float* rgb, float* r, float* g, float* b, int n);

// The perceptual curve effects work in: a square root, so that it vectorises.
inline float encode(float v) { return v > 0 ? __builtin_sqrtf(v) : 0.0f; }
inline float decode(float e) { return e * e; }

// `out` becomes one plane over in.rect(): the encoded luminance of `in`.
void encodedLuminance(const render::PlanarImage& in, render::PlanarImage& out);

inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// By value, so that GCC turns them into selects and vectorises the loop (std::min and
// std::max answer references, which become conditional loads).
inline float minf(float a, float b) { return b < a ? b : a; }
inline float maxf(float a, float b) { return a < b ? b : a; }

// Four floats as one SSE value, for tables whose entries are read as one load.
using Float4 = float __attribute__((vector_size(16)));
inline Float4 load4(const float* p)
{
    Float4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

// atan2 to about 0.01°, branch-free so that loops calling it vectorise.
inline float atan2Approx(float y, float x)
{
    const float ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
    const float mx = maxf(ax, ay), mn = minf(ax, ay);
    const float a = mn / maxf(mx, 1e-20f);
    const float s = a * a;
    float r = ((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a;
    r = ay > ax ? 1.57079637f - r : r;
    r = x < 0 ? 3.14159274f - r : r;
    return y < 0 ? -r : r;
}

// Carries a change of encoded luminance `from` → `to` onto the colour: the linear channels
// scale by the luminance ratio, and where there was no luminance the new one is added.
inline void transferLuminance(float from, float to, float r, float g, float b, float& outR, float& outG, float& outB)
{
    const float y0 = from * from, y1 = to * to;
    const float q = y1 / maxf(y0, 1e-8f);
    const float ratio = y0 > 1e-8f ? q : 1.0f;
    const float add = y0 > 1e-8f ? 0.0f : y1;
    outR = r * ratio + add;
    outG = g * ratio + add;
    outB = b * ratio + add;
}

} // namespace ravx::kernels
