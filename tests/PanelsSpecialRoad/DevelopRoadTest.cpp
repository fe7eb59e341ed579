/*
 * Opens a generated DNG and then a JPEG through the application's controller and checks how the
 * develop panel differs between them. openFile finds the document that took a file, shownPanel
 * finds a panel in its window, drag works a slider with mouse events, and preview renders the
 * result so that pictures can be compared. The test is one long path whose steps lean on earlier
 * ones: the history level and picture taken before the first edit are what the undo must return
 * to, and the row position measured for the DNG is the yardstick for the JPEG.
 */
#include "tests/AppMainView/MainViewTestHelpers.h"
#include "tests/AppMainView/MainViewTestSupport.h"

#include "Classes/Commands/QXUIConst.h"
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "Classes/Panels/Special/LUT/QXLUTMappingEffectViewController.h"
#include "Classes/Panels/Special/RawDevelop/QXRawDevelopViewController.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "Frameworks/QXServices/UI/Controls/QXSSegmentedControl.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"
#include "tests/common/PictureDifference.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <set>
#include <QLayout>
#include <QStackedWidget>
#include <QTest>

using namespace mainviewtest;

namespace {

// Polls the document's window for up to 30 seconds, since panels may be built some time after the
// document has loaded. Hidden panels do not count, and if several are visible the last one found
// is returned. The result is null on a timeout, so callers assert it before use.
template <class Panel> Panel* shownPanel(const std::shared_ptr<QXDocument>& document)
{
    Panel* found = nullptr;
    testsupport::waitUntil([&] {
        // The panels have no meta-object of their own, so findChildren cannot tell them apart.
        for (QWidget* widget : document->windowForSheet()->findChildren<QWidget*>())
            if (auto* panel = dynamic_cast<Panel*>(widget); panel && panel->isVisible())
                found = panel;
        return found != nullptr;
    }, 30000);
    return found;
}

// Makes the asynchronous low-resolution render look synchronous: the handler fills the locals and
// the event loop turns until it has run. A render without a result gives a null image. The common
// RGB32 format lets two previews be compared pixel by pixel.
QImage preview(const std::shared_ptr<QXDocument>& document)
{
    QImage image;
    bool done = false;
    document->imageProcessor()->processLowResWithCompletionHandler([&](auto result, auto, auto, auto, QSizeF, QRectF) {
        if (result)
            image = result->image();
        done = true;
    });
    testsupport::waitUntil([&] { return done; }, 10000);
    return image.convertToFormat(QImage::Format_RGB32);
}

// Drags the slider's knob from where it is to `fraction` of its track.
void drag(QXSSliderView* slider, double fraction)
{
    const int y = slider->height() / 2;
    const QPoint from(int(slider->positionForValue(slider->value())), y);
    // The fraction is of the value range and is then mapped to a pixel: on a slider from -5 to 5,
    // 0.75 means the value 2.5. Whole pixels make the value reached approximate, so the test asks
    // only for a lower bound.
    const QPoint to(int(slider->positionForValue(slider->minimumValue() + fraction * (slider->maximumValue() - slider->minimumValue()))), y);
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    // Six moves between press and release make this a real drag with intermediate values, which is
    // what the check for a single history step needs.
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(slider, from + (to - from) * step / 6);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
}

// The row's top edge within its parent. A layout applies changes lazily, so it is activated first;
// otherwise y() could still be the position from before a row was hidden.
int rowTop(QXRawDevelopViewController* panel, const QString& identifier)
{
    QXContainer* container = panel->containerFor(identifier);
    container->parentWidget()->layout()->activate();
    return container->y();
}

// Saves one picture per tab and ends on the first tab again, so the caller finds the panel as it
// was. The handler is called by hand after the segment is set, so the change of page does not
// depend on the control reporting it.
void saveTabs(QXRawDevelopViewController* panel, const QString& kind)
{
    const char* names[] = { "adjust", "lens", "transform" };
    for (int tab = 0; tab < 3; ++tab) {
        panel->segmentedControl()->setSelectedSegment(tab);
        panel->onChangeSelectedSegment(tab);
        testsupport::spinEventLoop(50);
        panel->grab().save(screenshotPath(QStringLiteral("special-develop-%1-%2.png").arg(kind, QString::fromLatin1(names[tab]))));
    }
    panel->segmentedControl()->setSelectedSegment(0);
    panel->onChangeSelectedSegment(0);
}

class DevelopRoadTest : public MainViewTest {
protected:
    void SetUp() override
    {
        // A fresh container: no default workspace, the application's own catalogue switches.
        MainViewTest::SetUp();
    }
    // The document that took the file: the start screen's for the first, a new one after.
    std::shared_ptr<QXDocument> openFile(const QString& path)
    {
        // The pointers serve only to tell documents apart. The start screen's document exists by
        // now but has not loaded a file, so it stays out of the set and can still be recognised as
        // the one that opened.
        std::set<QXDocument*> loadedBefore;
        for (const auto& document : controller->documents())
            if (document->documentLoaded())
                loadedBefore.insert(document.get());
        controller->applicationOpenFiles({ path });
        std::shared_ptr<QXDocument> opened;
        testsupport::waitUntil([&] {
            for (const auto& document : controller->documents())
                if (document->documentLoaded() && !loadedBefore.count(document.get()))
                    opened = document;
            // A dismissed alert ends the wait as well, so a refused file returns null at once and
            // does not use up the 20 seconds.
            return opened != nullptr || dismissAlert();
        }, 20000);
        if (opened) {
            EXPECT_TRUE(waitForMode(*opened->appState(), QXModeHand));
        }
        testsupport::spinEventLoop(300);
        return opened;
    }
};

} // namespace

TEST_F(DevelopRoadTest, ADngDevelopedThenALutThenUndoneAndAJpegWithoutTheRawRows)
{
    const QString dng = QDir(folder.path()).filePath(QStringLiteral("mosaic.dng"));
    fixtures::DngProfile profile;
    ASSERT_TRUE(fixtures::writeDng(dng.toStdString(), 240, 160, fixtures::gradient(240, 160), { .profile = profile }));
    ASSERT_TRUE(openStartScreen());
    const auto raw = openFile(dng);
    ASSERT_TRUE(raw);
    auto* develop = shownPanel<QXRawDevelopViewController>(raw);
    ASSERT_TRUE(develop) << "the develop filter's panel shows in the filters list";
    EXPECT_EQ(develop->tabView()->currentIndex(), int(QXRawDevelopViewController::AdjustTab));
    QXContainer* profileRow = develop->containerFor(QStringLiteral("dcp"));
    // isVisibleTo asks whether the row itself is hidden within its parent, whatever page or window
    // is showing.
    EXPECT_TRUE(profileRow->isVisibleTo(profileRow->parentWidget()));
    EXPECT_TRUE(develop->dcpParameterViewController()->isVisibleTo(profileRow));
    EXPECT_EQ(develop->dcpParameterViewController()->dcpButton()->text(), QStringLiteral("Zevrane Default"));
    // Kept for the JPEG at the end, whose Exposure row must sit higher by exactly the height of
    // the missing profile row.
    const int exposureTopRaw = rowTop(develop, QStringLiteral("Exposure"));
    saveTabs(develop, QStringLiteral("raw"));
    develop->dcpParameterViewController()->dcpButtonAction();
    testsupport::spinEventLoop(50);
    QStringList entries;
    // Separators are left out, so the comparison fixes the titles and their order but not the
    // grouping.
    for (const auto& item : develop->dcpParameterViewController()->dcpMenu()->items())
        if (!item->isSeparatorItem())
            entries << item->title();
    EXPECT_EQ(entries, (QStringList { QStringLiteral("Zevrane Default"), QStringLiteral("Load Custom DCP Profile\u2026"),
                           QStringLiteral("Load DCP Profile From DNG\u2026"), QStringLiteral("Set as Default for This Camera") }));
    develop->dcpParameterViewController()->dcpMenu()->popoverController()->popoverWindow()->grab().save(
        screenshotPath(QStringLiteral("special-dcp-menu.png")));
    develop->dcpParameterViewController()->dcpMenu()->close();
    testsupport::spinEventLoop(50);

    // Exposure dragged up: one step, and the picture follows.
    auto* exposure = dynamic_cast<QXContinuousParamViewController*>(develop->paramViewControllerForIdentifier(QStringLiteral("Exposure")));
    ASSERT_TRUE(exposure && exposure->sliderView());
    const auto history = raw->historyManager();
    // Read before the first edit: both the check for one step per drag and the number of undos
    // count from here.
    const quint64 start = history->currentLevelOfHistory();
    const QImage plain = preview(raw);
    drag(exposure->sliderView(), 0.75);
    testsupport::spinEventLoop(150);
    // Fatal, because the comparisons below mean nothing if the drag did not move the value.
    ASSERT_GT(exposure->parameter()->value(), 0.5);
    EXPECT_EQ(history->currentLevelOfHistory(), start + 1);
    const QImage brighter = preview(raw);

    // A new LUT filter, a table from the engine's list chosen in its menu.
    const auto image = std::dynamic_pointer_cast<QXIPLayer>(raw->imageProcessor()->activeLayer());
    ASSERT_TRUE(image);
    // The filter is added to the layer directly and not through a menu; the test then waits for
    // its panel to appear.
    image->addLayer(QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(QStringLiteral("LUTMappingAdjustmentLayer"), image));
    testsupport::spinEventLoop(400);
    auto* lut = shownPanel<QXLUTMappingEffectViewController>(raw);
    ASSERT_TRUE(lut);
    // value(0) gives an empty string for an empty list, so an engine without tables fails at the
    // next line and not on an index.
    const QString table = QXLUTMappingEffectViewController::bundleLutPaths().value(0);
    ASSERT_FALSE(table.isEmpty());
    QTest::mouseClick(lut->chooseLutButton(), Qt::LeftButton);
    testsupport::spinEventLoop(50);
    const auto menu = lut->chooseLutMenu();
    ASSERT_TRUE(menu->isShown());
    std::shared_ptr<QXSuperMenuItem> entry;
    // Matched by the table's path, which each entry carries as its represented object, because
    // titles need not be unique.
    for (const auto& item : menu->items())
        if (item->representedObject().toString() == table)
            entry = item;
    ASSERT_TRUE(entry);
    // Highlighted first and performed second, the order in which a pointer reaches an entry and
    // then clicks it.
    entry->highlightAction()(*entry);
    menu->performItem(*entry);
    testsupport::spinEventLoop(150);
    // Only the last suffix is dropped: a table named warm.v2.cube would show as warm.v2.
    EXPECT_EQ(lut->chooseLutButton()->text(), QFileInfo(table).completeBaseName());
    const QImage looked = preview(raw);
    EXPECT_GT(testsupport::largestDifference(brighter, looked), 10) << "the table changes the picture";

    // Undo the table, the filter and the exposure: the picture is the one opened.
    const quint64 withLut = history->currentLevelOfHistory();
    // The number of undos comes from the levels, not from a guess at how many steps a filter and a
    // table take: from level 6 back to level 3, for example, it is three.
    for (quint64 level = withLut; level > start; --level) {
        ASSERT_TRUE(raw->reaction()->reactionMark(QXUIIdUndo));
        testsupport::spinEventLoop(100);
    }
    // The wait's own result is ignored, because the check after it reports the value that was
    // actually reached.
    testsupport::waitUntil([&] { return exposure->parameter()->value() == 0; }, 5000);
    EXPECT_EQ(exposure->parameter()->value(), 0);
    // A difference of up to 2 is accepted for the restored picture, well below the 10 that the
    // table had to exceed.
    EXPECT_LE(testsupport::largestDifference(plain, preview(raw)), 2);

    // A JPEG: no profile row, the rows below it closed up; no RAW-only lens rows. Its develop
    // filter shows through a workspace that lists it, the shipped essentials.
    QXWorkspaceService::saveDefaultWorkspaceByIdentifier(QXWorkspaceService::kEssentialsWorkspaceIdentifier);
    const QString jpeg = QDir(folder.path()).filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(fixtures::writeJpeg(jpeg.toStdString(), 240, 160, fixtures::gradient(240, 160)));
    const auto photo = openFile(jpeg);
    ASSERT_TRUE(photo);
    auto* bitmap = shownPanel<QXRawDevelopViewController>(photo);
    ASSERT_TRUE(bitmap);
    QXContainer* bitmapProfileRow = bitmap->containerFor(QStringLiteral("dcp"));
    EXPECT_FALSE(bitmapProfileRow->isVisibleTo(bitmapProfileRow->parentWidget()));
    // With the raw panel's Exposure row at 120 and a profile row 30 high, this expects 90: a row
    // that was hidden but still took up its space would fail.
    EXPECT_EQ(rowTop(bitmap, QStringLiteral("Exposure")), exposureTopRaw - QXRawDevelopViewController::kDCPRowHeight);
    saveTabs(bitmap, QStringLiteral("jpeg"));
    QXContainer* autoLens = bitmap->containerFor(QStringLiteral("AutoLensCorrectionOn"));
    // Works although saveTabs went back to the first tab, because isVisibleTo does not ask whether
    // the row's page is the current one.
    EXPECT_FALSE(autoLens->isVisibleTo(autoLens->parentWidget()));
}
