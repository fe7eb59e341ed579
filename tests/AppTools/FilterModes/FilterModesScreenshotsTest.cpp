// Pictures of the filter modes for review: the plain bar, the tuning bar with its band, the sun
// marker, the focus-area toolbar with its ellipse and the pipette's lens.
#include "tests/AppTools/FilterModes/FilterModesTestSupport.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Panels/Effects/Special/QXAdjustableGradientEffectViewController.h"
#include "Classes/Tools/Pipette/QXPipetLensController.h"
#include "Classes/Tools/SunRays/QXSunLightRaysEffectViewController.h"
#include "Classes/Tools/Vignette/QXVignetteEffectViewController.h"

#include <QDir>

using namespace filtermodestest;

namespace {
class FilterModesScreenshotsTest : public FilterModesTest {
protected:
    void save(QWidget* widget, const QString& name)
    {
        // Gives the window time to lay out and repaint, since grab() takes the widget as it stands
        // at that moment.
        testsupport::spinEventLoop(300);
        const QString path = mainviewtest::screenshotPath(name + QStringLiteral(".png"));
        // Saving does not create missing folders, so the folder must exist first. mkpath() also
        // succeeds when it is already there.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // EXPECT rather than ASSERT: one picture that cannot be written does not keep the later
        // ones from being taken.
        EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
    }
};
} // namespace

TEST_F(FilterModesScreenshotsTest, SavesTheBarsControlsAndLens)
{
    ASSERT_TRUE(openSettled(600, 400));
    const auto vignette = addFilter(QStringLiteral("VignetteAdjustmentLayer"));
    effectOf(vignette, QStringLiteral("RAVXVignetteEffect"))->parameterWithIdentifier(QStringLiteral("Amount"))->setValue(70);
    auto* vignettePanel = enterFrom<QXVignetteEffectViewController>(vignette, QXModeVingette);
    ASSERT_TRUE(vignettePanel);
    save(window(), QStringLiteral("tools-filter-vignette-bar"));

    // The filters pile up in one document, so this picture still includes the vignette. Each mode
    // is entered straight from the one before.
    const auto gradient = addFilter(QStringLiteral("AdjustableGradientAdjustmentLayer"));
    effectOf(gradient, QStringLiteral("RAVXAdjustableGraduatedEffect"))->parameterWithIdentifier(QStringLiteral("Rotation"))->setValue(20);
    auto* gradientPanel = enterFrom<QXAdjustableGradientEffectViewController>(gradient, QXModeAdjGradient);
    ASSERT_TRUE(gradientPanel);
    save(window(), QStringLiteral("tools-filter-tuning"));

    const auto sun = addFilter(QStringLiteral("SunLightRaysAdjustmentLayer"));
    effectOf(sun, QStringLiteral("RAVXSunLightRaysEffect"))->parameterWithIdentifier(QStringLiteral("Amount"))->setValue(80);
    auto* sunPanel = enterFrom<QXSunLightRaysEffectViewController>(sun, QXModeSunLightRays);
    ASSERT_TRUE(sunPanel);
    save(window(), QStringLiteral("tools-filter-sun"));

    // Go back to hand mode and wait out the transit, so the sun's bar and marker are gone before
    // the focus area is asked for.
    state().transitStartWithRelease(QXModeHand);
    settle();
    // The null configuration asks for the default ellipse instead of a given region.
    state().focusAreaWithConfiguration(
        { { QStringLiteral("flag"), true }, { QXPreviewViewController::kQXFocusBlurUserInfoRootKey, QVariant() } });
    save(window(), QStringLiteral("tools-filter-focus-blur"));

    // The lens has a window of its own, so that window is grabbed below instead of the main one.
    QXPipetLensController lens;
    // Red grows with x from 0.2 to 0.8 and green with y from 0.3 to 0.7, so the 25 pixels all
    // differ and a mirrored or turned lens picture would show.
    QImage sample(5, 5, QImage::Format_RGBA64);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            sample.setPixelColor(x, y, QColor::fromRgbF(0.2f + 0.15f * x, 0.3f + 0.1f * y, 0.25f));
    lens.showImage(sample, QPointF(200, 300));
    save(lens.window(), QStringLiteral("tools-filter-pipette-lens"));
}
