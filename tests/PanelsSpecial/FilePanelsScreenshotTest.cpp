// Pictures of the panels that open files, saved in screenshots/ of the build folder for review.

#include "tests/PanelsSpecial/Support/FilePanelsTestSupport.h"

#include "Classes/Panels/Special/LUT/QXLUTMappingEffectViewController.h"
#include "Classes/Panels/Special/Texture/QXTextureEffectViewController.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "tests/common/TestSupport.h"
#include "tests/ravx/fixtures/Fixtures.h"

using namespace effectpanelstest;
using namespace filepanelstest;

namespace {

// Pending events run first so that layout and painting are done before the grab. A null widget or
// a failed write gives false, which fails the calling test.
bool save(QWidget* widget, const QString& name)
{
    QCoreApplication::processEvents();
    return widget && widget->grab().save(QDir(testsupport::screenshotFolder()).filePath(name), "PNG");
}

class FilePanelsScreenshotTest : public FilePanelTest {
protected:
    void SetUp() override
    {
        // A static local is initialised once per process, so the appearance is applied before the
        // first test only. It comes ahead of the base SetUp() so that widgets made later start out
        // styled; the comma expression just gives the variable a value.
        static const bool styled = (QXApplicationAppearance::apply(), true);
        Q_UNUSED(styled);
        FilePanelTest::SetUp();
    }
};

} // namespace

TEST_F(FilePanelsScreenshotTest, LUTPanelAndItsMenu)
{
    // Added before the panel and its menu are built, so the menu has a recent file to list as well
    // as the engine's own tables.
    QXLUTMappingEffectViewController::addRecentLutPath(writeInvertingCube(file(QStringLiteral("Inverted Night.cube"))));
    ShownPanel<QXLUTMappingEffectViewController> shown(*doc, QStringLiteral("LUTMappingAdjustmentLayer"),
        QStringLiteral("RAVXLUTMappingEffect"));
    ASSERT_TRUE(shown.panel->selectLutWithPath(QXLUTMappingEffectViewController::bundleLutPaths().value(0)));
    doc->settle();
    EXPECT_TRUE(save(&shown.window, QStringLiteral("special-lut-panel.png")));
    const auto menu = shown.panel->chooseLutMenu();
    menu->show(shown.panel->chooseLutButton());
    QCoreApplication::processEvents();
    // The popover is a window of its own and would not appear in a grab of the panel's window.
    EXPECT_TRUE(save(menu->popoverController()->popoverWindow(), QStringLiteral("special-lut-menu.png")));
    menu->close();
}

TEST_F(FilePanelsScreenshotTest, TexturePanelWithAFlippedTexture)
{
    ShownPanel<QXTextureEffectViewController> shown(*doc, QStringLiteral("TextureOverlayAdjustmentLayer"),
        QStringLiteral("RAVXTextureOverlayEffect"));
    const QString path = file(QStringLiteral("texture.png"));
    ASSERT_TRUE(fixtures::writePng(path.toStdString(), 160, 100, fixtures::gradient(160, 100)));
    ASSERT_TRUE(shown.panel->chooseTextureWithPath(path));
    shown.parameter(QXTextureEffectViewController::kFlipH)->setValue(10);
    doc->settle();
    // Settling the document is not enough, because the preview arrives through requests of its
    // own. Without this wait the picture could show the panel before its texture.
    ASSERT_TRUE(waitFor([&] { return shown.panel->progressRequestsCount() == 0 && !shown.panel->shownPreview().isNull(); }));
    EXPECT_TRUE(save(&shown.window, QStringLiteral("special-texture-panel.png")));
}
