/*
 * Tests the controls that edit a single effect parameter: slider, pop-up and check box, and the
 * factory that chooses between them. The parameter is the meeting point: a control writes to it on
 * mouse or key events and must follow when it is changed from outside. show() gives a control the
 * document as its main model, a known width and an owner, so positions on the track can be worked
 * out from values. Tests that look at history settle the document before they read its level.
 */
#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "Classes/Panels/Effects/Params/QXALCParameterViewController.h"
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "Classes/Panels/Effects/Params/QXDiscreteParamViewController.h"
#include "Classes/Panels/Effects/Params/QXParamViewControllersFactory.h"
#include "Classes/Service/Models/QXOverlayPixelsManager.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Controls/Formatters/QXFormatter.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/Services/ImageIO/QXExifInfo.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace effectpanelstest;

namespace {

// Track inset of the slider: a control 214 wide has a 200-point track starting at x = 7.
constexpr int kControlWidth = 214;

class ParamControlsTest : public testing::Test {
protected:
    // Tests may change the bounds, names and values of this parameter freely, since the document
    // and its layer are built anew for each test.
    void SetUp() override
    {
        filter = doc.addFilter(QStringLiteral("HSLAdjustmentLayer"));
        effect = effectOf(filter, QStringLiteral("RAVXHSLEffect"));
        ASSERT_TRUE(effect);
        parameter = effect->parameterWithIdentifier(QStringLiteral("RedHue"));
        ASSERT_TRUE(parameter);
    }

    // Shows the control at a width whose track maps one point to one unit of a 200-wide range.
    template <class C> C* show(C* control)
    {
        // The model is set before the view is loaded, and loading is forced, so the caller can
        // reach the inner widgets at once.
        control->setMainModel(&doc);
        control->setFixedWidth(kControlWidth);
        control->resize(kControlWidth, 40);
        control->show();
        control->loadViewIfNeeded();
        // Takes ownership and deletes the control shown before, so a pointer from an earlier
        // show() must not be used after the next one.
        holder.reset(control);
        return control;
    }

    // A press and release at the slider's position of `value`.
    static void clickSliderAt(QXSSliderView* slider, double value)
    {
        slider->setFixedWidth(kControlWidth);
        // Rounds to the nearest pixel. With a range of -100 to 100 on a 200-point track from x =
        // 7, the value 50 lies at 7 + 150 = 157, so whole values are hit exactly.
        const QPoint at(int(std::lround(slider->positionForValue(value))), slider->height() - 9);
        QTest::mousePress(slider, Qt::LeftButton, {}, at);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    }

    // The events of a double click, straight to the slider (the test's own pointer state stays out of it).
    static void doubleClick(QWidget* widget, QPoint at)
    {
        const QPointF global = widget->mapToGlobal(QPointF(at));
        // Press, release, double click, release is the order in which Qt delivers a double click.
        // The releases carry no held button, because the button is already up by then.
        for (const auto [type, buttons] : { std::pair { QEvent::MouseButtonPress, Qt::LeftButton }, { QEvent::MouseButtonRelease, Qt::NoButton },
                 { QEvent::MouseButtonDblClick, Qt::LeftButton }, { QEvent::MouseButtonRelease, Qt::NoButton } }) {
            QMouseEvent event(type, QPointF(at), global, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        }
    }

    TestDocument doc;
    std::shared_ptr<QXIPLayer> filter;
    std::shared_ptr<QXIPEffect> effect;
    std::shared_ptr<QXIPParameter> parameter;
    // Declared last and so destroyed first: the control goes while its parameter, effect and
    // document still exist.
    std::unique_ptr<QWidget> holder;
};

} // namespace

TEST_F(ParamControlsTest, SliderMapsTheParameterOntoItsVisibleRange)
{
    parameter->setMinValue(0);
    parameter->setMaxValue(1);
    parameter->setDefaultValue(0);
    parameter->setVisibleMin(-100);
    parameter->setVisibleMax(100);
    // The middle of 0 to 1 must land in the middle of the visible range: -100 + 0.5 × 200 = 0.
    parameter->setValue(0.5);
    doc.settle();
    auto* control = show(new QXContinuousParamViewController(parameter));
    QXZevraneSliderView* slider = control->sliderView();
    ASSERT_TRUE(slider);
    EXPECT_DOUBLE_EQ(slider->value(), 0);
    EXPECT_DOUBLE_EQ(slider->minimumValue(), -100);
    EXPECT_DOUBLE_EQ(slider->maximumValue(), 100);
    EXPECT_DOUBLE_EQ(slider->defaultValue(), -100) << "the default 0 is marked at the lower end";

    const quint64 before = doc.level();
    // The way back from slider to parameter: (50 + 100) / 200 = 0.75.
    clickSliderAt(slider, 50);
    doc.settle();
    EXPECT_DOUBLE_EQ(parameter->value(), 0.75);
    EXPECT_FALSE(parameter->inContinuousChange()) << "set only around setValue";
    EXPECT_EQ(doc.level(), before + 1) << "the parameter registered its step";
}

TEST_F(ParamControlsTest, SliderMovedToTheCurrentValueRegistersNothing)
{
    parameter->setValue(20);
    doc.settle();
    auto* control = show(new QXContinuousParamViewController(parameter));
    const quint64 before = doc.level();
    // The position of 20 is a whole pixel at this width, so the click gives exactly the value that
    // is already set and must not leave a step in the history.
    clickSliderAt(control->sliderView(), 20);
    doc.settle();
    EXPECT_EQ(parameter->value(), 20);
    EXPECT_EQ(doc.level(), before);
}

TEST_F(ParamControlsTest, EqualBoundsMapByTheIdentityAndNeverGiveNaN)
{
    // With both bounds at 0 the usual ratio (value - min) / (max - min) would be 0 / 0, which is
    // NaN. The bounds therefore need a mapping that does not divide by their distance.
    parameter->setMinValue(0);
    parameter->setMaxValue(0);
    parameter->setDefaultValue(0);
    parameter->setVisibleMin(10);
    parameter->setVisibleMax(20);
    auto* control = show(new QXContinuousParamViewController(parameter));
    QXZevraneSliderView* slider = control->sliderView();
    EXPECT_FALSE(std::isnan(slider->value()));
    EXPECT_DOUBLE_EQ(slider->value(), 10) << "the visible lower end";
    EXPECT_FALSE(std::isnan(slider->defaultValue()));
    // Asks for a finite result and no particular number, as a range without width has no
    // meaningful value for 15.
    clickSliderAt(slider, 15);
    EXPECT_TRUE(std::isfinite(parameter->value()));
}

TEST_F(ParamControlsTest, PopUpChoiceShowsTheRoundedIndexAndWritesTensOfTheEntry)
{
    parameter->setDiscreteValues(QStringList { "A", "B", "C", "D", "E" });
    // Entries are stored as ten times their index, so 24 lies between entry 2 and entry 3 and is
    // shown as the nearer one without being rewritten.
    parameter->setValue(24);
    doc.settle();
    auto* control = show(new QXDiscreteParamViewController(parameter));
    EXPECT_EQ(control->popUp()->text(), QStringLiteral("C")) << "round(2.4)";
    EXPECT_EQ(control->collectionMenu().items()[2]->state(), int(QXSuperMenuItem::OnState));
    EXPECT_EQ(control->titleField()->text(), parameter->name());

    QTest::mouseClick(control->popUp(), Qt::LeftButton);
    ASSERT_TRUE(control->collectionMenu().isShown());
    // Entry 3 writes 3 × 10 = 30, replacing the uneven 24.
    control->collectionMenu().performItem(*control->collectionMenu().items()[3]);
    EXPECT_EQ(parameter->value(), 30);
    EXPECT_EQ(control->popUp()->text(), QStringLiteral("D"));
    EXPECT_FALSE(control->popUp()->isPushed()) << "closing the menu lets the button go";

    // Halves round away from zero: 25 gives 2.5 and so 3, and -15 gives -1.5 and so -2. Rounding
    // halves to even would turn 25 into 2, and cutting off would turn 35 into 3.
    const struct {
        double value;
        qint64 index;
    } rounding[] = { { 25, 3 }, { 15, 2 }, { -15, -2 }, { 4.9, 0 }, { 35, 4 } };
    for (const auto& c : rounding)
        EXPECT_EQ(QXDiscreteParamViewController::indexForValue(c.value), c.index) << c.value;
}

TEST_F(ParamControlsTest, CheckBoxReadsAboveZeroAsOnAndWritesTheMultiplier)
{
    // The control is made by the factory from this class name, so the test also covers the lookup
    // by name; the cast below fails if the factory fell back to another control.
    parameter->setViewControllerType(QXALCParameterViewController::kClassName);
    parameter->setValue(0.5);
    doc.settle();
    QXParamViewController* made = QXParamViewControllersFactory::controllerForParameter(parameter);
    auto* control = dynamic_cast<QXALCParameterViewController*>(made);
    ASSERT_TRUE(control);
    show(control);
    EXPECT_TRUE(control->ALCCheck()->isPushed());
    QTest::mouseClick(control->ALCCheck(), Qt::LeftButton);
    EXPECT_EQ(parameter->value(), 0);
    EXPECT_FALSE(control->ALCCheck()->isPushed());
    // Switching on again writes the multiplier, 10, and not the 0.5 the parameter held at the
    // start: the box does not remember an earlier value.
    QTest::mouseClick(control->ALCCheck(), Qt::LeftButton);
    EXPECT_EQ(parameter->value(), parameter->discreteValuesMultiplier());
    EXPECT_EQ(parameter->value(), 10);
}

TEST_F(ParamControlsTest, FactoryFallsBackForUnknownControlNames)
{
    // The names cover an unknown class, a class that exists but is no parameter control, and an
    // empty name. In each case the choice must depend on the discrete values alone.
    const struct {
        QString type;
        bool discrete;
        bool expectPopUp;
    } cases[] = {
        { QStringLiteral("QXNoSuchController"), true, true },
        { QStringLiteral("QXNoSuchController"), false, false },
        { QStringLiteral("QObject"), false, false },
        { QString(), true, true },
    };
    for (const auto& c : cases) {
        parameter->setViewControllerType(c.type);
        // The same parameter serves all the cases, so the list left by the previous one has to be
        // removed explicitly with nullopt.
        parameter->setDiscreteValues(
            c.discrete ? std::optional<QStringList>(QStringList { "x", "y" }) : std::nullopt);
        std::unique_ptr<QXParamViewController> control(
            QXParamViewControllersFactory::controllerForParameter(parameter));
        // Both casts are checked, so a null result or a third kind of control fails as well.
        EXPECT_EQ(dynamic_cast<QXDiscreteParamViewController*>(control.get()) != nullptr, c.expectPopUp)
            << c.type.toStdString();
        EXPECT_EQ(dynamic_cast<QXContinuousParamViewController*>(control.get()) != nullptr, !c.expectPopUp)
            << c.type.toStdString();
    }
}

TEST_F(ParamControlsTest, DisableNotificationReachesTheSliderOnly)
{
    auto* slider = new QXContinuousParamViewController(parameter);
    show(slider);
    // A second parameter gives each control a sender of its own, so neither notification can reach
    // the other control by mistake.
    auto popUpParameter = effect->parameterWithIdentifier(QStringLiteral("OrangeHue"));
    popUpParameter->setDiscreteValues(QStringList { "x", "y" });
    std::unique_ptr<QXDiscreteParamViewController> popUp(new QXDiscreteParamViewController(popUpParameter));
    popUp->loadViewIfNeeded();
    auto& center = QXNotificationCenter::defaultCenter();
    // The parameter is the sender and the flag is in the user info: true disables the control,
    // false enables it again.
    center.post(QXParamViewController::kQXEffectParamDisableNotificationName, parameter.get(),
        { { QXParamViewController::kQXParameterUserInfo, true } });
    center.post(QXParamViewController::kQXEffectParamDisableNotificationName, popUpParameter.get(),
        { { QXParamViewController::kQXParameterUserInfo, true } });
    EXPECT_FALSE(slider->sliderView()->isEnabled());
    EXPECT_TRUE(popUp->popUp()->isEnabled());
    center.post(QXParamViewController::kQXEffectParamDisableNotificationName, parameter.get(),
        { { QXParamViewController::kQXParameterUserInfo, false } });
    EXPECT_TRUE(slider->sliderView()->isEnabled());
}

TEST_F(ParamControlsTest, SliderFollowsItsParameterAndMovesWithSetParameter)
{
    auto* control = show(new QXContinuousParamViewController(parameter));
    // Read back without settling the document: the slider must follow the parameter's notification
    // at once.
    parameter->setValue(-40);
    EXPECT_DOUBLE_EQ(control->sliderView()->value(), -40);
    const auto other = effect->parameterWithIdentifier(QStringLiteral("BlueHue"));
    other->setValue(12);
    // Has to do two things: take over the value of the new parameter, 12, and stop listening to
    // the old one. If it kept listening, the 30 set below would move a slider that now belongs to
    // another parameter.
    control->setParameter(other);
    EXPECT_DOUBLE_EQ(control->sliderView()->value(), 12);
    parameter->setValue(30);
    EXPECT_DOUBLE_EQ(control->sliderView()->value(), 12) << "the old parameter is no longer heard";
}

TEST_F(ParamControlsTest, NumberFormatterOnlyWithAFormatOrAMultiplier)
{
    auto* control = show(new QXContinuousParamViewController(parameter));
    EXPECT_FALSE(control->sliderView()->numberFormatter())
        << "no format, no multiplier: the slider's own text";
    const auto other = effect->parameterWithIdentifier(QStringLiteral("GreenHue"));
    // The multiplier turns the stored value into the shown one, 12.25 × 2 = 24.5, and the format
    // gives it one decimal.
    other->setNumberFormat(QStringLiteral("%.1f"));
    other->setNumberMultiplier(2.0);
    other->setValue(12.25);
    // The control is already loaded, so the formatter must be set up on the change of parameter
    // and not just when the view is built.
    control->setParameter(other);
    ASSERT_TRUE(control->sliderView()->numberFormatter());
    EXPECT_EQ(control->sliderView()->valueText(), QStringLiteral("24.5"));
}

TEST_F(ParamControlsTest, WhiteOverlaySliderMarksItsDragAndClearsBothAtTheEnd)
{
    auto* control = show(new QXContinuousParamViewController(parameter));
    // Chooses which of the two overlay flags a drag sets; the black one must stay off throughout.
    control->setHandleWhitePixels(true);
    QXOverlayPixelsManager& overlay = doc.state->overlayPixelsManager();
    QXZevraneSliderView* slider = control->sliderView();
    const QPoint from(int(slider->positionForValue(0)), slider->height() - 9);
    const QPoint to(int(slider->positionForValue(40)), slider->height() - 9);
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    // The flag is read between move and release, the stretch in which it must be set. If the
    // release did not clear it, the overlay would count as still being dragged.
    QTest::mouseMove(slider, to);
    EXPECT_TRUE(overlay.whiteOverlaySliderIsDragging());
    EXPECT_FALSE(overlay.blackOverlaySliderIsDragging());
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
    EXPECT_FALSE(overlay.whiteOverlaySliderIsDragging());
    EXPECT_FALSE(overlay.blackOverlaySliderIsDragging());
}

TEST_F(ParamControlsTest, HighlightedCallbackReachesTheSliderBeforeAndAfterLoading)
{
    QList<bool> calls;
    auto* control = new QXContinuousParamViewController(parameter);
    // Set before the view is loaded, so the control has to keep the callback and pass it on once
    // there is a slider.
    control->setHighlightedCallback([&](bool on) { calls << on; });
    show(control);
    // Enter and leave are sent by hand, so the result does not depend on where the real pointer
    // is.
    QEvent leave(QEvent::Leave);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(control->sliderView(), &enter);
    QCoreApplication::sendEvent(control->sliderView(), &leave);
    EXPECT_EQ(calls, QList<bool>({ true, false }));
    // Stores the opposite of what it is told, so the same enter event gives false where the first
    // callback would have added true.
    control->setHighlightedCallback([&](bool on) { calls << !on; });
    QCoreApplication::sendEvent(control->sliderView(), &enter);
    EXPECT_EQ(calls.last(), false) << "a new callback goes to the loaded slider at once";
}

TEST_F(ParamControlsTest, TrackGradientTakesTheRawColoursOnlyOnARawImage)
{
    const QList<QColor> plain { Qt::black, Qt::white }, raw { Qt::blue, Qt::yellow };
    parameter->setDefaultGradientColors(plain);
    parameter->setRawGradientColors(raw);
    // Compares the colours alone and leaves out the positions of the gradient stops.
    const auto colours = [](QXSSliderView* slider) {
        QList<QColor> list;
        for (const auto& stop : slider->trackGradient())
            list << stop.second;
        return list;
    };
    auto* control = show(new QXContinuousParamViewController(parameter));
    EXPECT_EQ(colours(control->sliderView()), plain) << "not a RAW image";

    const auto initial = doc.processor->initialLayer();
    ASSERT_TRUE(initial);
    QXExifInfo exif;
    // The flag comes from the Exif data of the document's initial layer, not from the parameter or
    // the effect.
    exif.setIsRaw(true);
    initial->setExifInfo(exif);
    // A new control is made after the flag has changed, and showing it deletes the previous one.
    auto* rawControl = show(new QXContinuousParamViewController(parameter));
    EXPECT_EQ(colours(rawControl->sliderView()), raw);
    parameter->setRawGradientColors({});
    auto* fallback = show(new QXContinuousParamViewController(parameter));
    EXPECT_EQ(colours(fallback->sliderView()), plain) << "a RAW image without RAW colours";
}

// A value typed into the slider: a double click on the value opens the field, Return takes the
// number in the shown units (clamped), a text that is no number is refused loudly and stays, Escape
// leaves the value; a double click on the track still gives the default.
TEST_F(ParamControlsTest, TypedValuesReachTheParameterInTheShownUnits)
{
    const auto other = effect->parameterWithIdentifier(QStringLiteral("GreenHue"));
    other->setNumberFormat(QStringLiteral("%.1f"));
    // From here on shown and stored values differ by a factor of 2, so a typed number written
    // without conversion would be noticed.
    other->setNumberMultiplier(2.0);
    other->setValue(10);
    doc.settle();
    auto* control = show(new QXContinuousParamViewController(other));
    QXZevraneSliderView* slider = control->sliderView();
    slider->setFixedWidth(kControlWidth);
    // Opens the field by a double click on the value text, types and ends with the given key. It
    // returns early if the field did not open, since the steps after that need it. The shown text
    // must be selected, or the typed digits would be added to it.
    const auto type = [&](const QString& text, int key) {
        doubleClick(slider, slider->valueTextRect().center().toPoint());
        EXPECT_TRUE(slider->isTyping());
        if (!slider->isTyping())
            return;
        EXPECT_EQ(slider->typingField()->selectedText(), slider->typingField()->text()) << "typing replaces the shown value";
        QTest::keyClicks(slider->typingField(), text);
        QTest::keyClick(slider->typingField(), Qt::Key(key));
        doc.settle();
    };
    // Stored is typed divided by 2: 24.5 gives 12.25 and -7 gives -3.5. 9999 would give 4999.5,
    // far outside the range, and is held at the maximum.
    const struct {
        QString typed;
        double value; // stored
    } cases[] = { { QStringLiteral("24.5"), 12.25 }, { QStringLiteral("-7"), -3.5 }, { QStringLiteral("9999"), slider->maximumValue() } };
    for (const auto& c : cases) {
        const quint64 before = doc.level();
        type(c.typed, Qt::Key_Return);

        EXPECT_FALSE(slider->isTyping()) << c.typed.toStdString();
        EXPECT_DOUBLE_EQ(slider->value(), c.value) << c.typed.toStdString();
        EXPECT_EQ(doc.level(), before + 1) << "one typed value, one step";
    }
    const double kept = other->value();
    // The beep count is a running total, so the difference is checked and not the number itself.
    const int beeps = QXFormatter::beepCount();
    type(QStringLiteral("abc"), Qt::Key_Return);
    EXPECT_EQ(QXFormatter::beepCount(), beeps + 1);
    EXPECT_TRUE(slider->isTyping()) << "refused, the field stays";
    // Closes the field that the refused text left open, so that the next call to type() starts
    // from a closed one.
    QTest::keyClick(slider->typingField(), Qt::Key_Escape);
    EXPECT_FALSE(slider->isTyping());
    type(QStringLiteral("30"), Qt::Key_Escape);
    EXPECT_EQ(other->value(), kept) << "Escape leaves the value";

    // The value is still at the maximum from the last accepted entry, so a return to the default
    // is a visible change. The point lies on the track, where a double click must not open the
    // field.
    doubleClick(slider, QPoint(int(slider->positionForValue(0)), slider->height() - 9));
    doc.settle();
    EXPECT_FALSE(slider->isTyping());
    EXPECT_DOUBLE_EQ(other->value(), other->defaultValue());
}

// Shift slows a drag to a tenth, from where the knob stands.
TEST_F(ParamControlsTest, ShiftDragsTheKnobFinely)
{
    auto* control = show(new QXContinuousParamViewController(parameter));
    QXZevraneSliderView* slider = control->sliderView();
    slider->setFixedWidth(kControlWidth);
    const int y = slider->height() - 9;
    const QPoint at(int(std::lround(slider->positionForValue(0))), y);
    // Pressed 40 points away from the knob, where a press without Shift would move the knob to the
    // pointer.
    QTest::mousePress(slider, Qt::LeftButton, Qt::ShiftModifier, at + QPoint(40, 0));
    EXPECT_DOUBLE_EQ(slider->value(), 0) << "a fine press does not jump";
    // Built by hand because QTest::mouseMove() takes no modifiers, and the slider needs to see
    // Shift and the held button.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(60, 0)), QPointF(slider->mapToGlobal(at + QPoint(60, 0))),
        Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(slider, &move);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::ShiftModifier, at + QPoint(60, 0));
    doc.settle();
    const double perPoint = (slider->maximumValue() - slider->minimumValue()) / slider->trackRect().width();
    // Only the way from the press counts, 60 - 40 = 20 points, and a tenth of that: at one unit
    // per point the knob moves by 2. Measured from the knob it would be 6.
    EXPECT_NEAR(slider->value(), 20 * perPoint / 10, 1e-9);
    EXPECT_NEAR(parameter->value(), slider->value(), 1e-9);
}

// The value text types on a double click, but a press there that drags still slides the knob.
TEST_F(ParamControlsTest, APressOnTheValueTextClicksOrDrags)
{
    auto* control = show(new QXContinuousParamViewController(parameter));
    QXZevraneSliderView* slider = control->sliderView();
    slider->setFixedWidth(kControlWidth);
    const QPoint onText = slider->valueTextRect().center().toPoint();
    const double before = slider->value();
    QTest::mouseClick(slider, Qt::LeftButton, {}, onText);
    doc.settle();
    EXPECT_DOUBLE_EQ(slider->value(), before) << "a click on the value leaves the knob";

    // A quarter of the way up the range, for example -50 between -100 and 100, which is clearly
    // away from the starting value.
    const double target = slider->minimumValue() + (slider->maximumValue() - slider->minimumValue()) / 4;
    const QPoint to(int(std::lround(slider->positionForValue(target))), onText.y());
    // Starts on the same point as the click above, so only the movement that follows can make it a
    // drag. The target has the same height, which keeps the drag on the line of the text.
    QTest::mousePress(slider, Qt::LeftButton, {}, onText);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(slider->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(slider, &move);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
    doc.settle();
    // The pointer stops on a whole pixel, so the value may be off by what one point of the track
    // is worth.
    EXPECT_NEAR(slider->value(), target, (slider->maximumValue() - slider->minimumValue()) / slider->trackRect().width());
    EXPECT_NEAR(parameter->value(), slider->value(), 1e-9);
}
