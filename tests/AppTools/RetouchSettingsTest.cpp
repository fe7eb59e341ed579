// The clone-and-stamp and erase settings: ranges, steps, limits, resets, modifier and pen flips,
// and which changes they announce.
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "Classes/Tools/Clone/QXCloneModeViewController.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXNotificationObserver.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace {

// Counts the posts of each name with `sender` as object.
struct Posts {
    // Each observer's callback captures `this` to reach `counts`, so a Posts has to stay where it
    // was built; a copy or a move would leave the callbacks writing to the old object.
    Posts(const void* sender, const QStringList& names)
    {
        for (const QString& name : names)
            observers.emplace_back(name, sender, [this, name](const QXNotification&) { ++counts[name]; });
    }
    // Looks the name up without inserting it, so the function can be const and a name that was not
    // posted reads as 0.
    int operator[](const QString& name) const { return counts.count(name) ? counts.at(name) : 0; }
    std::map<QString, int> counts;
    // Declared after `counts` and so destroyed before it: the map still exists while the observers
    // go away.
    std::vector<QXNotificationObserver> observers;
};

// A release is the same kind of event as a press, only with no modifiers left in it; the settings
// have to read the key's state from the modifiers.
QXInputEvent optionEvent(bool down)
{
    QXInputEvent event;
    event.kind = QXInputEvent::Kind::FlagsChanged;
    event.modifiers = down ? Qt::AltModifier : Qt::NoModifier;
    return event;
}

// `entering` tells arrival from departure, and `pointer` tells which end of the pen it was; the
// tests below vary the two independently.
QXInputEvent proximity(int pointer, bool entering)
{
    QXInputEvent event;
    event.kind = QXInputEvent::Kind::Proximity;
    event.pointerType = pointer;
    event.enteringProximity = entering;
    return event;
}

} // namespace

TEST(CloneSettings, StepsLimitsResetAndAnnouncements)
{
    QXCloneAndStampSettings clone;
    EXPECT_EQ(clone.brushRadius(), 50);
    EXPECT_EQ(clone.opacity(), 100);
    EXPECT_EQ(clone.softness(), 100);
    using S = QXCloneAndStampSettings;
    // Created after the defaults are read and kept to the end, so its counts cover everything the
    // test does to `clone` from here on.
    Posts posts(&clone, { S::QXCloneAndStampBrushRadiusDidChange, S::QXCloneAndStampSoftnessDidChange,
                          S::QXCloneAndStampOpacityDidChange, S::QXCloneAndStampEraseModeDidChange,
                          S::QXCloneAndStampHandModeDidChange, S::QXCloneAndStampAdjustModeDidChange,
                          S::QXCloneAndStampDidApply });

    struct Step {
        double from;
        qint64 step;
        double radius;
        bool isMax, isMin;
    };
    // A radius step is worth 6 and the result is held within 5 to 200: 198 + 6 = 204 ends at 200,
    // 5 - 6 = -1 ends at 5, 11 - 6 lands exactly on 5, and 100 + 2 * 6 gives 112. Step 0 leaves
    // 199 alone, which is not yet the maximum.
    for (const Step& c : { Step { 198, 1, 200, true, false }, Step { 199, 0, 199, false, false },
                           Step { 5, -1, 5, false, true }, Step { 11, -1, 5, false, true }, Step { 100, 2, 112, false, false } }) {
        clone.setBrushRadius(c.from);
        clone.changeCloneBrushRadiusWithStep(c.step);
        EXPECT_EQ(clone.brushRadius(), c.radius) << c.from << " " << c.step;
        EXPECT_EQ(clone.isCloneBrushRadiusMax(), c.isMax) << c.from;
        EXPECT_EQ(clone.isCloneBrushRadiusMin(), c.isMin) << c.from;
    }
    clone.setSoftness(95);
    // Softness is held within 0 to 100 as well: one step up from 95 stops at 100, and eleven steps
    // down from there stop at 0.
    clone.changeCloneSoftnessWithStep(1);
    EXPECT_EQ(clone.softness(), 100);
    EXPECT_TRUE(clone.isCloneSoftnessMax());
    clone.changeCloneSoftnessWithStep(-11);
    EXPECT_EQ(clone.softness(), 0);
    EXPECT_TRUE(clone.isCloneSoftnessMin());
    clone.setOpacity(140);
    EXPECT_EQ(clone.opacity(), 100) << "out of range is clamped, never refused";

    // The table above has already posted radius changes, so the check compares with the count at
    // this point instead of with zero.
    const int radiusPosts = posts[S::QXCloneAndStampBrushRadiusDidChange];
    clone.setBrushRadius(clone.brushRadius());
    EXPECT_EQ(posts[S::QXCloneAndStampBrushRadiusDidChange], radiusPosts) << "the same value announces nothing";

    // By now the radius is 112 and the softness 0, left by the steps above; with opacity at 40 all
    // three differ from their defaults, so the reset has to restore each one.
    clone.setOpacity(40);
    clone.resetSettings();
    EXPECT_EQ(clone.brushRadius(), 50);
    EXPECT_EQ(clone.opacity(), 100);
    EXPECT_EQ(clone.softness(), 100);

    clone.setEraseMode(true);
    clone.setEraseMode(true);
    EXPECT_TRUE(clone.isEraseBrush());
    clone.setTemporaryHandMode(true);
    clone.setAdjustMode(true);
    clone.setAdjustMode(true);
    clone.apply();
    clone.apply();
    // The counts run from the start of the test, so 1 shows both that the repeated call was silent
    // and that resetSettings did not announce an erase mode change.
    EXPECT_EQ(posts[S::QXCloneAndStampEraseModeDidChange], 1);
    EXPECT_EQ(posts[S::QXCloneAndStampHandModeDidChange], 1);
    EXPECT_EQ(posts[S::QXCloneAndStampAdjustModeDidChange], 1);
    EXPECT_EQ(posts[S::QXCloneAndStampDidApply], 2) << "apply always asks";
}

TEST(CloneSettings, DiameterPopoverValuesBecomeRadii)
{
    // Half the diameter, halves away from zero, then clamped by the settings: the smallest
    // diameter reached is 10.
    QXCloneAndStampSettings clone;
    // 5 halves to 2.5, rounds to 3 and is raised to the minimum of 5. 10.9 gives 5.45 and so 5;
    // rounding the diameter to 11 first would give 6. 13 gives 6.5 and so 7, where rounding halves
    // to even would give 6.
    for (const auto& [value, radius] : std::vector<std::pair<double, double>> {
             { 5, 5 }, { 9, 5 }, { 10.9, 5 }, { 11, 6 }, { 13, 7 }, { 400, 200 } }) {
        clone.setBrushRadius(QXCloneModeViewController::radiusForDiameterValue(value));
        EXPECT_EQ(clone.brushRadius(), radius) << value;
    }
}

TEST(EraseSettings, InitialStateStepsAndRadiusAnnouncements)
{
    QXEraseSettings erase(nullptr);
    EXPECT_EQ(erase.drawMode(), QXEraseSettings::DrawNone);
    EXPECT_EQ(erase.brushRadius(), 10);
    Posts posts(&erase, { QXEraseSettings::QXCursorDidChangeNotification, QXEraseSettings::kQXEraseSettingsModeDidChangeNotification,
                          QXEraseSettings::kQXEraseSettingsHandModeDidChangeNotification });

    struct Step {
        double from;
        qint64 step;
        double radius;
    };
    // Steps are worth 6 here too, but the range is 10 to 100: 98 + 6 = 104 ends at 100, 13 - 6 = 7
    // ends at 10, and 50 - 2 * 6 gives 38. Stepping from a NaN ends at the maximum, so the NaN
    // does not survive a step.
    for (const Step& c : { Step { 10, 1, 16 }, Step { 98, 1, 100 }, Step { 13, -1, 10 }, Step { 50, -2, 38 },
                           Step { std::numeric_limits<double>::quiet_NaN(), 1, 100 } }) {
        erase.setBrushRadius(c.from);
        erase.changeEraseBrushRadiusWithStep(c.step);
        EXPECT_EQ(erase.brushRadius(), c.radius) << c.from << " " << c.step;
    }
    // Relies on the NaN row being last in the table: it leaves the radius at 100, which the next
    // check also uses as its unchanged value.
    EXPECT_TRUE(erase.isEraseBrushRadiusMax());

    const int before = posts[QXEraseSettings::QXCursorDidChangeNotification];
    erase.setBrushRadius(100);
    EXPECT_EQ(posts[QXEraseSettings::QXCursorDidChangeNotification], before) << "the same radius announces nothing";
    erase.setBrushRadius(500);
    EXPECT_EQ(erase.brushRadius(), 500) << "the setter does not clamp";
    erase.setBrushRadius(std::numeric_limits<double>::quiet_NaN());
    erase.setBrushRadius(std::numeric_limits<double>::quiet_NaN());
    // The three posts are the change to 500, the first NaN and the second NaN. A NaN compares
    // unequal even to itself, so the test for an unchanged value cannot stop the repeat.
    EXPECT_EQ(posts[QXEraseSettings::QXCursorDidChangeNotification], before + 3) << "a NaN always counts as a change";

    erase.setDrawMode(QXEraseSettings::DrawPolygon);
    erase.setDrawMode(QXEraseSettings::DrawPolygon);
    EXPECT_EQ(posts[QXEraseSettings::kQXEraseSettingsModeDidChangeNotification], 1) << "the same mode posts nothing";
    erase.setHandMode(true);
    erase.setHandMode(true);
    EXPECT_EQ(posts[QXEraseSettings::kQXEraseSettingsHandModeDidChangeNotification], 1);

    // Replaces the NaN with an ordinary radius away from the default; the mode is still
    // DrawPolygon, so the reset has both to put back.
    erase.setBrushRadius(60);
    erase.resetSettings();
    EXPECT_EQ(erase.drawMode(), QXEraseSettings::DrawNone);
    EXPECT_EQ(erase.brushRadius(), 10);
}

TEST(EraseSettings, OptionFlipsTheBrushAndThePenEraserInvertsIt)
{
    QXEraseSettings erase(nullptr);
    struct Case {
        int mode;
        int whilePressed;
    };
    // Modes 1 and 2 flip while Option is down and come back on release; 0, 3 and 4 ignore it.
    for (const Case& c : { Case { 1, 2 }, Case { 2, 1 }, Case { 0, 0 }, Case { 3, 3 }, Case { 4, 4 } }) {
        erase.setDrawMode(c.mode);
        erase.flagsChanged(optionEvent(true));
        EXPECT_EQ(erase.drawMode(), c.whilePressed) << "mode " << c.mode;
        erase.flagsChanged(optionEvent(false));
        EXPECT_EQ(erase.drawMode(), c.mode) << "mode " << c.mode << " after release";
        // Checked for the modes that ignore Option too, since a key still held as pressed would
        // carry over into the next case.
        EXPECT_FALSE(erase.altPressed());
    }

    int cursorPosts = 0;
    QXNotificationObserver observer(QXEraseSettings::QXCursorDidChangeNotification, nullptr,
                                    [&](const QXNotification&) { ++cursorPosts; });
    for (const int mode : { 1, 2 }) {
        erase.setDrawMode(mode);
        const bool plain = erase.isEraseBrush();
        erase.proximityChanged(proximity(QXInputEvent::PointerEraser, true));
        EXPECT_EQ(erase.isEraseBrush(), !plain) << "the eraser end inverts mode " << mode;
        // The tip leaving must not be taken for the eraser leaving: the inversion lasts until the
        // eraser end itself goes out of proximity.
        erase.proximityChanged(proximity(QXInputEvent::PointerPen, false));
        EXPECT_EQ(erase.isEraseBrush(), !plain) << "the pen's tip changes nothing";
        erase.proximityChanged(proximity(QXInputEvent::PointerEraser, false));
        EXPECT_EQ(erase.isEraseBrush(), plain);
    }
    // Two modes, each with one post as the eraser arrives and one as it leaves. A post from
    // setDrawMode or from the tip's event would raise the total.
    EXPECT_EQ(cursorPosts, 4);
    erase.setDrawMode(QXEraseSettings::DrawPolygon);
    erase.proximityChanged(proximity(QXInputEvent::PointerEraser, true));
    EXPECT_FALSE(erase.tabletEraserActivated()) << "outside the brush modes the pen is ignored";
}

TEST(EraseSettings, PrepareMaskOnlyInEraseDirectionAndRectanglesRoundTrip)
{
    QXEraseSettings erase(nullptr);
    const auto layer = QXIPLayerFactory::layer();
    // The brush direction goes first because both checks share one layer: once the erase direction
    // has given it a mask, the absence of one could no longer be tested.
    erase.setDrawMode(QXEraseSettings::DrawBrush);
    erase.prepareMaskOfLayer(layer);
    EXPECT_FALSE(layer->hasMask());
    erase.setDrawMode(QXEraseSettings::DrawErase);
    erase.prepareMaskOfLayer(layer);
    EXPECT_TRUE(layer->hasMask());

    // The polygon's rectangle starts at y = 20, above the visible region's 50 in value terms, so
    // reading it back unchanged also shows that setting the region does not clip it.
    erase.setPolygonRect(QRectF(10, 20, 300, 200));
    erase.setVisibleRegion(QRectF(0, 50, 600, 400));
    EXPECT_EQ(erase.polygonRect(), QRectF(10, 20, 300, 200));
    EXPECT_EQ(erase.visibleRegion(), QRectF(0, 50, 600, 400));
}
