/*
 * Checks that a gradient's effect parameters, its on-canvas control and the option bar stay in
 * step while the tuning mode is on. The parameters hold degrees and 0-based scales, while the
 * control holds radians and fractions of the image as shown, so values are converted on the way to
 * the canvas and back for the current orientation. The fixture adds the filter and enters the
 * mode; tests then write parameters, feed reports or mouse events to the control, and read the
 * other side after settle(). The conversion table is also tested alone, and the title test uses a
 * view model of its own without entering the mode.
 */
#include "tests/AppTools/FilterModes/FilterModesTestSupport.h"

#include "Classes/Canvas/Tools/QXGradientValues.h"
#include "Classes/Panels/Effects/Special/QXAdjustableGradientEffectViewController.h"
#include "Classes/Service/Models/QXActiveFilterModel.h"
#include "Classes/Tools/Gradient/QXAdjustableGradientControlView.h"
#include "Classes/Tools/Gradient/QXTopBottomControlViewController.h"
#include "Classes/Tools/Gradient/QXTopBottomTuningModeViewController.h"
#include "Classes/Tools/Gradient/QXTopBottomViewModel.h"

#include <cmath>
#include <numbers>

using namespace filtermodestest;

namespace {

constexpr double kPi = std::numbers::pi;

// An adjustable gradient on the image, its mode (1005) entered from its panel.
class TuningControlsTest : public FilterModesTest {
protected:
    // Must succeed before any helper below is used, since they read the effect and the mode's
    // widgets. A missing effect leaves the panel null, so the mode is never requested and the
    // result is false.
    bool enterTuning()
    {
        if (!openSettled())
            return false;
        filter = addFilter(QStringLiteral("AdjustableGradientAdjustmentLayer"));
        effect = effectOf(filter, QStringLiteral("RAVXAdjustableGraduatedEffect"));
        panel = effect ? enterFrom<QXAdjustableGradientEffectViewController>(filter, QXModeAdjGradient) : nullptr;
        return panel != nullptr;
    }
    QXTopBottomTuningModeViewController* bar() const { return dynamic_cast<QXTopBottomTuningModeViewController*>(optionBar()); }
    // Searches the canvas's whole widget tree and returns the first match, or null while the mode
    // has made no control.
    QXTopBottomControlViewController* control() const
    {
        for (QWidget* child : canvas()->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<QXTopBottomControlViewController*>(child))
                return found;
        return nullptr;
    }
    double value(const char* identifier) const { return effect->parameterWithIdentifier(QString::fromLatin1(identifier))->value(); }
    // Takes parameter units: degrees for the rotation, 0 to 100 for the shifts, 0 to 200 for the
    // blend. The four writes go straight to the effect, past the control, and are settled together
    // at the end.
    void setValues(double rotation, double horizontal, double vertical, double blend)
    {
        for (const auto& [identifier, v] : { std::pair { "Rotation", rotation }, std::pair { "HorizontalShift", horizontal },
                                             std::pair { "VerticalShift", vertical }, std::pair { "Blend", blend } })
            effect->parameterWithIdentifier(QString::fromLatin1(identifier))->setValue(v);
        settle();
    }
    quint64 level() const { return document->historyManager()->currentLevelOfHistory(); }

    // The fixture shares ownership of the layer and effect; the panel below is a plain pointer it
    // does not own.
    std::shared_ptr<QXIPLayer> filter;
    std::shared_ptr<QXIPEffect> effect;
    QXAdjustableGradientEffectViewController* panel = nullptr;
};

} // namespace

// Model → control → model gives the values back for every orientation.
TEST(TuningTable, RoundTripsForEveryOrientation)
{
    // Neither model is centred or symmetric, so a swapped axis or a lost sign in one orientation
    // cannot cancel out unnoticed. Angles are in radians.
    for (quint64 o = 1; o <= 8; ++o)
        for (const QXGradientValues model : { QXGradientValues { 0.3, 0.2, 0.7 }, QXGradientValues { -2.5, 0.9, 0.05 } }) {
            const QXGradientValues back = ConvertGradientValues(o, ConvertGradientValuesToControl(o, model));
            EXPECT_NEAR(back.angle, model.angle, 1e-9) << o;
            EXPECT_NEAR(back.x, model.x, 1e-9) << o;
            EXPECT_NEAR(back.y, model.y, 1e-9) << o;
        }
    // 9 lies just past the valid orientations 1 to 8 and gives zeros instead of passing the input
    // through.
    const QXGradientValues outside = ConvertGradientValuesToControl(9, { 1, 0.5, 0.5 });
    EXPECT_EQ(outside.angle, 0);
    EXPECT_EQ(outside.x, 0);
}

// The on-canvas control shows the parameters in each orientation, and its own report of what
// it shows changes none of them: the canvas and the effect agree both ways.
TEST_F(TuningControlsTest, TheControlShowsTheParametersInEveryOrientationAndReportsThemBack)
{
    ASSERT_TRUE(enterTuning());
    auto* shown = control();
    ASSERT_TRUE(shown && shown->gradientControlView()) << "the canvas made the tuning control";
    EXPECT_TRUE(shown->gradientControlView()->isVisible());
    setValues(30, 20, 70, 50);
    for (quint64 o = 1; o <= 8; ++o) {
        processor()->setOrientation(o);
        settle();
        const auto* view = shown->gradientControlView();
        // Before orientation is applied, the control's tilt is the negated rotation in radians and
        // its y runs against the vertical shift: Rotation 30 becomes -30°, HorizontalShift 20
        // becomes 0.2 and VerticalShift 70 becomes 1 - 0.7 = 0.3.
        const QXGradientValues expected
            = ConvertGradientValuesToControl(o, { -30 * kPi / 180, 0.2, 0.3 });
        EXPECT_NEAR(view->relativeOrigin().x(), expected.x, 1e-6) << o;
        EXPECT_NEAR(view->relativeOrigin().y(), expected.y, 1e-6) << o;
        // The height is the blend over its maximum, 50 / 200 = 0.25, and does not depend on the
        // orientation.
        EXPECT_NEAR(view->relativeHeight(), 0.25, 1e-6) << o;
        // Feeding the control's own values back runs the inverse conversion. An error there would
        // shift the parameters, and later passes would start from the shifted values.
        shown->controlDidChange(view->tilt(), view->relativeHeight(), view->relativeOrigin().x(), view->relativeOrigin().y());
        EXPECT_NEAR(value("Rotation"), 30, 1e-6) << o;
        EXPECT_NEAR(value("HorizontalShift"), 20, 1e-6) << o;
        EXPECT_NEAR(value("VerticalShift"), 70, 1e-6) << o;
        EXPECT_NEAR(value("Blend"), 50, 1e-6) << o;
    }
}

// Rotation past 180 wraps once by 360, and what is still beyond the range is clamped; the shifts
// and blend are clamped too. One report makes at most one history step.
TEST_F(TuningControlsTest, ReportsWrapAndClampAndMakeOneStepEach)
{
    ASSERT_TRUE(enterTuning());
    auto* shown = control();
    ASSERT_TRUE(shown);
    setValues(0, 50, 50, 25);
    // Read after the setup has settled, so the steps made by setValues are not counted.
    const quint64 before = level();
    struct Case {
        double tiltDegrees, height, x, y;
        double rotation, horizontal, vertical, blend;
    };
    // Tilt -190 means rotation 190, which wraps to -170. Tilt -600 means 600, which wraps once to
    // 240 and is then clamped to 180; tilt 600 mirrors that to -180. Height 2.0 gives 400, cut to
    // 200, and y -0.3 gives (1 + 0.3) * 100 = 130, cut to 100.
    for (const Case& c : { Case { -190, 0.1, 0.25, 0.75, -170, 25, 25, 20 }, Case { -600, 2.0, 1.4, -0.3, 180, 100, 100, 200 },
                           Case { 600, -1, -0.2, 1.2, -180, 0, 0, 0 } }) {
        shown->controlDidChange(c.tiltDegrees * kPi / 180, c.height, c.x, c.y);
        settle();
        EXPECT_NEAR(value("Rotation"), c.rotation, 1e-9) << c.tiltDegrees;
        EXPECT_NEAR(value("HorizontalShift"), c.horizontal, 1e-9) << c.tiltDegrees;
        EXPECT_NEAR(value("VerticalShift"), c.vertical, 1e-9) << c.tiltDegrees;
        EXPECT_NEAR(value("Blend"), c.blend, 1e-9) << c.tiltDegrees;
    }
    EXPECT_EQ(level(), before + 3) << "one step per report";
    const auto* model = shown->topBottomViewModel().get();
    ASSERT_TRUE(model);
    // Writes the blend back to itself, then the last report is repeated. Its raw numbers are out
    // of range, but once clamped they equal the stored -180, 0, 0 and 0, so no history step may
    // appear.
    const_cast<QXTopBottomViewModel*>(model)->setBlend(model->blend());
    shown->controlDidChange(600 * kPi / 180, -1, -0.2, 1.2);
    settle();
    EXPECT_EQ(level(), before + 3) << "equal values write nothing";
}

// With the image turned by 180°, dragging the band's centre to the lower left of the shown
// image puts it near HorizontalShift 100 and VerticalShift 0.
TEST_F(TuningControlsTest, ADragInOrientationThreeMovesTheCentreInTheStoredImage)
{
    ASSERT_TRUE(enterTuning());
    processor()->setOrientation(3);
    settle();
    setValues(0, 50, 50, 25);
    auto* shown = control();
    ASSERT_TRUE(shown);
    QWidget* view = shown->gradientControlView();
    // Keeps the 2-point margin used at the end of the drag below 2 % of the width, within what the
    // limit of 97 allows.
    ASSERT_GT(view->width(), 100);
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    sendMouse(view, QEvent::MouseMove, centre, Qt::NoButton); // the hover finds the centre
    sendMouse(view, QEvent::MouseButtonPress, centre);
    // Moves in five steps from 80 % of the centre's coordinates down to (2, 2). Near the shown
    // corner (0, 0) the half turn gives stored (1, 1), hence HorizontalShift 100 and VerticalShift
    // (1 - 1) * 100 = 0.
    for (double f = 0.8; f >= 0; f -= 0.2)
        sendMouse(view, QEvent::MouseMove, QPointF(centre.x() * f + 2, centre.y() * f + 2));
    sendMouse(view, QEvent::MouseButtonRelease, QPointF(2, 2), Qt::NoButton);
    settle();
    EXPECT_GT(value("HorizontalShift"), 97);
    EXPECT_LT(value("VerticalShift"), 3);
}

// A new orientation redraws the control without writing any parameter.
TEST_F(TuningControlsTest, AnOrientationChangeRedrawsWithoutWriting)
{
    ASSERT_TRUE(enterTuning());
    // Off-centre shifts matter here: a band at 50, 50 would keep its origin in every orientation
    // and the last comparison of origins would fail.
    setValues(10, 20, 30, 40);
    auto* shown = control();
    ASSERT_TRUE(shown);
    const QPointF before = shown->gradientControlView()->relativeOrigin();
    int writes = 0;
    // Created after setValues so that only writes caused by the orientation change are counted.
    // The counter is declared first because the callback holds a reference to it.
    QXNotificationObserver changes(QXIPEffect::kQXEffectParameterDidChange, effect.get(), [&](const QXNotification&) { ++writes; });
    processor()->setOrientation(6);
    settle();
    EXPECT_EQ(writes, 0);
    EXPECT_NE(shown->gradientControlView()->relativeOrigin(), before);
    EXPECT_NEAR(value("Rotation"), 10, 1e-9);
}

// The bar: the filter's name in capitals, the values as titles, the popovers' ranges, and a
// fine-tune drag that stops at the range's end.
TEST_F(TuningControlsTest, TheBarTitlesClampsAndOpensItsPopovers)
{
    ASSERT_TRUE(enterTuning());
    auto* tuning = bar();
    ASSERT_TRUE(tuning);
    EXPECT_EQ(tuning->titleLabel()->text(), QStringLiteral("ADJUSTABLE GRADIENT"));
    // Fractions show rounding to the nearest whole number: -12.4 reads -12 and 33.6 reads 34.
    setValues(-12.4, 33.6, 50, 5);
    EXPECT_EQ(tuning->rotationButton()->text(), QStringLiteral("-12\u00B0"));
    EXPECT_EQ(tuning->horizontalShiftButton()->text(), QStringLiteral("34"));
    EXPECT_EQ(tuning->blendButton()->text(), QStringLiteral("5"));

    QXFineTuneTextField* field = tuning->blendLabel();
    const QPointF start(field->width() - 2, field->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, start, field->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    // 400 points to the left is far more than a blend of 5 needs to reach 0, so the exact 0 below
    // shows clamping rather than a lucky distance.
    const QPointF end(start.x() - 400, start.y());
    QMouseEvent move(QEvent::MouseMove, end, field->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, end, field->mapToGlobal(end), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(field, &release);
    settle();
    EXPECT_EQ(value("Blend"), 0) << "stopped at 0";

    struct Popover {
        QXButton* button;
        // A getter rather than a pointer, so the popover is looked up only after the click that
        // opens it.
        QXSingleSliderPopoverController* (QXTopBottomTuningModeViewController::*open)() const;
        double minimum, maximum, defaultValue;
    };
    for (const Popover& p :
         { Popover { tuning->rotationButton(), &QXTopBottomTuningModeViewController::rotationSliderPopoverController, -180, 180, 0 },
           Popover { tuning->horizontalShiftButton(), &QXTopBottomTuningModeViewController::horizontalShiftSliderPopoverController, 0,
                     100, 50 },
           Popover { tuning->blendButton(), &QXTopBottomTuningModeViewController::blendSliderPopoverController, 0, 200, 25 } }) {
        p.button->click();
        testsupport::spinEventLoop(50);
        QXSingleSliderPopoverController* popover = (tuning->*p.open)();
        ASSERT_TRUE(popover);
        EXPECT_EQ(popover->minValue, p.minimum);
        EXPECT_EQ(popover->maxValue, p.maximum);
        EXPECT_EQ(popover->defaultValue, p.defaultValue);
        popover->closePopover();
        // Lets the closing finish before the next button is clicked.
        testsupport::spinEventLoop(50);
    }
}

// The title names the three gradients and nothing else.
TEST_F(TuningControlsTest, TheTitleIsEmptyForAnotherEffect)
{
    ASSERT_TRUE(openSettled());
    QXActiveFilterModel& active = state().activeFilterModel();
    QXTopBottomViewModel model;
    model.setActiveFilterModel(&active);
    for (const auto& [layer, identifier, title] :
         { std::tuple { "BiColorAdjustmentLayer", "RAVXBiColorEffect", "Bi-Color Toning" },
           std::tuple { "GraduatedNaturalDensityAdjustmentLayer", "RAVXToolGraduatedNaturalDensityEffect", "Top & Bottom Lighting" },
           std::tuple { "VignetteAdjustmentLayer", "RAVXVignetteEffect", "" } }) {
        // The view model was attached once, before the loop, so each title has to come from the
        // effect that is current at the time of the call.
        active.setTopBottomEffect(effectOf(addFilter(QString::fromLatin1(layer)), QString::fromLatin1(identifier)));
        EXPECT_EQ(model.title(), QString::fromUtf8(title)) << identifier;
    }
    // The loop ends with the vignette active; without a rotation parameter the model reports 0.
    EXPECT_FALSE(model.rotationParam()) << "a vignette has no rotation";
    EXPECT_EQ(model.rotation(), 0);
    // The active filter model belongs to the shared state and outlives this test's local view
    // model, so the effect is taken out again.
    active.setTopBottomEffect(nullptr);
}
