/*
 * Compares how far one step moves the radius, softness or strength of the brush, clone, erase and
 * dodge and burn settings, and where each stops. A table of cases goes through one shared runner,
 * which gets the setter, step call and getter as functions, so tools with different method names
 * can be checked alike. The second test covers the limit queries, the values after a reset and the
 * smallest valid crop.
 */
#include <gtest/gtest.h>

#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Classes/Service/Settings/QXCropModeSettings.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "Platform/QXNotificationObserver.h"

#include <functional>

namespace {

struct StepCase {
    const char* what;
    double from;
    double step;
    double expected;
};

void runCases(const std::vector<StepCase>& cases, const std::function<void(double)>& set,
              const std::function<void(double)>& change, const std::function<double()>& get)
{
    // The starting value is set anew for each case, so the cases do not depend on each other or on
    // their order.
    for (const StepCase& c : cases) {
        set(c.from);
        change(c.step);
        EXPECT_EQ(get(), c.expected) << c.what << " from " << c.from << " by " << c.step;
    }
}

} // namespace

TEST(QXToolSettingsSteps, EachToolStepsWithinItsOwnRange)
{
    QXBrushSettings brush;
    // A step is worth 3. The half step from 50 still moves by the full 3, to 53, so a fraction
    // does not shrink it.
    runCases({ { "radius", 198, 1, 200 }, { "radius", 8, -1, 5 }, { "radius", 50, 0.5, 53 } },
             [&](double v) { brush.setBrushRadius(v); }, [&](double s) { brush.changeBrushRadiusWithStep(s); },
             [&] { return brush.brushRadius(); });
    runCases({ { "softness", 95, 1, 100 }, { "softness", 5, -1, 0 } }, [&](double v) { brush.setSoftness(v); },
             [&](double s) { brush.changeSoftnessWithStep(s); }, [&] { return brush.softness(); });

    QXCloneAndStampSettings clone;
    // The table holds doubles, while this method takes whole steps, hence the cast; the cases use
    // 1 and -1, so nothing is cut off.
    runCases({ { "clone radius", 197, 1, 200 }, { "clone radius", 8, -1, 5 } },
             [&](double v) { clone.setBrushRadius(v); }, [&](double s) { clone.changeCloneBrushRadiusWithStep(qint64(s)); },
             [&] { return clone.brushRadius(); });

    QXEraseSettings erase(nullptr);
    // The eraser has a range of its own, 10 to 100, and a larger step: 10 + 6 = 16, while 98 stops
    // at 100 and 13 stops at 10.
    runCases({ { "erase radius", 10, 1, 16 }, { "erase radius", 98, 1, 100 }, { "erase radius", 13, -1, 10 } },
             [&](double v) { erase.setBrushRadius(v); }, [&](double s) { erase.changeEraseBrushRadiusWithStep(qint64(s)); },
             [&] { return erase.brushRadius(); });

    QXDodgeBurnSettings dodgeBurn;
    runCases({ { "dodge radius", 197, 1, 200 }, { "dodge radius", 8, -1, 5 } },
             [&](double v) { dodgeBurn.setBrushRadius(v); }, [&](double s) { dodgeBurn.changeBrushRadiusWithStep(qint64(s)); },
             [&] { return dodgeBurn.brushRadius(); });
    dodgeBurn.setStrength(50);
    // In state 0 the strength reads as 100 and the step is ignored. The 50 set before is kept
    // apart, so it comes back with state 1 and one step makes it 55.
    dodgeBurn.setState(0);
    dodgeBurn.changeStrengthWithStep(1);
    EXPECT_EQ(dodgeBurn.strength(), 100) << "the erase state has full strength and no step";
    dodgeBurn.setState(1);
    EXPECT_EQ(dodgeBurn.strength(), 50) << "dodge brings back its own strength";
    dodgeBurn.changeStrengthWithStep(1);
    EXPECT_EQ(dodgeBurn.strength(), 55);
}

TEST(QXToolSettingsSteps, LimitsAndReset)
{
    QXBrushSettings brush;
    brush.setBrushRadius(5.9);
    EXPECT_TRUE(brush.isBrushRadiusMin()) << "the radius counts in whole pixels";
    brush.setBrushRadius(250);
    EXPECT_EQ(brush.brushRadius(), 200);
    EXPECT_TRUE(brush.isBrushRadiusMax());
    brush.setSoftness(0);
    brush.setOpacity(-3);
    EXPECT_TRUE(brush.isSoftnessMin());
    EXPECT_EQ(brush.opacity(), 0);
    int changes = 0;
    // Attached after the values were moved away from their defaults, so only the reset is counted:
    // 200 to 50, 0 to 100 and 0 to 100 make three posts.
    QXNotificationObserver observer(QXBrushSettings::kQXBrushSettingsDidChangeNotification, &brush,
                                    [&](const QXNotification&) { ++changes; });
    brush.resetSettings();
    EXPECT_EQ(brush.brushRadius(), 50);
    EXPECT_EQ(brush.softness(), 100);
    EXPECT_EQ(brush.opacity(), 100);
    EXPECT_EQ(changes, 3);

    // These settings work without an app state for what is tested here, so null is enough.
    QXEraseSettings erase(nullptr);
    erase.setDrawMode(QXEraseSettings::DrawBrush);
    erase.setBrushRadius(60);
    erase.resetSettings();
    EXPECT_EQ(erase.drawMode(), QXEraseSettings::DrawNone);
    // The reset puts the radius at the eraser's minimum, unlike the brush, which goes back to 50.
    EXPECT_TRUE(erase.isEraseBrushRadiusMin());

    EXPECT_FALSE(QXCropModeSettings::isValidCropDescription(std::nullopt));
    QXTCropDescription small;
    // A width of 49 is refused although the height is 80, while 50 by 50 passes, so the limit
    // itself is still valid.
    small.setCropRect(QRectF(0, 0, 49, 80));
    EXPECT_FALSE(QXCropModeSettings::isValidCropDescription(small));
    small.setCropRect(QRectF(0, 0, 50, 50));
    EXPECT_TRUE(QXCropModeSettings::isValidCropDescription(small));
}
