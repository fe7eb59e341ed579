#pragma once

#include <QList>
#include <QPointF>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

// A sampled tone curve: N + 1 values in [0, 1]; value i is the output for input i / N.
class QXToneCurveTable {
public:
    QXToneCurveTable(std::vector<double> elements, qint64 numElements)
        : m_elements(std::move(elements))
        , m_numElements(numElements)
    { }
    const std::vector<double>& elements() const { return m_elements; }
    qint64 numElements() const { return m_numElements; }
    double operator[](qint64 i) const { return m_elements[size_t(i)]; }

private:
    std::vector<double> m_elements;
    qint64 m_numElements;
};

// One editable tone curve in the unit square: knots sorted by x and a midtone power (0.5
// neutral). Its table is a natural cubic spline through the knots on an input axis warped
// by x^(1/g), g from the power.
class QXToneCurve {
public:
    static inline const QString kIsEditedKey = QStringLiteral("isEdited");
    static inline const QString kControlPointsKey = QStringLiteral("controlPoints");
    static inline const QString kPowerKey = QStringLiteral("power");

    static QXToneCurve curveWithPoints(const QList<QPointF>& points, double power);

    const QList<QPointF>& controlPoints() const { return m_controlPoints; }
    double power() const { return m_power; }
    bool isEdited() const { return m_isEdited; }
    void setEdited(bool edited) { m_isEdited = edited; }
    // Not edited, and exactly the two knots (0, 0) and (1, 1); the power is not consulted.
    bool isIdentical() const;

    // Nothing for fewer than two knots of distinct warped x.
    std::optional<QXToneCurveTable> tableWithNumberOfElements(qint64 n) const;

    bool operator==(const QXToneCurve& other) const
    {
        return m_power == other.m_power && m_controlPoints == other.m_controlPoints;
    }
    quint64 hash() const;

    // The keyed form: "isEdited", "controlPoints" (a list of [x, y]), "power".
    QVariantMap encode() const;
    static QXToneCurve decode(const QVariantMap& coded);

private:
    QList<QPointF> m_controlPoints;
    double m_power = 0.5;
    bool m_isEdited = false;
};

// g of a power p: 1 − (p − 0.5) × k, k = 1.5 above 0.5 and 5 below (g(0) 3.5, g(1) 0.25).
double QXToneCurvePowerFunction(double p);
// The natural spline's second derivatives at the points, in their order; none for fewer than two.
std::optional<std::vector<double>> SecondDerivative(const std::vector<QPointF>& points);
// Points scaled to [0, N] on both axes, sampled into N + 2 values of [0, 1].
std::optional<std::vector<double>> CreateSplineCurve(const std::vector<QPointF>& points, qint64 n);
// The table of N + 1 values for knots in the unit square and the warp exponent g.
std::optional<std::vector<double>> CreatePreparedSplineCurve(const QList<QPointF>& points, qint64 n, double g);
