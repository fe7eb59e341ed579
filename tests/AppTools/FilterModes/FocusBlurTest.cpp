#include "tests/AppTools/FilterModes/FilterModesTestSupport.h"

#include "Classes/Canvas/Compare/QXPreviewAdditionalToolbar.h"
#include "Classes/Canvas/Tools/QXGradientValues.h"
#include "Classes/Masks/Gradient/QXRadialGradientControlView.h"
#include "Classes/Tools/FocusBlur/QXFocusBlurAdditionalToolbar.h"
#include "Classes/Tools/FocusBlur/QXFocusBlurController.h"

#include <cmath>

using namespace filtermodestest;

namespace {

using Radial = QXRadialGradientControlView;

// The focus area asked of the canvas through the app state (nothing in the editor asks yet).
class FocusBlurTest : public FilterModesTest {
protected:
    void ask(const QVariant& configuration)
    {
        state().focusAreaWithConfiguration(
            { { QStringLiteral("flag"), true }, { QXPreviewViewController::kQXFocusBlurUserInfoRootKey, configuration } });
        testsupport::spinEventLoop(100);
    }
    template <class T> T* find() const { return mainviewtest::findWidget<T>(canvas()); }
    Radial* ellipse() const
    {
        auto* found = find<Radial>();
        return found && found->isVisible() ? found : nullptr;
    }
};

} // namespace

// A request with the null object shows the toolbar and a fresh default ellipse over the visible
// image; every change of the ellipse reports the seven keys.
TEST_F(FocusBlurTest, ANullRequestShowsTheDefaultEllipseAndChangesReportTheRegion)
{
    ASSERT_TRUE(openSettled());
    ask(QVariant());
    auto* toolbar = find<QXFocusBlurAdditionalToolbar>();
    ASSERT_TRUE(toolbar && toolbar->isVisible());
    EXPECT_TRUE(toolbar->focusAreaButton()->pushed());
    Radial* control = ellipse();
    ASSERT_TRUE(control);
    EXPECT_EQ(control->geometry().relativeOrigin(), QPointF(0.5, 0.5));
    EXPECT_NEAR(control->geometry().relativeInnerRadiusX(), 0.2, 1e-6);
    EXPECT_NEAR(control->width(), canvas()->imageView()->frameForImageVisiblePart().width(), 1.5);

    QVariantMap region;
    QXNotificationObserver changes(QXAppStateService::kQXToolbarFocusAreaRegionDidChangeNotification, &state(),
                                   [&](const QXNotification& n) { region = n.userInfo; });
    control->sendCallback();
    for (const QString& key : { Radial::kQXFocusBlurUserInfoTiltKey, Radial::kQXFocusBlurUserInfoInnerRadiusKey,
                                Radial::kQXFocusBlurUserInfoOuterRadiusKey, Radial::kQXFocusBlurUserInfoAspectRatioKey,
                                Radial::kQXFocusBlurUserInfoRelativeOriginXKey, Radial::kQXFocusBlurUserInfoRelativeOriginYKey,
                                Radial::kQXFocusBlurUserInfoInvertedKey })
        EXPECT_TRUE(region.contains(key)) << key.toStdString();
    EXPECT_EQ(region.size(), 7);
    EXPECT_NEAR(region.value(Radial::kQXFocusBlurUserInfoRelativeOriginXKey).toDouble(), 0.5, 1e-6);
}

// Releasing the focus-area button takes the ellipse away and keeps the toolbar; pushing it again
// brings the same ellipse back. Apply takes the ellipse away before the hide request goes out.
TEST_F(FocusBlurTest, TheFocusButtonKeepsTheEllipseAndApplyRemovesItFirst)
{
    ASSERT_TRUE(openSettled());
    ask(QVariantMap { { Radial::kQXFocusBlurUserInfoRelativeOriginXKey, 0.3f }, { Radial::kQXFocusBlurUserInfoRelativeOriginYKey, 0.6f },
                      { Radial::kQXFocusBlurUserInfoInnerRadiusKey, 0.1f }, { Radial::kQXFocusBlurUserInfoOuterRadiusKey, 0.3f },
                      { Radial::kQXFocusBlurUserInfoAspectRatioKey, 1.5f }, { Radial::kQXFocusBlurUserInfoTiltKey, 0.4f },
                      { Radial::kQXFocusBlurUserInfoInvertedKey, true } });
    auto* toolbar = find<QXFocusBlurAdditionalToolbar>();
    ASSERT_TRUE(toolbar);
    ASSERT_TRUE(ellipse());
    EXPECT_NEAR(ellipse()->geometry().relativeOrigin().x(), 0.3, 1e-6);
    EXPECT_TRUE(ellipse()->inverted());

    toolbar->focusAreaButton()->click();
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(ellipse());
    EXPECT_TRUE(toolbar->isVisible());
    toolbar->focusAreaButton()->click();
    testsupport::spinEventLoop(50);
    ASSERT_TRUE(ellipse());
    EXPECT_NEAR(ellipse()->geometry().relativeOrigin().x(), 0.3, 1e-6);
    EXPECT_NEAR(ellipse()->geometry().relativeOrigin().y(), 0.6, 1e-6);
    EXPECT_NEAR(ellipse()->geometry().aspectRatio(), 1.5, 1e-6);

    bool shownAtRequest = true;
    int requests = 0;
    QXNotificationObserver hide(QXFocusBlurController::kQXFocusBlurEffectNeededHideNotification, &state(),
                                [&](const QXNotification&) {
                                    ++requests;
                                    shownAtRequest = ellipse() != nullptr;
                                });
    toolbar->applyButton()->click();
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(shownAtRequest);
    EXPECT_FALSE(toolbar->focusAreaButton()->pushed());
}

// The canvas shows the focus-area toolbar through its additional strip: at the toolbar's own
// size, centred on the canvas's bottom edge. A request without the flag folds the strip and gives
// the toolbar back (its focus button released, so the ellipse goes); so does a mode change.
TEST_F(FocusBlurTest, TheAdditionalStripShowsTheToolbarAndFoldsAway)
{
    ASSERT_TRUE(openSettled());
    ask(QVariant());
    auto* strip = find<QXPreviewAdditionalToolbar>();
    auto* toolbar = find<QXFocusBlurAdditionalToolbar>();
    ASSERT_TRUE(strip && toolbar);
    EXPECT_EQ(strip->shownView(), toolbar);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->heightController(), toolbar->height());
    EXPECT_GT(strip->heightController(), 0);
    EXPECT_EQ(strip->geometry().bottom(), canvas()->height() - 1);
    EXPECT_NEAR(strip->geometry().center().x(), canvas()->width() / 2.0, 1.0);
    EXPECT_EQ(toolbar->geometry(), strip->rect());
    testsupport::spinEventLoop(200);
    EXPECT_TRUE(
        window()->grab().save(mainviewtest::screenshotPath(QStringLiteral("canvas-focus-area-strip.png"))));

    state().focusAreaWithConfiguration({ { QStringLiteral("flag"), false } });
    testsupport::spinEventLoop(50);
    EXPECT_EQ(strip->heightController(), 0);
    EXPECT_FALSE(strip->isVisible());
    EXPECT_EQ(strip->shownView(), nullptr);
    EXPECT_EQ(toolbar->parentWidget(), nullptr) << "the toolbar goes back to the focus tool";
    EXPECT_FALSE(toolbar->focusAreaButton()->pushed());
    EXPECT_FALSE(ellipse());

    // Shown again, then a mode change folds it.
    ask(QVariant());
    ASSERT_EQ(strip->shownView(), toolbar);
    canvas()->validateSegmentMode(QXModeBrush);
    EXPECT_EQ(strip->heightController(), 0);
    EXPECT_FALSE(ellipse());
}

// The image turned under the focus area: the ellipse moves with the image, stays on the same
// image area over the standing image, and reports the area it now covers over the shown image.
TEST_F(FocusBlurTest, TheEllipseFollowsATurnOfTheImage)
{
    ASSERT_TRUE(openSettled());
    ask(QVariantMap { { Radial::kQXFocusBlurUserInfoRelativeOriginXKey, 0.3f }, { Radial::kQXFocusBlurUserInfoRelativeOriginYKey, 0.6f },
                      { Radial::kQXFocusBlurUserInfoInnerRadiusKey, 0.1f }, { Radial::kQXFocusBlurUserInfoOuterRadiusKey, 0.3f },
                      { Radial::kQXFocusBlurUserInfoAspectRatioKey, 1.5f }, { Radial::kQXFocusBlurUserInfoTiltKey, 0.4f } });
    Radial* control = ellipse();
    ASSERT_TRUE(control);
    QVariantMap region;
    QXNotificationObserver changes(QXAppStateService::kQXToolbarFocusAreaRegionDidChangeNotification, &state(),
                                   [&](const QXNotification& n) { region = n.userInfo; });
    processor()->rotateFlip(1);
    settle();
    testsupport::spinEventLoop(300);
    ASSERT_EQ(processor()->orientation(), quint64(6));
    const QXGradientValues stored
        = ConvertGradientValues(6, { control->tilt(), control->relativeOrigin().x(), control->relativeOrigin().y() });
    EXPECT_NEAR(stored.x, 0.3, 1e-6);
    EXPECT_NEAR(stored.y, 0.6, 1e-6);
    EXPECT_NEAR(std::remainder(stored.angle - 0.4, M_PI), 0, 1e-6);
    EXPECT_NEAR(control->geometry().relativeInnerRadiusX(), 0.1, 1e-6);
    EXPECT_GT(control->height(), control->width()) << "over the standing image";
    EXPECT_NEAR(region.value(Radial::kQXFocusBlurUserInfoRelativeOriginXKey).toDouble(), control->relativeOrigin().x(), 1e-6);
    EXPECT_NEAR(region.value(Radial::kQXFocusBlurUserInfoRelativeOriginYKey).toDouble(), control->relativeOrigin().y(), 1e-6);
}
