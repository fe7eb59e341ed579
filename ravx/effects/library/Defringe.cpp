/*
 * Drains colour from purple or green pixels that lie near a sharp change in luminance. A first
 * pass stores the sliding maximum and minimum of encoded luminance along each row in scratch; a
 * second combines those rows vertically, giving the range over a square window. That range and the
 * pixel's own tint together decide how far it moves towards grey.
 */
#include "ravx/effects/library/Defringe.h"

#include "ravx/render/KernelSupport.h"

#include <algorithm>
#include <cmath>

namespace ravx {

using render::PlanarImage;
using namespace kernels;

// Scale 0.5 gives 1.5, rounded to 2; scale 0.1 rounds to 0 but is raised to 1, so neighbours are
// still compared.
int Defringe::radiusFor(float scale)
{
    // Fringes are two to four pixels wide in the full-size picture.
    return std::clamp(int(std::lround(3.0f * scale)), 1, 3);
}

void Defringe::apply(const PlanarImage& in, PlanarImage& out, int radius, PlanarImage* scratch)
{
    const _Rect<int> a = in.rect();
    PlanarImage& lum = scratch[0];
    PlanarImage& rows = scratch[1];
    encodedLuminance(in, lum);
    // Largest and smallest encoded luminance along each row's window.
    rows.reset(a, 2);
    for (int y = a.y; y < a.bottom(); ++y) {
        const float* l = lum.row(0, y);
        float* hi = rows.row(0, y);
        float* lo = rows.row(1, y);
        for (int x = 0; x < a.width; ++x) {
            // Cut short at the borders: x = 0 with radius 2 covers columns 0 to 2.
            const int x0 = std::max(0, x - radius), x1 = std::min(a.width - 1, x + radius);
            float mx = l[x0], mn = l[x0];
            for (int k = x0 + 1; k <= x1; ++k) {
                mx = maxf(mx, l[k]);
                mn = minf(mn, l[k]);
            }
            hi[x] = mx;
            lo[x] = mn;
        }
    }
    out.reset(a, 3);
    for (int y = a.y; y < a.bottom(); ++y) {
        const int y0 = std::max(a.y, y - radius), y1 = std::min(a.bottom() - 1, y + radius);
        const float* r = in.row(0, y);
        const float* g = in.row(1, y);
        const float* b = in.row(2, y);
        float* orr = out.row(0, y);
        float* og = out.row(1, y);
        float* ob = out.row(2, y);
        for (int x = 0; x < a.width; ++x) {
            float mx = rows.row(0, y0)[x], mn = rows.row(1, y0)[x];
            for (int k = y0 + 1; k <= y1; ++k) {
                mx = maxf(mx, rows.row(0, k)[x]);
                mn = minf(mn, rows.row(1, k)[x]);
            }
            // 0 on soft gradients, 1 at an edge from about 10 % to 50 % grey.
            const float edge = clamp01((mx - mn - 0.12f) / 0.2f);
            // The floor avoids dividing by zero on black pixels.
            const float top = maxf(maxf(r[x], g[x]), maxf(b[x], 1e-6f));
            // A lead of a quarter of the brightest channel already counts fully: (0.5, 0.3, 0.6)
            // gives 4 · 0.2 / 0.6, clamped to 1.
            const float purple = clamp01(4.0f * (minf(r[x], b[x]) - g[x]) / top);
            const float green = clamp01(4.0f * (g[x] - maxf(r[x], b[x])) / top);
            const float keep = 1.0f - edge * maxf(purple, green);
            const float l = kLumR * r[x] + kLumG * g[x] + kLumB * b[x];
            // With keep at 1 the pixel is unchanged; at 0 all three channels equal l.
            orr[x] = l + (r[x] - l) * keep;
            og[x] = l + (g[x] - l) * keep;
            ob[x] = l + (b[x] - l) * keep;
        }
    }
}

} // namespace ravx
