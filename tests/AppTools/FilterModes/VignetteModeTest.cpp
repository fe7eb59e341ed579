#include "tests/AppTools/FilterModes/FilterModesTestSupport.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Panels/Effects/Params/QXDiscreteParamViewController.h"
#include "Classes/Service/Settings/QXVignetteSettings.h"
#include "Classes/Tools/Vignette/QXVignetteEffectViewController.h"
#include "Frameworks/QXClasses/QXTCropDescription.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"

using namespace filtermodestest;

namespace {

// A 600 × 400 image cropped to its middle-right part, a vignette on it and mode 1001 entered
// from the vignette's panel.
class VignetteModeTest : public FilterModesTest {
protected:
    static constexpr double kCropX = 300, kCropY = 100, kCropW = 300, kCropH = 200;

    bool enterVignette(double cropMode)
    {
        if (!openSettled())
            return false;
        QXTCropDescription crop = QXTCropDescription::descriptionForImageSize(QSizeF(600, 400));
        crop.setCropRect(QRectF(kCropX, kCropY, kCropW, kCropH));
        processor()->setCropDescription(crop);
        settle();
        // The canvas shows the crop once the image view holds it.
        const bool shown = testsupport::waitUntil([&] {
            const auto held = canvas()->imageView()->cropDescription();
            return held && held->cropRect() == crop.cropRect() && visible().width() > 0;
        }, 10000);
        if (!shown)
            return false;
        filter = addFilter(QStringLiteral("VignetteAdjustmentLayer"));
        effect = effectOf(filter, QStringLiteral("RAVXVignetteEffect"));
        if (!effect)
            return false;
        effect->parameterWithIdentifier(QStringLiteral("CropMode"))->setValue(cropMode);
        effect->parameterWithIdentifier(QStringLiteral("Amount"))->setValue(60);
        settle();
        panel = enterFrom<QXVignetteEffectViewController>(filter, QXModeVingette);
        return panel != nullptr;
    }
    QRectF visible() const { return canvas()->imageView()->frameForImageVisiblePart(); }
    // A press on the canvas at a fraction of the visible (cropped) image, y-up.
    void clickAt(double fx, double fy)
    {
        QXImageView* view = canvas()->imageView();
        const QRectF shown = visible();
        const QPointF inView(shown.left() + shown.width() * fx, shown.top() + shown.height() * fy);
        const QPointF widget = view->widgetPointFromView(inView);
        QMouseEvent press(QEvent::MouseButtonPress, widget, view->viewport()->mapToGlobal(widget), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, widget, view->viewport()->mapToGlobal(widget), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &release);
        settle();
    }
    double offset(const char* identifier) const { return effect->parameterWithIdentifier(QString::fromLatin1(identifier))->value(); }

    std::shared_ptr<QXIPLayer> filter;
    std::shared_ptr<QXIPEffect> effect;
    QXVignetteEffectViewController* panel = nullptr;
};

} // namespace

// The panel fills its seven containers with the effect's controls.
TEST_F(VignetteModeTest, ThePanelShowsTheSevenControls)
{
    ASSERT_TRUE(openSettled());
    auto* shown = panelFor<QXVignetteEffectViewController>(addFilter(QStringLiteral("VignetteAdjustmentLayer")));
    ASSERT_TRUE(shown);
    for (QXContainer* container : { shown->styleContainer(), shown->amountContainer(), shown->sizeContainer(),
                                    shown->roundnessContainer(), shown->featherContainer(), shown->brightnessContainer(),
                                    shown->cropModeContainer() })
        EXPECT_TRUE(container && shown->paramViewControllerForIdentifier(container->objectName())) << container->objectName().toStdString();
    // The pop-ups name what the defaults do: the vignette darkens, measured on the cropped image.
    for (const auto& [container, title] : { std::pair { shown->styleContainer(), "Darken" },
                                            std::pair { shown->cropModeContainer(), "Cropped Image" } }) {
        auto* popUp = dynamic_cast<QXDiscreteParamViewController*>(shown->paramViewControllerForIdentifier(container->objectName()));
        ASSERT_TRUE(popUp && popUp->popUp());
        EXPECT_EQ(popUp->popUp()->text(), QString::fromLatin1(title));
    }
    EXPECT_EQ(shown->modeForEffect(), 1001u);
    EXPECT_EQ(shown->effectSettingsPropertyName(), QStringLiteral("vignetteSettings"));
}

// CropMode 0 measures a click on the cropped image; the click writes "Offset X" and the negated
// "Offset Y" as one step, leaves the mode, and one undo restores both.
TEST_F(VignetteModeTest, AClickPlacesTheCentreByCropModeAsOneStep)
{
    struct Case {
        double cropMode, fx, fy, offsetX, offsetY;
    };
    // The crop spans x 300…600 and y 100…300 of the 600 × 400 image: CropMode 10 measures the
    // same clicks on the whole image.
    for (const Case& c : { Case { 0, 0.5, 0.5, 0, 0 }, Case { 0, 0, 1, -100, -100 }, Case { 0, 0.5, 0.95, 0, -90 },
                           Case { 10, 0.5, 0.5, 50, 0 }, Case { 10, 0, 1, 0, -50 } }) {
        SCOPED_TRACE(testing::Message() << "CropMode " << c.cropMode << " at " << c.fx << ", " << c.fy);
        ASSERT_TRUE(enterVignette(c.cropMode));
        const quint64 level = document->historyManager()->currentLevelOfHistory();
        clickAt(c.fx, c.fy);
        EXPECT_NEAR(offset("Offset X"), c.offsetX, 1.5);
        EXPECT_NEAR(offset("Offset Y"), c.offsetY, 1.5);
        EXPECT_EQ(state().currentMode(), quint64(QXModeHand));
        EXPECT_EQ(document->historyManager()->currentLevelOfHistory(), level + 1);
        const auto steps = document->historyManager()->historyDictsArray();
        ASSERT_FALSE(steps.isEmpty());
        EXPECT_EQ(steps.last().actionName, QStringLiteral("Vignette: Center adjusted"));
        document->historyManager()->undo();
        settle();
        EXPECT_EQ(offset("Offset X"), 0);
        EXPECT_EQ(offset("Offset Y"), 0);
        TearDown();
        SetUp();
    }
}

// CropMode 10 takes the offset the canvas measured on the whole image, 0 the one on the cropped
// image (the upper-left corner of the uncropped image is −100, +100 there).
TEST_F(VignetteModeTest, CropModeChoosesWhichMeasurementIsWritten)
{
    for (const auto& [cropMode, x, y] : { std::tuple { 10.0, -100.0, -100.0 }, std::tuple { 0.0, 20.0, -30.0 } }) {
        ASSERT_TRUE(enterVignette(cropMode));
        canvas()->imageViewDidVignetteClick(*canvas()->imageView(), QPointF(20, 30), QPointF(-100, 100));
        settle();
        EXPECT_EQ(offset("Offset X"), x) << cropMode;
        EXPECT_EQ(offset("Offset Y"), y) << cropMode;
        EXPECT_EQ(state().currentMode(), quint64(QXModeHand));
        TearDown();
        SetUp();
    }
}

// Any other CropMode leaves the parameters as they are and the mode in force.
TEST_F(VignetteModeTest, AnotherCropModeIgnoresTheClick)
{
    ASSERT_TRUE(enterVignette(5));
    EXPECT_EQ(state().vignetteSettings()->cropMode(), 5);
    clickAt(0.2, 0.2);
    EXPECT_EQ(state().currentMode(), quint64(QXModeVingette));
    EXPECT_EQ(offset("Offset X"), 0);
    EXPECT_EQ(offset("Offset Y"), 0);
}
