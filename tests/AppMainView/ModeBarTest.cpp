// The option bars of every mode, made as the option bar makes them: pictures of each
// (screenshots/modebar-*.png) and their metrics and colours against the interface properties.
#include "MainViewTestSupport.h"

#include "Classes/Application/MainView/RightPanel/QXOptionControllersFactory.h"
#include "Classes/Masks/Luminosity/QXLuminocityMaskToolController.h"
#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXModes.h"
#include "Classes/Tools/FocusBlur/QXFocusBlurAdditionalToolbar.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Platform/QXPropertyList.h"
#include "tests/common/ScreenshotChecks.h"

#include <QLayout>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

using ModeBarTest = mainviewtest::MainViewTest;

struct BarCase {
    const char* name;
    quint64 mode; // the option bar's mode, or QXModeUnknown for the bars other controllers own
};

// Every bar a mode shows; the luminosity and focus-blur bars belong to panels, not to a mode.
const BarCase kBars[] = {
    { "brush", QXModeBrush },
    { "clone", QXModeClone },
    { "transform", QXModeTransform },
    { "erase", QXModeErase },
    { "denoise", QXModeDenoise },
    { "crop", QXModeCrop },
    { "gradient", QXModeGradient },
    { "radial", QXModeRadial },
    { "dodge-burn", QXModeDodgeBurn },
    { "vignette", QXModeVingette },
    { "bicolor", QXModeBiColor },
    { "adjustable-gradient", QXModeAdjGradient },
    { "sun-rays", QXModeSunLightRays },
    { "luminosity", QXModeUnknown },
    { "focus-blur", QXModeUnknown },
};

// Makes every bar for the document, lays it out at a window's width and hands it to `check`.
void forEveryBar(
    const std::shared_ptr<QXDocument>& document, const std::function<void(const BarCase&, QWidget*)>& check)
{
    for (const BarCase& bar : kBars) {
        SCOPED_TRACE(bar.name);
        std::shared_ptr<QXContainerProtocol> owner;
        std::unique_ptr<QWidget> plain;
        QWidget* view = nullptr;
        if (bar.mode != QXModeUnknown) {
            owner = QXOptionControllersFactory().optionControllerForMode(bar.mode, document);
            view = owner ? owner->view() : nullptr;
        } else if (QByteArray(bar.name) == "luminosity") {
            plain = std::make_unique<QXLuminocityMaskToolController>();
            view = plain.get();
        } else {
            plain = std::make_unique<QXFocusBlurAdditionalToolbar>();
            view = plain.get();
        }
        ASSERT_TRUE(view);
        view->resize(1100, view->sizeHint().height());
        view->show();
        QCoreApplication::sendPostedEvents();
        check(bar, view);
    }
}

TEST_F(ModeBarTest, SavesEveryModeBar)
{
    const auto document = openImage();
    ASSERT_TRUE(document);
    forEveryBar(document, [](const BarCase& bar, QWidget* view) {
        const QString path
            = mainviewtest::screenshotPath(QStringLiteral("modebar-%1.png").arg(QLatin1String(bar.name)));
        EXPECT_TRUE(view->grab().save(path)) << path.toStdString();
        EXPECT_EQ(testsupport::overlappingControls(view), "");
    });
}

// The shipped interface properties with every mode bar key given another value than it ships with.
QVariantMap propertiesWithOtherBarLook()
{
    const auto shipped = QXPropertyList::readFile(testsupport::sourceDir() + "/Resources/UIProperties.plist");
    QVariantMap properties = shipped ? shipped->toMap() : QVariantMap();
    const QVariantMap other {
        { "QXModeBarBackgroundColorKey", "#103050" },
        { "QXModeBarButtonColorKey", "#204060" },
        { "QXModeBarButtonFontColorKey", "#30c030" },
        { "QXModeBarButtonFontSizeKey", 12.0 },
        { "QXModeBarButtonHeightKey", 21.0 },
        { "QXModeBarButtonHoverColorKey", "#405070" },
        { "QXModeBarButtonPushedColorKey", "#c03030" },
        { "QXModeBarButtonPushedFontColorKey", "#ffffff" },
        { "QXModeBarHeightKey", 50.0 },
        { "QXModeBarHorizontalMarginKey", 14.0 },
        { "QXModeBarPaddedButtonHeightKey", 29.0 },
        { "QXModeBarPaddedHorizontalMarginKey", 15.0 },
        { "QXModeBarPaddedSpacingKey", 5.0 },
        { "QXModeBarPaddedVerticalMarginKey", 7.0 },
        { "QXModeBarSpacingKey", 9.0 },
    };
    for (auto it = other.begin(); it != other.end(); ++it) {
        EXPECT_TRUE(properties.contains(it.key())) << it.key().toStdString() << " is not shipped";
        EXPECT_NE(properties.value(it.key()), it.value()) << it.key().toStdString();
        properties.insert(it.key(), it.value());
    }
    return properties;
}

TEST_F(ModeBarTest, EveryBarTakesItsMetricsAndColoursFromTheInterfaceProperties)
{
    const auto document = openImage();
    ASSERT_TRUE(document);
    KRCommon::setUIProperties(propertiesWithOtherBarLook());
    struct Restore {
        ~Restore()
        {
            KRCommon::loadUIPropertiesFromFile(testsupport::sourceDir() + "/Resources/UIProperties.plist");
        }
    } restore;
    // These sit on the option bar's own background with padding; every other bar is a band.
    const QSet<QByteArray> padded { "transform", "denoise", "crop", "dodge-burn" };
    forEveryBar(document, [&](const BarCase& bar, QWidget* view) {
        ASSERT_TRUE(view->layout());
        const QList<QXButton*> buttons = view->findChildren<QXButton*>();
        ASSERT_FALSE(buttons.isEmpty());
        if (padded.contains(bar.name)) {
            EXPECT_EQ(view->layout()->contentsMargins(), QMargins(15, 7, 15, 7));
            if (QByteArray(bar.name) != "denoise") { // its few controls sit wider apart
                EXPECT_EQ(view->layout()->spacing(), 5);
            }
            for (QXButton* button : buttons)
                EXPECT_EQ(button->minimumHeight(), 29) << button->text().toStdString();
            return;
        }
        EXPECT_EQ(view->height(), 50);
        EXPECT_EQ(view->layout()->contentsMargins(), QMargins(14, 0, 14, 0));
        EXPECT_EQ(view->layout()->spacing(), 9);
        EXPECT_EQ(view->grab().toImage().pixelColor(1, 1), QColor(0x10, 0x30, 0x50));
        const auto textButton = std::find_if(buttons.begin(), buttons.end(),
            [](QXButton* button) { return button->fontColor() == QColor(0x30, 0xc0, 0x30); });
        ASSERT_NE(textButton, buttons.end());
        EXPECT_EQ((*textButton)->height(), 21);
        EXPECT_EQ((*textButton)->font().pointSizeF(), 12.0);
    });
}

} // namespace
