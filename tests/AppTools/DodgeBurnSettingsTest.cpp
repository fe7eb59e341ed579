// The dodge-and-burn settings: per-state values, steps and bounds, the state table and the
// option bar's titles.
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "Classes/Tools/DodgeBurn/QXDodgeBurnOptionSegment.h"
#include "Platform/QXNotificationObserver.h"

#include <gtest/gtest.h>

#include <limits>

// Checks the settings object alone, without a window: state 0 erases, 1 dodges and 2 burns, and
// brush values are read and written through whichever state is current. The tests switch states to
// see what each one remembers, listen for its notifications and push values past their bounds. The
// static helpers for brush mode, cursor, relative radius and titles are checked against fixed
// numbers.
TEST(DodgeBurnSettingsTest, EachStateRemembersItsOwnValues)
{
    QXDodgeBurnSettings settings;
    EXPECT_EQ(settings.state(), 1);
    EXPECT_EQ(settings.brushRadius(), 50);
    EXPECT_EQ(settings.strength(), 50);
    EXPECT_EQ(settings.softness(), 100);

    // Going to burn and back without setting anything must leave dodge's values as they were.
    settings.setState(2);
    settings.setState(1);
    EXPECT_EQ(settings.brushRadius(), 50);
    EXPECT_EQ(settings.strength(), 50);

    // 80 and 30 go to burn only: dodge still reads 50 and 50, and burn gives 80 and 30 again on
    // return.
    settings.setState(2);
    settings.setBrushRadius(80);
    settings.setStrength(30);
    settings.setState(1);
    EXPECT_EQ(settings.brushRadius(), 50) << "dodge keeps its own radius";
    EXPECT_EQ(settings.strength(), 50);
    settings.setState(2);
    EXPECT_EQ(settings.brushRadius(), 80);
    EXPECT_EQ(settings.strength(), 30);
    EXPECT_EQ(settings.burnRadius(), 80);

    settings.setState(0);
    EXPECT_EQ(settings.strength(), 100) << "erasing is always at full strength";
    // A step down has no effect while erasing; strength stays at 100.
    settings.changeStrengthWithStep(-1);
    EXPECT_EQ(settings.strength(), 100);
    // Softness, unlike strength, can be changed for erasing and is remembered apart: 20 for state
    // 0 while state 2 stays at 100.
    settings.setSoftness(20);
    settings.setState(2);
    EXPECT_EQ(settings.strength(), 30) << "erasing leaves burn's strength alone";
    EXPECT_EQ(settings.softness(), 100);
    settings.setState(0);
    EXPECT_EQ(settings.softness(), 20);
}

TEST(DodgeBurnSettingsTest, SetStateAlwaysAnnouncesStateAndCursor)
{
    QXDodgeBurnSettings settings;
    QStringList heard;
    QXNotificationObserver state(QXDodgeBurnSettings::QXDodgeBurnStateDidChangeNotification, &settings,
                                 [&](const QXNotification& n) { heard << n.name; });
    QXNotificationObserver cursor(QXBaseSettings::QXCursorDidChangeNotification, &settings,
                                  [&](const QXNotification& n) { heard << n.name; });
    // The state is 1 already, so this shows that setting the same value still announces both, the
    // state first and the cursor second.
    settings.setState(1);
    EXPECT_EQ(heard, QStringList({ QXDodgeBurnSettings::QXDodgeBurnStateDidChangeNotification,
                                   QXBaseSettings::QXCursorDidChangeNotification }));
}

TEST(DodgeBurnSettingsTest, StepsAndSettersStayInTheirRanges)
{
    struct Case {
        const char* what;
        double start;
        qint64 step;
        double expected;
    };
    // Steps stop at the bounds 5 and 200: 197 goes to 200 and 8 to 5. Away from them a step up
    // from 50 adds 6. Starting from NaN, a step up must end on the upper bound and not stay NaN.
    const Case radius[] = { { "197 + 1", 197, 1, 200 }, { "8 - 1", 8, -1, 5 }, { "50 + 1", 50, 1, 56 },
                            { "NaN", std::numeric_limits<double>::quiet_NaN(), 1, 200 } };
    for (const Case& c : radius) {
        QXDodgeBurnSettings settings;
        settings.setBrushRadius(c.start);
        settings.changeBrushRadiusWithStep(c.step);
        EXPECT_EQ(settings.brushRadius(), c.expected) << c.what;
    }
    // A step is 10 and is added to the value as it stands, so 33 becomes 43 and not 40; 5 - 10 and
    // 95 + 10 are cut to 0 and 100.
    const Case softness[] = { { "5 - 1", 5, -1, 0 }, { "95 + 1", 95, 1, 100 }, { "33 + 1", 33, 1, 43 } };
    for (const Case& c : softness) {
        QXDodgeBurnSettings settings;
        settings.setSoftness(c.start);
        settings.changeSoftnessWithStep(c.step);
        EXPECT_EQ(settings.softness(), c.expected) << c.what;
    }
    QXDodgeBurnSettings settings;
    // Strength steps by 5, from the initial 50 to 55.
    settings.changeStrengthWithStep(1);
    EXPECT_EQ(settings.strength(), 55);
    // The setters cut as the steps do: 3 becomes 5 and 250 becomes 200. Strength has a lower bound
    // of 1, so 0 is raised.
    settings.setBrushRadius(3);
    EXPECT_EQ(settings.brushRadius(), 5);
    EXPECT_TRUE(settings.isBrushRadiusMin());
    settings.setBrushRadius(250);
    EXPECT_EQ(settings.brushRadius(), 200);
    EXPECT_TRUE(settings.isBrushRadiusMax());
    settings.setStrength(0);
    EXPECT_EQ(settings.strength(), 1);
}

TEST(DodgeBurnSettingsTest, StateTableAndRelativeRadius)
{
    EXPECT_EQ(QXDodgeBurnSettings::brushModeForState(0), 2u);
    EXPECT_EQ(QXDodgeBurnSettings::brushModeForState(1), 1u);
    EXPECT_EQ(QXDodgeBurnSettings::brushModeForState(2), 0u);
    // State 3 is not in the table, and its result tests false.
    EXPECT_FALSE(QXDodgeBurnSettings::brushModeForState(3));
    EXPECT_EQ(QXDodgeBurnSettings::cursorTypeForState(0), 0);
    EXPECT_EQ(QXDodgeBurnSettings::cursorTypeForState(1), 2);
    EXPECT_EQ(QXDodgeBurnSettings::cursorTypeForState(2), 1);
    // The radius is divided by 3000, the height, and then by the last argument: 50 / 3000 =
    // 0.01667, and / 0.5 gives 0.0333.
    EXPECT_NEAR(QXDodgeBurnSettings::relativeBrushRadius(50, QSizeF(4000, 3000), 0.5), 50.0 / 3000 / 0.5, 1e-6);
    EXPECT_NEAR(QXDodgeBurnSettings::relativeBrushRadius(50, QSizeF(4000, 3000), 0.5), 0.0333, 1e-4);
}

TEST(DodgeBurnSettingsTest, BarTitles)
{
    EXPECT_EQ(QXDodgeBurnOptionSegment::sizeTitle(50), QStringLiteral("100"));
    // Percent titles are rounded, not cut: 37.6 shows as 38%.
    EXPECT_EQ(QXDodgeBurnOptionSegment::percentTitle(37.6), QStringLiteral("38%"));
    EXPECT_EQ(QXDodgeBurnOptionSegment::percentTitle(100), QStringLiteral("100%"));
}
