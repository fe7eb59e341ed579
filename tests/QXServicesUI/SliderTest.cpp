/*
 * Tests the linear mapping arithmetic and the slider, which turns positions on its track into
 * values and back. The mapping does not limit its result, while the slider keeps values within its
 * minimum and maximum. User drags reach the change and end blocks; setValue() from code does not.
 * The slider's text goes through the mapper and then the formatter, and stays empty for a zero the
 * user has not yet touched.
 */
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/Formatters/QXPercentFormatter.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"
#include "tests/common/MouseSupport.h"

#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(KRCommonMapping, MapsLinearlyWithoutClamping)
{
    struct Case {
        double value, oldMin, oldMax, newMin, newMax, expected;
    };
    // Worked for the second row: (150 - 0) * 0.02 - 1 = 2. In the last row the slope is -1, so (3
    // - 1) * -1 + 5 = 3.
    const Case cases[] = {
        { 50, 0, 100, -1, 1, 0 },
        { 150, 0, 100, -1, 1, 2 }, // outside the old range lands outside the new one
        { -50, 0, 100, -1, 1, -2 }, { 0, 0, 100, 10, 20, 10 }, { 100, 0, 100, 10, 20, 20 },
        { 3, 1, 5, 5, 1, 3 }, // a falling range
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(KRCommon::mappedValue(c.value, c.oldMin, c.oldMax, c.newMin, c.newMax), c.expected)
            << c.value;
    // The mapping in two steps: the slope is 2 / 100 = 0.02, then (25 - 0) * 0.02 - 1 = -0.5.
    EXPECT_DOUBLE_EQ(KRCommon::slopeWithOldMin(0, 100, -1, 1), 0.02);
    EXPECT_DOUBLE_EQ(KRCommon::mapValue(25, 0.02, 0, -1), -0.5);
    EXPECT_FALSE(
        std::isfinite(KRCommon::mappedValue(1, 5, 5, 0, 1))); // equal bounds: callers keep them apart
}

struct SliderTest : ::testing::Test {
    QXZevraneSliderView slider;
    void SetUp() override
    {
        slider.resize(214, 38);
        slider.setMinimumValue(-100);
        slider.setMaximumValue(100);
        slider.setDefaultValue(0);
    }
};

TEST_F(SliderTest, TrackPositionsAndValuesMapBothWaysAndTheKnobStaysInRange)
{
    const QRectF track = slider.trackRect();
    EXPECT_DOUBLE_EQ(slider.valueForPosition(track.left()), -100);
    EXPECT_DOUBLE_EQ(slider.valueForPosition(track.center().x()), 0);
    EXPECT_DOUBLE_EQ(slider.valueForPosition(track.right()), 100);
    // The knob cannot leave the track: points beyond it give the range's ends.
    EXPECT_DOUBLE_EQ(slider.valueForPosition(track.right() + 50), 100);
    EXPECT_DOUBLE_EQ(slider.valueForPosition(-20), -100);
    // 50 lies 150 steps into a range of 200, hence three quarters of the track.
    EXPECT_DOUBLE_EQ(slider.positionForValue(50), track.left() + track.width() * 0.75);
    slider.setValue(400);
    EXPECT_DOUBLE_EQ(slider.value(), 100);
}

TEST_F(SliderTest, UserDragsCallTheBlocksAndTheEndCallSeesStateEnded)
{
    std::vector<double> changes;
    std::vector<std::pair<double, int>> ends;
    slider.setDidChangeBlock([&](double v) { changes.push_back(v); });
    // The state is copied during the call, because the test is about what the end block itself
    // sees.
    slider.setDidEndChangingBlock([&](double v) { ends.emplace_back(v, int(slider.state())); });
    slider.show();
    const QRectF track = slider.trackRect();
    const int y = int(track.center().y());
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(int(track.center().x()), y));
    QTest::mouseMove(&slider, QPoint(int(track.right()), y));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(int(track.right()), y));
    ASSERT_FALSE(changes.empty());
    EXPECT_NEAR(changes.back(), 100, 1e-9);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].second, int(QXSSliderView::Ended));
    changes.clear();
    slider.setValue(10); // from code: no blocks
    EXPECT_TRUE(changes.empty());
}

TEST_F(SliderTest, TextUsesMapperAndFormatterAndHidesZeroUntilFirstChange)
{
    EXPECT_EQ(slider.valueText(), ""); // a fresh zero reads as not set
    slider.setValue(25);
    EXPECT_EQ(slider.valueText(), "25");
    auto percent = std::make_shared<QXPercentFormatter>();
    slider.setNumberFormatter(percent);
    slider.setValueMapper([](double v) { return v / 2; });
    // The mapper halves 25 to 12.5, which the formatter shows rounded up.
    EXPECT_EQ(slider.valueText(), "13%");
    slider.setValue(0);
    EXPECT_EQ(slider.valueText(), "");
    slider.show();
    // The value is zero before this too. The double-click on the knob marks it as changed, which
    // setValue(0) did not.
    testsupport::doubleClick(&slider, slider.knobRectFlipped(false).center().toPoint());
    EXPECT_TRUE(slider.isChangedValue());
    EXPECT_EQ(slider.valueText(), "0%"); // once moved, zero is a value like any other
}

} // namespace
