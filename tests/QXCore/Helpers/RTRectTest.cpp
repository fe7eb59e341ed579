/*
 * Checks RTRect, a rectangle with a rotation, an aspect ratio and an anchor zone, by comparing its
 * corners, ratio and angle with worked-out numbers. One table drives the small cases: each row
 * builds a rectangle, sets its zone, runs an optional action and then checks only the results it
 * names. The tests after the table sweep zones 0 to 10 through constrainByRect, first with a
 * rectangle that already fits and then with turned ones grown beyond the image. The last test
 * compares a copy with its source. Nothing is shared between cases except constant data, so each
 * one starts from a fresh rectangle.
 */
#include <gtest/gtest.h>

#include "QXCore/Helpers/RTRect.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>

namespace {

constexpr double pi = std::numbers::pi;

// The order matters to every expected value below. An unturned 100 by 50 rectangle at the origin
// is listed as (0, 0), (0, 50), (100, 50), (100, 0), so the width is the distance from a to d and
// the height the distance from a to b.
struct Corners {
    QPointF a, b, c, d;
};

Corners corners(const RTRect& r)
{
    return { r.a(), r.b(), r.c(), r.d() };
}

// Both coordinates are checked with non-fatal expectations, so one wrong corner still lets the
// others report. The tolerance is absolute, and a NaN coordinate fails whatever the tolerance,
// because no comparison with NaN holds.
void expectPoint(const QPointF& actual, const QPointF& expected, const char* name, double tolerance)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << name;
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << name;
}

// Rows are filled by position, so a field added anywhere but at the end shifts the values of every
// row. An empty optional or a null function means that the row makes no claim about that result,
// not that the result should be empty.
struct Case {
    std::string name;
    QRectF rect;
    QSizeF ratio;
    int zone = RTRect::kZoneCentre;
    // Runs after the zone is set, so growth and fitting work from the row's zone. A null entry
    // leaves an empty function, which the loop tests before calling, since calling it would throw.
    std::function<void(RTRect&)> act;
    std::optional<Corners> expectedCorners;
    std::optional<QSizeF> expectedRatio;
    std::optional<double> expectedRotation;
    // Extra checks that do not fit the columns above.
    std::function<void(const RTRect&)> check;
};

// Kept at namespace scope so that the captureless lambdas in the table can use it.
const QRectF kBounds100(0, 0, 100, 100);

} // namespace

TEST(RTRect, EdgeCases)
{
    // Two rows traced. Growing 100 by 50 by (20, 20) from zone A gives 120 by 70; the ratio 1 to
    // 0.5 allows a height of 60, so the max-y side ends at 60 instead of 70. Fitting 200 by 100
    // into the 100 by 100 bounds from the centre scales by half about (100, 50), giving x from 50
    // to 150 and y from 25 to 75; moving it left by 50 then yields the expected corners. Scaling
    // comes before moving, which is why y stays at 25 to 75.
    const Case cases[] = {
        // Creation: the ratio is normalised so that its larger component is 1.
        { "16:9 normalised", QRectF(0, 0, 100, 50), QSizeF(16, 9), RTRect::kZoneCentre, nullptr,
          Corners { { 0, 0 }, { 0, 50 }, { 100, 50 }, { 100, 0 } }, QSizeF(1, 0.5625), 0.0,
          [](const RTRect& r) { EXPECT_EQ(r.anchorPoint(), RTRect::kZoneCentre); } },
        { "original marker takes the rectangle's ratio", QRectF(0, 0, 3000, 2000), RTAspectRatioOriginal,
          RTRect::kZoneCentre, nullptr, std::nullopt, QSizeF(1, 2000.0 / 3000.0), 0.0, nullptr },
        { "transposed marker acts as original", QRectF(0, 0, 3000, 2000), RTAspectRatioTransposed,
          RTRect::kZoneCentre, nullptr, std::nullopt, QSizeF(1, 2000.0 / 3000.0), 0.0, nullptr },
        { "freeform stays free", QRectF(0, 0, 3000, 2000), RTAspectRatioFreeform, RTRect::kZoneCentre,
          nullptr, std::nullopt, QSizeF(0, 0), 0.0, nullptr },
        { "original of an empty rectangle is free", QRectF(10, 10, 0, 0), RTAspectRatioOriginal,
          RTRect::kZoneCentre, nullptr, std::nullopt, QSizeF(0, 0), 0.0, nullptr },

        // Turning: the angle is kept in [0, 2π]; the current angle touches nothing.
        { "same angle leaves unrounded corners alone", QRectF(0.25, 0.25, 100.5, 50.5), QSizeF(0, 0),
          RTRect::kZoneCentre, [](RTRect& r) { r.setRotation(0); },
          Corners { { 0.25, 0.25 }, { 0.25, 50.75 }, { 100.75, 50.75 }, { 100.75, 0.25 } }, std::nullopt,
          0.0, nullptr },
        { "-pi/2 is stored as 3pi/2", QRectF(0, 0, 100, 50), QSizeF(0, 0), RTRect::kZoneCentre,
          [](RTRect& r) { r.setRotation(-pi / 2); }, std::nullopt, std::nullopt, 3 * pi / 2, nullptr },
        { "5pi is stored as pi", QRectF(0, 0, 100, 50), QSizeF(0, 0), RTRect::kZoneCentre,
          [](RTRect& r) { r.setRotation(5 * pi); }, std::nullopt, std::nullopt, pi, nullptr },
        { "exactly 2pi stays 2pi", QRectF(0, 0, 100, 50), QSizeF(0, 0), RTRect::kZoneCentre,
          [](RTRect& r) { r.setRotation(2 * pi); },
          Corners { { 0, 0 }, { 0, 50 }, { 100, 50 }, { 100, 0 } }, std::nullopt, 2 * pi, nullptr },
        { "a non-finite angle is refused", QRectF(0, 0, 100, 50), QSizeF(0, 0), RTRect::kZoneCentre,
          [](RTRect& r) { r.setRotation(std::nan("")); },
          Corners { { 0, 0 }, { 0, 50 }, { 100, 50 }, { 100, 0 } }, std::nullopt, 0.0, nullptr },
        { "a quarter turn about the centre", QRectF(0, 0, 100, 50), QSizeF(0, 0), RTRect::kZoneCentre,
          [](RTRect& r) { r.setRotation(pi / 2); },
          Corners { { 75, -25 }, { 25, -25 }, { 25, 75 }, { 75, 75 } }, std::nullopt, pi / 2, nullptr },

        // Growth holding the anchor, with the ratio correction.
        { "corner growth cut to the ratio from the max-y side", QRectF(0, 0, 100, 50), QSizeF(1, 0.5),
          RTRect::kZoneA, [](RTRect& r) { r.addOffset(QSizeF(20, 20)); },
          Corners { { 0, 0 }, { 0, 60 }, { 120, 60 }, { 120, 0 } }, QSizeF(1, 0.5), std::nullopt, nullptr },
        { "corner growth of a tall shape turns the ratio upright", QRectF(0, 0, 50, 100), QSizeF(1, 0.5),
          RTRect::kZoneA, [](RTRect& r) { r.addOffset(QSizeF(10, 10)); },
          Corners { { 0, 0 }, { 0, 110 }, { 55, 110 }, { 55, 0 } }, QSizeF(0.5, 1), std::nullopt, nullptr },
        { "side growth sets the height from the width", QRectF(0, 0, 100, 50), QSizeF(1, 0.5),
          RTRect::kZoneMinXSide, [](RTRect& r) { r.addOffset(QSizeF(20, 0)); },
          Corners { { 0, -5 }, { 0, 55 }, { 120, 55 }, { 120, -5 } }, QSizeF(1, 0.5), std::nullopt, nullptr },
        { "free centre growth is symmetric", QRectF(0, 0, 100, 50), QSizeF(0, 0), RTRect::kZoneCentre,
          [](RTRect& r) { r.addOffset(QSizeF(20, 10)); },
          Corners { { -10, -5 }, { -10, 55 }, { 110, 55 }, { 110, -5 } }, std::nullopt, std::nullopt, nullptr },
        { "translation in the own frame of a quarter turn", QRectF(0, 0, 100, 50), QSizeF(0, 0),
          RTRect::kZoneCentre,
          [](RTRect& r) {
              // The turn has to come first, because the offset is read along the rectangle's own
              // axes. After a quarter turn its x axis points towards larger y, so (10, 0) moves
              // the first corner from (75, -25) to (75, -15) and leaves x alone.
              r.setRotation(pi / 2);
              r.addTranslation(QSizeF(10, 0));
          },
          Corners { { 75, -15 }, { 25, -15 }, { 25, 85 }, { 75, 85 } }, std::nullopt, pi / 2, nullptr },

        // Centre zones: ratio imposed, scaled into the bounds about the centre, moved inside.
        { "centre zone scales by half and moves inside", QRectF(0, 0, 200, 100), QSizeF(0, 0),
          RTRect::kZoneCentre, [](RTRect& r) { r.constrainByRect(kBounds100); },
          Corners { { 0, 25 }, { 0, 75 }, { 100, 75 }, { 100, 25 } }, std::nullopt, std::nullopt,
          [](const RTRect& r) { EXPECT_FALSE(r.aspectRatioLocked()); } },
        { "centre zone only moves a fitting rectangle", QRectF(-20, 60, 50, 50), QSizeF(0, 0),
          RTRect::kZoneCentre, [](RTRect& r) { r.constrainByRect(kBounds100); },
          Corners { { 0, 50 }, { 0, 100 }, { 50, 100 }, { 50, 50 } }, std::nullopt, std::nullopt, nullptr },
        { "zone 8 imposes the ratio holding the width", QRectF(0, 0, 60, 60), QSizeF(1, 0.5),
          RTRect::kZoneCentreHoldingWidth, [](RTRect& r) { r.constrainByRect(kBounds100); },
          Corners { { 0, 15 }, { 0, 45 }, { 60, 45 }, { 60, 15 } }, QSizeF(1, 0.5), std::nullopt, nullptr },
        { "zone 9 imposes the ratio holding the height", QRectF(0, 0, 40, 30), QSizeF(1, 0.5),
          RTRect::kZoneCentreHoldingHeight, [](RTRect& r) { r.constrainByRect(kBounds100); },
          Corners { { 0, 0 }, { 0, 30 }, { 60, 30 }, { 60, 0 } }, QSizeF(1, 0.5), std::nullopt, nullptr },

        // Corner and side limits.
        { "free corner: max-x side 30 beyond shrinks the width only", QRectF(0, 0, 130, 50), QSizeF(0, 0),
          RTRect::kZoneA, [](RTRect& r) { r.constrainByRect(kBounds100); },
          Corners { { 0, 0 }, { 0, 50 }, { 100, 50 }, { 100, 0 } }, std::nullopt, std::nullopt, nullptr },
        { "free side: max-y side held, min-y side pulled in", QRectF(0, -20, 50, 70), QSizeF(0, 0),
          RTRect::kZoneMaxYSide, [](RTRect& r) { r.constrainByRect(kBounds100); },
          Corners { { 0, 0 }, { 0, 50 }, { 50, 50 }, { 50, 0 } }, std::nullopt, std::nullopt, nullptr },
        { "ratio corner: width limited, height follows the ratio", QRectF(0, 0, 130, 65), QSizeF(2, 1),
          RTRect::kZoneA, [](RTRect& r) { r.constrainByRect(kBounds100); },
          Corners { { 0, 0 }, { 0, 50 }, { 100, 50 }, { 100, 0 } }, QSizeF(1, 0.5), std::nullopt, nullptr },
        { "ratio side: min-x side held about its middle", QRectF(0, 0, 130, 65), QSizeF(2, 1),
          RTRect::kZoneMinXSide, [](RTRect& r) { r.constrainByRect(kBounds100); },
          Corners { { 0, 7.5 }, { 0, 57.5 }, { 100, 57.5 }, { 100, 7.5 } }, QSizeF(1, 0.5), std::nullopt,
          nullptr },
        { "the lock keeps the ratio's orientation while fitting", QRectF(0, 0, 60, 90), QSizeF(1, 0.5),
          RTRect::kZoneA, [](RTRect& r) { r.constrainByRect(kBounds100); }, std::nullopt, QSizeF(1, 0.5),
          std::nullopt, [](const RTRect& r) { EXPECT_FALSE(r.aspectRatioLocked()); } },

        // Read-back as an upright rectangle and an angle.
        { "read-back at a quarter turn", QRectF(0, 0, 100, 50), QSizeF(0, 0), RTRect::kZoneCentre,
          [](RTRect& r) { r.setRotation(pi / 2); }, std::nullopt, std::nullopt, pi / 2,
          [](const RTRect& r) {
              // The read-back takes the turn out about the centre: the turned corners span x from
              // 25 to 75 and y from -25 to 75, yet the upright form is again 100 by 50 at the
              // origin, with the angle given separately.
              QRectF upright;
              double angle = 0;
              r.getCGRect(&upright, &angle);
              EXPECT_EQ(upright, QRectF(0, 0, 100, 50));
              EXPECT_DOUBLE_EQ(angle, pi / 2);
              r.getCGRect(nullptr, nullptr); // either pointer may be left out
          } },
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rectangle for each row keeps rows independent. The zone is set before the action
        // because the same offset gives different corners for different anchors: width grows to
        // one side from zone A but to both sides from the centre.
        RTRect r(c.rect, c.ratio);
        r.setAnchorPoint(c.zone);
        if (c.act)
            c.act(r);
        // The corner tolerance of 1e-9 absorbs the rounding of sine and cosine at angles such as
        // pi / 2, which a double cannot hold exactly.
        if (c.expectedCorners) {
            const Corners got = corners(r);
            expectPoint(got.a, c.expectedCorners->a, "a", 1e-9);
            expectPoint(got.b, c.expectedCorners->b, "b", 1e-9);
            expectPoint(got.c, c.expectedCorners->c, "c", 1e-9);
            expectPoint(got.d, c.expectedCorners->d, "d", 1e-9);
        }
        // The stored ratio is compared, not the one passed in: 16 by 9 is expected back as 1 by
        // 0.5625, since 9 / 16 = 0.5625.
        if (c.expectedRatio) {
            EXPECT_NEAR(r.aspectRatio().width(), c.expectedRatio->width(), 1e-12);
            EXPECT_NEAR(r.aspectRatio().height(), c.expectedRatio->height(), 1e-12);
        }
        // Angles are compared in their stored form, so a row that sets -pi / 2 has to expect 3 pi
        // / 2, and one that sets 5 pi has to expect pi.
        if (c.expectedRotation) {
            EXPECT_NEAR(r.rotation(), *c.expectedRotation, 1e-12);
        }
        if (c.check)
            c.check(r);
    }
}

// A rectangle that already fits must not drift when it is constrained, since any change here would
// move a crop that needed no correction. Whole-number coordinates keep corner rounding out of the
// result.
TEST(RTRect, WholeNumberRectangleInsideTheBoundsIsLeftAloneInEveryZone)
{
    for (int zone = 0; zone <= 10; ++zone) {
        SCOPED_TRACE(zone);
        RTRect r(QRectF(10, 20, 50, 30), RTAspectRatioFreeform);
        r.setAnchorPoint(zone);
        r.constrainByRect(kBounds100);
        // A tolerance of 0 demands exact equality. The far corner is (10 + 50, 20 + 30) = (60,
        // 50).
        expectPoint(r.a(), { 10, 20 }, "a", 0);
        expectPoint(r.c(), { 60, 50 }, "c", 0);
        expectPoint(r.b(), { 10, 50 }, "b", 0);
        expectPoint(r.d(), { 60, 20 }, "d", 0);
    }
}

// A turned crop dragged past the image must come back inside it (to within
// the whole-pixel rounding of the corners) whichever handle was dragged.
TEST(RTRect, TurnedCropDraggedOutComesBackInside)
{
    const QRectF image(0, 0, 400, 300);
    // The starting size of 180 by 120 already has the ratio 3 to 2, so both passes begin with the
    // same shape and differ only in whether that ratio is enforced.
    for (const QSizeF ratio : { RTAspectRatioFreeform, QSizeF(3, 2) }) {
        for (int zone = 0; zone <= 10; ++zone) {
            // The last angle is a turn of 0.2 the other way, written inside the range from 0 to 2
            // pi in which angles are stored.
            for (const double angle : { 0.1, 0.3, 2 * pi - 0.2 }) {
                SCOPED_TRACE(testing::Message() << "ratio " << ratio.width() << " zone " << zone << " angle "
                                                << angle);
                RTRect r(QRectF(100, 80, 180, 120), ratio);
                r.setRotation(angle);
                r.setAnchorPoint(zone);
                // A side handle changes only its own dimension; corners and the centre both.
                const bool widthOnly = zone == RTRect::kZoneMinXSide || zone == RTRect::kZoneMaxXSide;
                const bool heightOnly = zone == RTRect::kZoneMaxYSide || zone == RTRect::kZoneMinYSide;
                // Large enough to leave the image: held at zone A without a ratio or a turn, the
                // width becomes 180 + 150 = 330 and the right side reaches 100 + 330 = 430, past
                // 400.
                r.addOffset(QSizeF(heightOnly ? 0 : 150, widthOnly ? 0 : 120));
                // Growth from the centre is shared by both sides, so before turning the free shape
                // would only span x from 25 to 355 and y from 20 to 260, inside the image. The
                // extra move pushes it out on the right and at the top.
                if (zone == RTRect::kZoneCentre)
                    r.addTranslation(QSizeF(90, -70));
                r.constrainByRect(image);
                EXPECT_GE(r.minX(), image.left() - 1);
                EXPECT_GE(r.minY(), image.top() - 1);
                EXPECT_LE(r.maxX(), image.right() + 1);
                EXPECT_LE(r.maxY(), image.bottom() + 1);
                EXPECT_FALSE(r.aspectRatioLocked());
                if (ratio.width() > 0) {
                    // The sides are measured as distances between corners because the shape is
                    // turned, so differences in x or y alone would not give its width and height.
                    const double w = RTRect::distanceBetweenPoint1(r.a(), r.d());
                    const double h = RTRect::distanceBetweenPoint1(r.a(), r.b());
                    // Rounded corners can change a side by about a pixel, so the ratio is only
                    // near 1.5. For example 180 / 119 is about 1.513, which is within 0.03.
                    EXPECT_NEAR(w / h, 1.5, 0.03);
                }
            }
        }
    }
}

TEST(RTRect, CopyCarriesTheShapeButNotTheLock)
{
    RTRect r(QRectF(0, 0, 100, 50), QSizeF(4, 3));
    r.setRotation(0.5);
    r.setAnchorPoint(RTRect::kZoneC);
    // The copy is taken after the turn and the zone change, so the values compared below differ
    // from what a newly built rectangle would hold.
    const RTRect copy(r);
    EXPECT_EQ(copy.a(), r.a());
    EXPECT_EQ(copy.c(), r.c());
    EXPECT_EQ(copy.rotation(), r.rotation());
    EXPECT_EQ(copy.anchorPoint(), RTRect::kZoneC);
    EXPECT_EQ(copy.aspectRatio(), r.aspectRatio());
    EXPECT_FALSE(copy.aspectRatioLocked());
}
