/*
 * Builds one projective matrix for the canvas from the transform parameters, together with its
 * inverse. fromParameters bounds each value, returns early with the default unit matrices when
 * nothing would change, and otherwise multiplies the steps in double precision, inverts the
 * product and narrows both to float. toShown then applies the forward matrix to a point. Both
 * matrices come from the same product, so a changed step reaches both directions.
 */
#include "ravx/effects/library/PictureTransform.h"

#include "ravx/effects/EffectDescriptor.h"

#include <algorithm>
#include <cmath>

namespace ravx {

namespace {

using Matrix = std::array<double, 9>;

Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix r {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[size_t(3 * i + j)] = a[size_t(3 * i)] * b[size_t(j)] + a[size_t(3 * i + 1)] * b[size_t(3 + j)]
                + a[size_t(3 * i + 2)] * b[size_t(6 + j)];
    return r;
}

Matrix inverted(const Matrix& m)
{
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    const Matrix adj { e * i - f * h, c * h - b * i, b * f - c * e, f * g - d * i, a * i - c * g,
                       c * d - a * f, d * h - e * g, b * g - a * h, a * e - b * d };
    // For the product built below this is ax·ay·scale², at least 0.25, so never zero. Dividing by
    // it makes the inverse's w the reciprocal of the forward w, which keeps the horizon test
    // meaningful.
    const double det = a * adj[0] + b * adj[3] + c * adj[6];
    Matrix r {};
    for (size_t k = 0; k < 9; ++k)
        r[k] = adj[k] / det;
    return r;
}

// The value of `name` within [lo, hi]; the default for a value that is not a number.
double bounded(const std::vector<EffectParameter>& p, const char* name, double lo, double hi, double fallback)
{
    // Infinity also takes the fallback, not the nearer bound.
    const double v = parameterValue(p, name, float(fallback));
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

std::array<float, 9> narrowed(const Matrix& m)
{
    std::array<float, 9> r {};
    for (size_t k = 0; k < 9; ++k)
        r[k] = float(m[k]);
    return r;
}

} // namespace

PictureTransform PictureTransform::fromParameters(const std::vector<EffectParameter>& p, const _Size<int>& canvas)
{
    PictureTransform t;
    const double vertical = bounded(p, "Vertical", -100, 100, 0) / 100.0;
    const double horizontal = bounded(p, "Horizontal", -100, 100, 0) / 100.0;
    const double rotate = bounded(p, "Rotate", -180, 180, 0);
    const double aspect = bounded(p, "Aspect", -100, 100, 0) / 100.0;
    const double scale = bounded(p, "Scale", 50, 200, 100) / 100.0;
    const double offsetX = bounded(p, "OffsetX", -100, 100, 0) / 100.0;
    const double offsetY = bounded(p, "OffsetY", -100, 100, 0) / 100.0;
    // At least half a pixel even for an empty canvas, because the keystone divides by both.
    const double hx = 0.5 * std::max(1, canvas.width), hy = 0.5 * std::max(1, canvas.height);
    const double turn = std::remainder(rotate, 360.0);
    t.m_identity = vertical == 0 && horizontal == 0 && turn == 0 && aspect == 0 && scale == 1 && offsetX == 0
        && offsetY == 0;
    if (t.m_identity)
        return t;

    constexpr double kKeystone = 0.4;
    const Matrix toCentre { 1, 0, -hx, 0, 1, -hy, 0, 0, 1 };
    // With Vertical at 100, a point on the top edge (y = -hy) gets w = 1 - 0.4 = 0.6 and moves
    // outwards by 1 / 0.6, about 1.67 times.
    const Matrix keystone { 1, 0, 0, 0, 1, 0, -kKeystone * horizontal / hx, kKeystone * vertical / hy, 1 };
    // Whole quarter turns are exact, so that a turned grid lands on pixel centres.
    const double radians = turn * M_PI / 180.0;
    double c = std::cos(radians), s = std::sin(radians);
    if (std::fmod(std::fabs(turn), 90.0) == 0) {
        c = std::round(c);
        s = std::round(s);
    }
    const Matrix rotation { c, -s, 0, s, c, 0, 0, 0, 1 };
    const double stretch = std::exp2(0.5 * std::fabs(aspect));
    const double ax = aspect < 0 ? stretch : 1, ay = aspect > 0 ? stretch : 1;
    const Matrix sizing { ax * scale, 0, 0, 0, ay * scale, 0, 0, 0, 1 };
    const Matrix back { 1, 0, hx + offsetX * hx, 0, 1, hy + offsetY * hy, 0, 0, 1 };
    // Points are column vectors, so the rightmost matrix acts first; swapping two factors changes
    // the picture.
    const Matrix forward = multiply(back, multiply(sizing, multiply(rotation, multiply(keystone, toCentre))));
    t.m_forward = narrowed(forward);
    t.m_inverse = narrowed(inverted(forward));
    return t;
}

bool PictureTransform::toShown(const _Point<float>& p, _Point<float>& shown) const
{
    const auto& m = m_forward;
    const float w = m[6] * p.x + m[7] * p.y + m[8];
    // The negated comparison also refuses a w that is NaN; shown is then left untouched.
    if (!(w > 1e-6f))
        return false;
    shown = { (m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w };
    return true;
}

} // namespace ravx
