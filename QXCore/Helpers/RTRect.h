#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cfloat>

// No ratio.
inline constexpr QSizeF RTAspectRatioFreeform { 0, 0 };
// Markers, never stored: "the ratio of the rectangle the crop is made from".
// Compared component by component for exact equality.
inline constexpr QSizeF RTAspectRatioOriginal { double(FLT_MAX), double(FLT_MAX) };
inline constexpr QSizeF RTAspectRatioTransposed { -double(FLT_MAX), -double(FLT_MAX) };

// The geometry under cropping: a rectangle in image pixels, possibly turned
// about its centre, kept as its four corners so that a drag can grow it in its
// own frame while one anchor zone stays put, then be fitted into the image.
//
// Corners: a = (minX, minY), b = (minX, maxY), c = (maxX, maxY), d = (maxX, minY)
// of the upright rectangle; a→d is the own x axis (width), a→b the own y axis
// (height). The names stay with the corners when the rectangle turns.
//
// Anchor zones: 0…3 corners a…d; 4 middle of a–b (min-x side), 5 of b–c
// (max-y), 6 of c–d (max-x), 7 of a–d (min-y); 8, 9, 10 the centre, holding
// the width, the height, or the side longer in the ratio when a ratio is imposed.
class RTRect {
public:
    static constexpr int kZoneA = 0, kZoneB = 1, kZoneC = 2, kZoneD = 3;
    static constexpr int kZoneMinXSide = 4, kZoneMaxYSide = 5, kZoneMaxXSide = 6, kZoneMinYSide = 7;
    static constexpr int kZoneCentreHoldingWidth = 8, kZoneCentreHoldingHeight = 9, kZoneCentre = 10;
    static constexpr double kDefaultMinSide = 18;

    // keepOrientation has no effect on the result; it is kept for callers.
    RTRect(const QRectF& rect, const QSizeF& aspectRatio, bool keepOrientation = false);
    static RTRect rectWithCGRect(const QRectF& rect, const QSizeF& aspectRatio,
                                 bool keepOrientation = false);

    // Copies carry everything but the lock, which only constrainByRect holds.
    RTRect(const RTRect& other);
    RTRect& operator=(const RTRect& other);

    double rotation() const { return m_rotation; }
    // Turns the corners about the centre; the angle is kept in [0, 2π].
    void setRotation(double angle);

    int anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(int zone) { m_anchorPoint = zone; }

    // Grows (negative: shrinks) width and height in the own frame, holding the
    // anchor zone, correcting to the ratio as the zone asks.
    void addOffset(const QSizeF& growth);
    // Moves by a vector given in the own frame (corners rounded).
    void addTranslation(const QSizeF& offset);
    // Moves by a vector in the outer frame (not rounded).
    void addSimpleTranslation(const QSizeF& offset);
    // Orients the ratio: ascending puts the smaller component first.
    void swapAspectRatioAscending(bool ascending);

    void constrainByRect(const QRectF& bounds) { constrainByRect(bounds, kDefaultMinSide); }
    // Fits the rectangle into the bounds, moving only what the anchor zone allows.
    void constrainByRect(const QRectF& bounds, double minSide);

    // The crop read back: the upright rectangle of the same centre and its angle.
    void getCGRect(QRectF* rect, double* rotation) const;

    QPointF pointAtZone(int zone) const;
    static QPointF pointBetweenPoint1(const QPointF& p1, const QPointF& p2);
    static double distanceBetweenPoint1(const QPointF& p1, const QPointF& p2);
    // Turns point about origin, rounding the result.
    static QPointF rotatePoint(const QPointF& point, const QPointF& origin, double sine, double cosine);
    QPointF rotatePoint(const QPointF& point, const QPointF& origin) const;
    // Turns the four corners by angle about the centre (rounded).
    void rotatePoints(double angle);

    QPointF a() const { return m_a; }
    QPointF b() const { return m_b; }
    QPointF c() const { return m_c; }
    QPointF d() const { return m_d; }
    QSizeF aspectRatio() const { return m_aspectRatio; }
    bool aspectRatioLocked() const { return m_aspectRatioLocked; }
    double minX() const;
    double maxX() const;
    double minY() const;
    double maxY() const;
    QRectF boundingRect() const;

    // Single precision, then to the nearest whole number, halves away from zero.
    static double rounded(double value);

private:
    enum class Dimension { Width, Height };
    enum class Corner { A, B, C, D };

    QPointF corner(Corner corner) const;
    double ownWidth() const { return distanceBetweenPoint1(m_a, m_d); }
    double ownHeight() const { return distanceBetweenPoint1(m_a, m_b); }
    bool isFreeRatio() const { return m_aspectRatio.width() == 0 && m_aspectRatio.height() == 0; }

    void constrainCentre(const QRectF& bounds);
    void constrainSideOrCorner(const QRectF& bounds, double minSide);
    double axisLimit(Corner corner, Dimension dimension, double factor, double running,
                     const QRectF& bounds) const;
    double diagonalLimit(Corner corner, Dimension running, double divisor, double value,
                         const QPointF& anchor, double width, double height, const QRectF& bounds) const;

    QPointF m_a, m_b, m_c, m_d;
    double m_sin = 0;
    double m_cos = 1;
    bool m_aspectRatioLocked = false;
    int m_anchorPoint = kZoneCentre;
    double m_rotation = 0;
    QSizeF m_aspectRatio;
};
