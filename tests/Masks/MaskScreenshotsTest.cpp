// Saves pictures of the mask tools' bars and panels (screenshots/masks-*.png in the build
// folder) for review without a display.
#include "tests/Masks/MaskTestSupport.h"

#include "Classes/Masks/Brush/QXBrushControlController.h"
#include "Classes/Masks/Brush/QXDrawingModeController.h"
#include "Classes/Masks/Gradient/QXRadialGradientModeController.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "tests/common/ScreenshotChecks.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace maskstest;

namespace {

// Saves the picture and checks what it shows: no control covers another, no text is cut short.
void save(QWidget& widget, const QString& name)
{
    // Shown first and given its pending events, so the children are in place before the picture is
    // taken and their positions are compared.
    widget.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(testsupport::screenshotFolder() + QLatin1Char('/') + name)) << name.toStdString();
    // The check returns what it found as text, so a failure prints the controls concerned and not
    // just a false.
    EXPECT_EQ(testsupport::overlappingControls(&widget), "") << name.toStdString();
    EXPECT_EQ(testsupport::clippedTexts(&widget), "") << name.toStdString();
}

} // namespace

TEST(MaskScreenshots, BarsAndBrushPanel)
{
    // One document serves all the bars; declared first, it outlives them.
    MaskDocument doc;
    const auto document = std::static_pointer_cast<QXMainModelProtocol>(doc.document);
    doc.enterMode(1, doc.layer());
    // Set before the bar and the panel get the document, so both start out with it.
    doc.state()->brushSettings().setSoftness(60);

    QXDrawingModeController brushBar;
    brushBar.setMainModel(document);
    brushBar.resize(980, 44);
    save(brushBar, QStringLiteral("masks-brush-bar.png"));

    QXBrushControlController panel;
    panel.setMainModel(document);
    QTest::mouseClick(panel.presetButton(9), Qt::LeftButton);
    // The panel takes the size its contents ask for, while the bars get a fixed 980 × 44, the
    // width at which their texts must fit.
    panel.adjustSize();
    save(panel, QStringLiteral("masks-brush-panel.png"));

    // Each bar is made after its mode is entered, so it starts with the document already in that
    // mode.
    doc.enterMode(9, doc.layer());
    QXGradientModeController gradientBar;
    gradientBar.setMainModel(document);
    gradientBar.resize(980, 44);
    save(gradientBar, QStringLiteral("masks-gradient-bar.png"));

    doc.enterMode(10, doc.layer());
    QXRadialGradientModeController radialBar;
    radialBar.setMainModel(document);
    radialBar.resize(980, 44);
    save(radialBar, QStringLiteral("masks-radial-bar.png"));
    // Keeps the softness of 60 from staying behind in the settings.
    doc.state()->brushSettings().resetSettings();
}
