#include "tests/AppTools/FilterModes/FilterModesTestSupport.h"

#include "Classes/Service/Settings/QXSunLightRaysSettings.h"
#include "Classes/Tools/SunRays/QXSunLightRaysControlView.h"
#include "Classes/Tools/SunRays/QXSunLightRaysEffectViewController.h"

using namespace filtermodestest;

namespace {

// Sun rays on a 600 × 400 image, mode 1009 entered from the panel.
class SunRaysModeTest : public FilterModesTest {
protected:
    bool enterSunRays()
    {
        if (!openSettled())
            return false;
        filter = addFilter(QStringLiteral("SunLightRaysAdjustmentLayer"));
        effect = effectOf(filter, QStringLiteral("RAVXSunLightRaysEffect"));
        if (!effect)
            return false;
        x()->setValue(50);
        y()->setValue(50);
        settle();
        panel = enterFrom<QXSunLightRaysEffectViewController>(filter, QXModeSunLightRays);
        return panel != nullptr;
    }
    QXSunLightRaysControlView* sun() const
    {
        for (QWidget* child : canvas()->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<QXSunLightRaysControlView*>(child); found && found->isVisible())
                return found;
        return nullptr;
    }
    std::shared_ptr<QXIPParameter> x() const { return effect->parameterWithIdentifier(QStringLiteral("X")); }
    std::shared_ptr<QXIPParameter> y() const { return effect->parameterWithIdentifier(QStringLiteral("Y")); }
    // The sun's place in widget-free y-up points of the control.
    QPointF sunPoint() const { return sun()->originFromRelativeOrigin(); }
    void hover(const QPointF& at) { sendMouse(sun(), QEvent::MouseMove, at, Qt::NoButton); }

    std::shared_ptr<QXIPLayer> filter;
    std::shared_ptr<QXIPEffect> effect;
    QXSunLightRaysEffectViewController* panel = nullptr;
};

} // namespace

// Dragged far to the right the sun stops at 1.5 image widths (X 150); coming back, it moves
// only once the pointer has passed the place where it stopped.
TEST_F(SunRaysModeTest, TheDragStopsAtOneAndAHalfWidthsAndWaitsForThePointerToComeBack)
{
    ASSERT_TRUE(enterSunRays());
    QXSunLightRaysControlView* view = sun();
    ASSERT_TRUE(view);
    const QRectF bounds = view->imageBounds();
    ASSERT_GT(bounds.width(), 100);
    const QPointF start = sunPoint();
    EXPECT_NEAR(start.x(), bounds.center().x(), 1);
    hover(start);
    ASSERT_EQ(view->state(), 1);
    sendMouse(view, QEvent::MouseButtonPress, start);
    const double far = start.x() + 2 * bounds.width();
    sendMouse(view, QEvent::MouseMove, QPointF(far, start.y()));
    settle();
    EXPECT_NEAR(x()->value(), 150, 1e-6);
    EXPECT_NEAR(y()->value(), 50, 1e-6);
    const double stop = bounds.left() + 1.5 * bounds.width();
    sendMouse(view, QEvent::MouseMove, QPointF((far + stop) / 2, start.y()));
    settle();
    EXPECT_NEAR(x()->value(), 150, 1e-6) << "still beyond the stop point";
    sendMouse(view, QEvent::MouseMove, QPointF(stop - bounds.width() * 0.25, start.y()));
    sendMouse(view, QEvent::MouseButtonRelease, QPointF(stop - bounds.width() * 0.25, start.y()), Qt::NoButton);
    settle();
    EXPECT_NEAR(x()->value(), 125, 0.5);
}

// Away from the sun a drag moves nothing; right after a release the sun is held wherever the
// pointer is, so a drag from there moves it by the drag's way.
TEST_F(SunRaysModeTest, OnlyAPressOnTheSunOrRightAfterAReleaseMovesIt)
{
    ASSERT_TRUE(enterSunRays());
    QXSunLightRaysControlView* view = sun();
    ASSERT_TRUE(view);
    const QRectF bounds = view->imageBounds();
    const QPointF sunAt = sunPoint();
    const QPointF away = sunAt + QPointF(16, 0);
    hover(away);
    EXPECT_EQ(view->state(), 0);
    sendMouse(view, QEvent::MouseButtonPress, away);
    sendMouse(view, QEvent::MouseMove, away + QPointF(60, 0));
    sendMouse(view, QEvent::MouseButtonRelease, away + QPointF(60, 0), Qt::NoButton);
    settle();
    EXPECT_NEAR(x()->value(), 50, 1e-6) << "a press 16 points away moved nothing";
    EXPECT_EQ(view->state(), 1) << "a release leaves the sun held";
    const QPointF from = away + QPointF(60, 0);
    sendMouse(view, QEvent::MouseButtonPress, from);
    sendMouse(view, QEvent::MouseMove, from + QPointF(-bounds.width() * 0.2, 0));
    sendMouse(view, QEvent::MouseButtonRelease, from + QPointF(-bounds.width() * 0.2, 0), Qt::NoButton);
    settle();
    EXPECT_NEAR(x()->value(), 30, 0.5);
}

// The marker follows the parameters when the panel resets them; changing the active layer ends
// the mode.
TEST_F(SunRaysModeTest, AResetMovesTheMarkerAndAnActiveLayerChangeEndsTheMode)
{
    ASSERT_TRUE(enterSunRays());
    QXSunLightRaysControlView* view = sun();
    ASSERT_TRUE(view);
    x()->setValue(10);
    settle();
    EXPECT_NEAR(view->relativeOrigin().x(), 0.1, 1e-9);
    effect->resetParams();
    settle();
    const double defaultX = x()->defaultValue();
    EXPECT_NEAR(view->relativeOrigin().x(), defaultX / 100, 1e-9);

    const auto other = processor()->createLayer();
    ASSERT_TRUE(other);
    processor()->setActiveLayer(other);
    settle();
    EXPECT_EQ(state().currentMode(), quint64(QXModeHand));
    EXPECT_FALSE(state().sunLightRaysSettings());
    EXPECT_FALSE(sun()) << "the marker went with the mode";
}
