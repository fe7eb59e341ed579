/*
 * Exercises the brush settings as a model that clamps its values, announces changes and draws its
 * own icon. A setter compares the requested value with the held one, clamps it, then posts; the
 * radius also calls the observers added on the object. Keyboard and tablet events alter whether
 * the brush erases, the first by changing the draw state and the second by inverting its meaning.
 * The last test checks that the clone settings behave the same when they are changed through the
 * base class.
 */
#include <gtest/gtest.h>

#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Platform/QXNotificationObserver.h"

#include <QImage>

namespace {

// Counts the posts of the settings' own notifications and of the cursor notification.
struct Posts {
    // The change and state observers are tied to the given settings. The cursor observer is not,
    // because those posts carry a null sender and could not be matched to one object.
    explicit Posts(const QXBrushSettings& settings)
        : change(QXBrushSettings::kQXBrushSettingsDidChangeNotification, &settings, [this](const QXNotification&) { ++changes; })
        , state(QXBrushSettings::kQXBrushSettingsStateDidChangeNotification, &settings, [this](const QXNotification&) { ++states; })
        , cursor(QXBaseSettings::QXCursorDidChangeNotification, nullptr, [this](const QXNotification& n) {
            ++cursors;
            // Turns false at the first post with a sender and stays false. It starts out true, so
            // it says something only once a cursor post has been counted.
            cursorSenderWasNil = cursorSenderWasNil && n.sender == nullptr;
        })
    {
    }
    // The counters stand before the observers so that they are initialised before any handler can
    // touch them.
    int changes = 0, states = 0, cursors = 0;
    bool cursorSenderWasNil = true;
    QXNotificationObserver change, state, cursor;
};

QXInputEvent modifiers(Qt::KeyboardModifiers flags)
{
    QXInputEvent event;
    event.modifiers = flags;
    return event;
}

// The pointer type tells the pen tip from the eraser end, and the flag tells whether it comes near
// the tablet or leaves it.
QXInputEvent proximity(int pointer, bool entering)
{
    QXInputEvent event;
    event.kind = QXInputEvent::Kind::Proximity;
    event.pointerType = pointer;
    event.enteringProximity = entering;
    return event;
}

double alphaAt(const QImage& image, int x, int y) { return image.pixelColor(x, y).alphaF(); }

} // namespace

TEST(QXBrushSettings, SettersClampAndPostOnlyForAnotherValue)
{
    struct Case {
        const char* what;
        double start, set, stored;
        int posts;
    } cases[] = {
        { "radius above the top", 50, 250, 200, 1 },
        { "radius below the bottom", 50, 2, 5, 1 },
        { "clamp leaves the value as it was, still posts", 200, 250, 200, 1 },
        { "the same value again posts nothing", 120, 120, 120, 0 },
    };
    for (const Case& c : cases) {
        QXBrushSettings brush;
        // The starting value is set before the counters exist, so only the second set is counted.
        brush.setBrushRadius(c.start);
        Posts posts(brush);
        int observed = 0;
        const int token = brush.addObserver([&](QXBaseSettings&) { ++observed; });
        // The comparison uses the raw request. With 200 held, 250 differs and is announced
        // although the clamp stores 200 again; 120 over 120 is equal and stays silent.
        brush.setBrushRadius(c.set);
        EXPECT_EQ(brush.brushRadius(), c.stored) << c.what;
        EXPECT_EQ(posts.changes, c.posts) << c.what;
        EXPECT_EQ(posts.cursors, c.posts) << c.what;
        EXPECT_EQ(observed, c.posts) << c.what << ": the radius also tells the model's observers";
        brush.removeObserver(token);
    }

    QXBrushSettings brush;
    Posts posts(brush);
    int observed = 0;
    brush.addObserver([&](QXBaseSettings&) { ++observed; });
    brush.setSoftness(150);
    brush.setOpacity(-3);
    EXPECT_EQ(brush.softness(), 100);
    EXPECT_EQ(brush.opacity(), 0);
    EXPECT_EQ(posts.changes, 2) << "150 differs from 100 before the clamp";
    EXPECT_EQ(observed, 0) << "softness and opacity do not tell the model's observers";
    EXPECT_TRUE(posts.cursorSenderWasNil);
}

TEST(QXBrushSettings, StepsLimitsAndReset)
{
    QXBrushSettings brush;
    brush.setBrushRadius(198);
    // A radius step is 3 and the result is clamped: 198 + 3 = 201 becomes 200, while 8 - 3 lands
    // exactly on the minimum of 5.
    brush.changeBrushRadiusWithStep(1);
    EXPECT_EQ(brush.brushRadius(), 200);
    brush.setBrushRadius(8);
    brush.changeBrushRadiusWithStep(-1);
    EXPECT_EQ(brush.brushRadius(), 5);
    // The fraction is cut off, so 5.9 counts as 5, the minimum; rounding would give 6.
    brush.setBrushRadius(5.9);
    EXPECT_TRUE(brush.isBrushRadiusMin()) << "the radius truncates";
    brush.setSoftness(95);
    brush.changeSoftnessWithStep(1);
    EXPECT_TRUE(brush.isSoftnessMax());
    // Opacity moves by 1 for each step, from 100 to 99, whereas softness above moves by 5.
    brush.changeOpacityWithStep(-1);
    EXPECT_EQ(brush.opacity(), 99);

    Posts posts(brush);
    brush.resetSettings();
    EXPECT_EQ(brush.brushRadius(), 50);
    EXPECT_EQ(brush.opacity(), 100);
    EXPECT_EQ(brush.softness(), 100);
    EXPECT_EQ(posts.changes, 2) << "radius and opacity changed, softness was already 100";

    // Triples replaced later do not clamp the value already held.
    brush.setSizeValues({ 10, 40, 20 });
    EXPECT_EQ(brush.brushRadius(), 50);
    brush.resetSettings();
    // The third number of the triple is the default that reset uses. Until then the held 50 stays,
    // though it lies outside 10 to 40.
    EXPECT_EQ(brush.brushRadius(), 20);
}

TEST(QXBrushSettings, DrawStateOptionFlipAndTabletEraser)
{
    QXBrushSettings brush;
    Posts posts(brush);
    brush.setDrawState(0);
    EXPECT_EQ(posts.states, 1) << "the draw state is announced on every call";

    // State 0 draws and 1 erases. The flip happens when Option itself goes down or up, not on each
    // modifier event, or adding Shift would flip it back.
    brush.flagsChanged(modifiers(Qt::AltModifier));
    EXPECT_EQ(brush.drawState(), 1) << "Option held flips draw to erase";
    EXPECT_TRUE(brush.isEraseBrush());
    brush.flagsChanged(modifiers(Qt::AltModifier | Qt::ShiftModifier));
    EXPECT_EQ(brush.drawState(), 1) << "another modifier while Option stays down flips nothing";
    brush.flagsChanged(modifiers(Qt::NoModifier));
    EXPECT_EQ(brush.drawState(), 0) << "released, back to draw";
    brush.setDrawState(1);
    brush.flagsChanged(modifiers(Qt::AltModifier));
    EXPECT_EQ(brush.drawState(), 0) << "Option in erase state draws";
    brush.flagsChanged(modifiers(Qt::NoModifier));
    EXPECT_EQ(brush.drawState(), 1);

    const int cursors = posts.cursors;
    brush.proximityChanged(proximity(QXInputEvent::PointerPen, true));
    EXPECT_EQ(posts.cursors, cursors) << "the pen tip is ignored";
    // Erasing is the draw state inverted by the eraser end: state 1 with the eraser near the
    // tablet draws, and state 1 without it erases.
    brush.proximityChanged(proximity(QXInputEvent::PointerEraser, true));
    EXPECT_TRUE(brush.tabletEraserActivated());
    EXPECT_FALSE(brush.isEraseBrush()) << "the eraser end inverts the erase state";
    EXPECT_EQ(brush.drawState(), 1) << "without touching the draw state";
    brush.proximityChanged(proximity(QXInputEvent::PointerEraser, false));
    EXPECT_TRUE(brush.isEraseBrush());
    // One cursor post for the eraser arriving and one for it leaving; the pen tip added none.
    EXPECT_EQ(posts.cursors, cursors + 2);
    EXPECT_TRUE(posts.cursorSenderWasNil);
}

TEST(QXBrushSettings, IconFollowsSoftnessAndOpacity)
{
    QXBrushSettings brush;
    brush.setBrushRadius(200);
    // Softness 100: an even fade from the centre to the icon's edge, no hard core.
    QImage soft = brush.brushImagePushed(false);
    // The bitmap is 100 pixels wide but is shown at 11 points, so the pixel positions below are
    // measured from a centre at 50 with a radius of 50.
    ASSERT_EQ(soft.width(), 100);
    EXPECT_NEAR(soft.deviceIndependentSize().width(), 11, 1e-9);
    EXPECT_NEAR(alphaAt(soft, 50, 50), 1.0, 0.02);
    // Pixel 75 lies halfway to the edge, where an even fade has dropped to about one half; pixel
    // 95 lies nine tenths out, leaving about one tenth.
    EXPECT_NEAR(alphaAt(soft, 75, 50), 0.5, 0.05);
    EXPECT_LT(alphaAt(soft, 95, 50), 0.15);

    // Softness 0: solid to r − 0.1 (here 0.9 of the icon radius), then a fade to r.
    brush.setSoftness(0);
    QImage hard = brush.brushImagePushed(true);
    EXPECT_NEAR(alphaAt(hard, 50 + 40, 50), 1.0, 0.02);
    // Pixel 98 has its middle at 98.5, which is 48.5 from the centre. The fade runs from 45 to 50,
    // so (50 - 48.5) / 5 = 0.3 is left.
    EXPECT_NEAR(alphaAt(hard, 50 + 48, 50), 0.3, 0.06) << "48.5 of 50: three tenths into the fade";
    // The pushed icon is orange; the fade affects only its alpha, so the colour is read at the
    // solid centre.
    const QColor orange = hard.pixelColor(50, 50);
    EXPECT_NEAR(orange.red(), 251, 1);
    EXPECT_NEAR(orange.green(), 170, 1);
    EXPECT_NEAR(orange.blue(), 51, 1);

    brush.setSoftness(100);
    brush.setOpacity(50);
    // Opacity scales the whole icon, so even the centre, which was 1.0 at full opacity, drops to
    // one half.
    EXPECT_NEAR(alphaAt(brush.brushImagePushed(false), 50, 50), 0.5, 0.02);
}

TEST(QXBrushSettings, CloneSettingsShareTheBaseValuesAndPostTheirOwnNotifications)
{
    QXCloneAndStampSettings clone;
    int radiusPosts = 0;
    QXNotificationObserver observer(QXCloneAndStampSettings::QXCloneAndStampBrushRadiusDidChange, &clone,
        [&](const QXNotification&) { ++radiusPosts; });
    // The calls go through a base reference to show that they reach the clone's own setters, with
    // its limit of 200 and its own notification.
    QXBaseSettings& base = clone;
    base.setBrushRadius(300);
    EXPECT_EQ(clone.brushRadius(), 200) << "a change through the base class still clamps";
    EXPECT_EQ(radiusPosts, 1) << "and still announces itself";
    base.setPenAdjustRadius(true);
    EXPECT_TRUE(clone.penAdjustRadius());
}
