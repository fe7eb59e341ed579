/*
 * Computes a tone curve's lookup table from its knots and midtone power, and converts the curve to
 * and from a keyed map. tableWithNumberOfElements() turns the power into an exponent g;
 * CreatePreparedSplineCurve() then warps, sorts and scales the knots, has CreateSplineCurve()
 * sample a natural spline through them, and reads the samples back through the same warp. Too few
 * usable knots give an empty optional at each stage, so callers must test the result.
 */
#include "Classes/Panels/Special/Curves/QXToneCurve.h"

#include <QVariantList>

#include <algorithm>
#include <cmath>

namespace {
// std::clamp would let a NaN through, and a NaN x would break the ordering that the sort of the
// knots relies on.
double clampUnit(double v)
{
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

// Truncation to an unsigned integer of a value made finite and non-negative first: a
// negative or NaN double converted straight to unsigned is undefined.
quint64 hashPart(double v)
{
    const double scaled = 100000.0 * v;
    if (!std::isfinite(scaled) || scaled <= 0)
        return 0;
    // The cap lies just under the largest qint64, so the conversion stays defined.
    return scaled >= 9.2e18 ? quint64(qint64(9.2e18)) : quint64(qint64(scaled));
}
} // namespace

double QXToneCurvePowerFunction(double p)
{
    const double d = p - 0.5;
    const double k = d > 0 ? 1.5 : 5.0;
    return 1.0 - d * k;
}

// Solves the spline's tridiagonal system, a below, b on and c above the diagonal. The end rows
// keep b = 1 and r = 0, which makes the end derivatives zero. The x values must strictly increase,
// since their differences are divisors. For (0,0), (1,1), (2,0) the middle row gives −2 / (2/3) =
// −3.
std::optional<std::vector<double>> SecondDerivative(const std::vector<QPointF>& points)
{
    const size_t n = points.size();
    if (n < 2)
        return std::nullopt;
    std::vector<double> a(n, 0), b(n, 1), c(n, 0), r(n, 0);
    for (size_t i = 1; i + 1 < n; ++i) {
        const double dm = points[i].x() - points[i - 1].x();
        const double dp = points[i + 1].x() - points[i].x();
        a[i] = dm / 6;
        b[i] = (points[i + 1].x() - points[i - 1].x()) / 3;
        c[i] = dp / 6;
        r[i] = (points[i + 1].y() - points[i].y()) / dp - (points[i].y() - points[i - 1].y()) / dm;
    }
    for (size_t i = 1; i < n; ++i) {
        const double k = a[i] / b[i - 1];
        b[i] -= k * c[i - 1];
        a[i] = 0;
        r[i] -= k * r[i - 1];
    }
    for (size_t i = n - 1; i-- > 0;) {
        const double k = c[i] / b[i + 1];
        b[i] -= k * a[i + 1];
        c[i] = 0;
        r[i] -= k * r[i + 1];
    }
    std::vector<double> y2(n);
    for (size_t i = 0; i < n; ++i)
        y2[i] = r[i] / b[i];
    return y2;
}

std::optional<std::vector<double>> CreateSplineCurve(const std::vector<QPointF>& points, qint64 n)
{
    const auto y2 = SecondDerivative(points);
    if (!y2)
        return std::nullopt;
    const double N = double(n);
    std::vector<double> out(size_t(n) + 2, 0.0);
    // One pass over the segments: at the table sizes drawn (796) splitting them over threads
    // costs more than it saves.
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const double x0 = points[k].x(), x1 = points[k + 1].x();
        const double dx = x1 - x0;
        // Each segment stops before the truncated x of its right knot, where the next one starts,
        // so no entry is left out or written twice between the end knots.
        const qint64 from = std::max<qint64>(0, qint64(std::trunc(x0)));
        const qint64 to = std::min<qint64>(n + 1, qint64(std::trunc(x1)));
        for (qint64 i = from; i < to; ++i) {
            const double t = (double(i) - x0) / dx;
            const double h = 1 - t;
            double v = (dx * dx / 6) * ((t * t * t - t) * (*y2)[k + 1] + (h * h * h - h) * (*y2)[k])
                + points[k].y() * h + points[k + 1].y() * t;
            v = std::isnan(v) ? N : std::clamp(v, 0.0, N);
            out[size_t(i)] = v / N;
        }
    }
    // Outside the knots the curve is flat: entries before the first knot take its y, and those
    // from the last knot on, the two spare ones included, take the last y.
    const qint64 first = std::clamp<qint64>(qint64(std::trunc(points.front().x())), 0, n + 2);
    for (qint64 i = 0; i < first; ++i)
        out[size_t(i)] = points.front().y() / N;
    const qint64 last = std::clamp<qint64>(qint64(std::trunc(points.back().x())), 0, n + 2);
    for (qint64 i = last; i <= n + 1; ++i)
        out[size_t(i)] = points.back().y() / N;
    return out;
}

std::optional<std::vector<double>> CreatePreparedSplineCurve(const QList<QPointF>& points, qint64 n, double g)
{
    if (points.isEmpty() || n < 1)
        return std::nullopt;
    std::vector<QPointF> warped;
    warped.reserve(size_t(points.size()));
    // Clamping can merge knots: x 1 and x 1.2 both become 1, which the step below reduces to one.
    for (const QPointF& p : points)
        warped.emplace_back(std::pow(clampUnit(p.x()), 1.0 / g), clampUnit(p.y()));
    std::stable_sort(warped.begin(), warped.end(), [](const QPointF& l, const QPointF& r) { return l.x() < r.x(); });
    // Knots of equal warped x would divide by zero in the spline: the later one stands.
    std::vector<QPointF> distinct;
    for (const QPointF& p : warped) {
        if (!distinct.empty() && distinct.back().x() == p.x())
            distinct.back() = p;
        else
            distinct.push_back(p);
    }
    if (distinct.size() < 2)
        return std::nullopt;
    const double N = double(n);
    for (QPointF& p : distinct)
        p = QPointF(p.x() * N, p.y() * N);
    const auto spline = CreateSplineCurve(distinct, n);
    if (!spline)
        return std::nullopt;
    std::vector<double> table(size_t(n) + 1);
    const float exponent = float(1.0 / g);
    for (qint64 i = 0; i <= n; ++i) {
        // Evenly spaced inputs go through the same warp as the knots, so the curve still passes by
        // them. With n = 796 and g = 0.25, input 398 reads entry 50, as 0.5^4 × 796 = 49.75, just
        // where a knot at x 0.5 was placed.
        const float e = std::pow(float(double(i) / N), exponent);
        const qint64 index = std::clamp<qint64>(qint64(std::lround(e * float(n))), 0, n + 1);
        table[size_t(i)] = (*spline)[size_t(index)];
    }
    return table;
}

QXToneCurve QXToneCurve::curveWithPoints(const QList<QPointF>& points, double power)
{
    QXToneCurve curve;
    curve.m_controlPoints = points;
    curve.m_power = power;
    return curve;
}

bool QXToneCurve::isIdentical() const
{
    return !m_isEdited && m_controlPoints.size() == 2 && m_controlPoints[0] == QPointF(0, 0)
        && m_controlPoints[1] == QPointF(1, 1);
}

std::optional<QXToneCurveTable> QXToneCurve::tableWithNumberOfElements(qint64 n) const
{
    auto elements = CreatePreparedSplineCurve(m_controlPoints, n, QXToneCurvePowerFunction(m_power));
    if (!elements)
        return std::nullopt;
    return QXToneCurveTable(std::move(*elements), n);
}

// XOR ignores order and cancels equal parts, so the default curve hashes to its power alone,
// 50000. Different curves can share a hash; operator== decides.
quint64 QXToneCurve::hash() const
{
    quint64 h = 0;
    for (const QPointF& p : m_controlPoints)
        h ^= hashPart(p.x()) ^ hashPart(p.y());
    return h ^ hashPart(m_power);
}

QVariantMap QXToneCurve::encode() const
{
    QVariantList points;
    for (const QPointF& p : m_controlPoints)
        points << QVariant(QVariantList { p.x(), p.y() });
    return { { kIsEditedKey, m_isEdited }, { kControlPointsKey, points }, { kPowerKey, m_power } };
}

// Entries that aren't pairs are skipped, and a missing power reads as the neutral 0.5. The edited
// flag is set last because curveWithPoints() starts with it off.
QXToneCurve QXToneCurve::decode(const QVariantMap& coded)
{
    QList<QPointF> points;
    for (const QVariant& entry : coded.value(kControlPointsKey).toList()) {
        const QVariantList xy = entry.toList();
        if (xy.size() == 2)
            points << QPointF(xy[0].toDouble(), xy[1].toDouble());
    }
    QXToneCurve curve = curveWithPoints(points, coded.value(kPowerKey, 0.5).toDouble());
    curve.m_isEdited = coded.value(kIsEditedKey).toBool();
    return curve;
}
