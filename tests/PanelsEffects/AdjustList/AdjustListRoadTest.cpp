/*
 * Runs the filters list against real documents opened from disk, with registered commands, a saved
 * default workspace and actual renders. The fixture prepares the shared services, then open()
 * loads a document, showList() obtains a list for it from the locator, and preview() and
 * exported() turn the document's current state into images that can be compared. One test carries
 * a slider edit through undo, redo, export, save and reopen; the other arranges the list in
 * several looks and stores screenshots. Loading, rendering and list rebuilds finish through the
 * event loop, so steps spin it or wait on a condition before checking.
 */
#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Document/QXZevDocument.h"
#include "Classes/Panels/Effects/AdjustList/Header/QXAdjustListHeaderController.h"
#include "Classes/Panels/Effects/AdjustList/Menu/QXFilterMenuController.h"
#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFiltersExpansionService.h"
#include "Classes/Panels/Effects/EffectPanel/QXEffectViewController.h"
#include "Classes/Panels/Effects/ToolPart/QXAdjustViewController.h"
#include "Classes/Panels/Effects/Factory/QXReusableFiltersVCRepository.h"
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Platform/QXFileManager.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/QXCoreInjectorService.h"
#include "QXCore/Services/Workspaces/QXWorkspace.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "tests/AppMainView/MainViewTestHelpers.h"
#include "tests/common/PictureDifference.h"
#include "tests/common/TestSupport.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using mainviewtest::sliderFor;

namespace {

// Used both to make the filter and to find it again by identifier() after reopening.
const QString kLight = QStringLiteral("LightAdjustmentLayer");
const QString kExposure = QStringLiteral("Exposure");

// The filters list over the application's own document, its commands and its renders.
class AdjustListRoadTest : public ::testing::Test {
protected:
    // The services set here are shared by the whole process, so each test sets them anew. The
    // container directory has to be redirected before the default workspace is saved at the end,
    // so that the save goes into the temporary folder.
    void SetUp() override
    {
        // The macro is a string literal joined at compile time, so resources are read from the
        // source tree.
        QXBundle::appBundle().setResourcePath(QStringLiteral(ZEVRANE_SOURCE_DIR "/Resources"));
        QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
        QXIPEffectsProvider::sharedEffectsProvider();
        qxcommands::registerCommandClasses();
        QXAdjustListViewController::registerWithLocator(QXInjectorService::shared());
        qxfile::setContainerDirectory(container.path());
        // Expansion states are kept statically; without this, rows could start in a state left by
        // an earlier test.
        QXFiltersExpansionService::clear();
        // The container's default workspace: the shipped essentials.
        QXWorkspaceService::saveDefaultWorkspaceByIdentifier(QXWorkspaceService::kEssentialsWorkspaceIdentifier);
    }
    // Documents are closed while their windows still exist, since the windows are fixture members
    // and go only after this method. Closing comes before the event loop runs once more, and the
    // cache and container path are reset last, so work posted by the closing still finds both in
    // place.
    void TearDown() override
    {
        for (auto* list : lists)
            delete list;
        for (const auto& document : QXDocument::openDocuments())
            document->close();
        testsupport::spinEventLoop(20);
        QXReusableFiltersVCRepository::clearCache();
        qxfile::setContainerDirectory({});
    }

    // Without a type the file is only set as the document's URL and the load is awaited after a
    // window is attached; with a type readFromURL runs directly and must succeed. A function that
    // returns a value cannot use ASSERT macros, so a failed load is only recorded here and tests
    // that depend on it assert documentLoaded() again.
    std::shared_ptr<QXDocument> open(const QString& path, const QString& type = QString())
    {
        auto document = QXDocument::create<QXZevDocument>();
        if (type.isEmpty())
            document->setURL(QUrl::fromLocalFile(path));
        else
            EXPECT_TRUE(document->readFromURL(QUrl::fromLocalFile(path), type));
        // The document receives a raw pointer, so the plain widget standing for its window is
        // owned by the fixture and lives until the test object is destroyed.
        windows.push_back(std::make_unique<QWidget>());
        document->addWindowController(windows.back().get());
        EXPECT_TRUE(testsupport::waitUntil([&] { return document->documentLoaded(); }, 15000));
        document->appState()->transitStartWithRelease(2);
        testsupport::spinEventLoop(50);
        return document;
    }

    // The list as the side panel shows it: from the locator, handed the document.
    QXAdjustListViewController* showList(const std::shared_ptr<QXDocument>& document)
    {
        auto made = QXInjectorService::shared().makeInstanceByProtocol<QXAdjustListProtocol>(document);
        auto* list = dynamic_cast<QXAdjustListViewController*>(made.get());
        EXPECT_TRUE(list);
        // Detaching leaves no Qt parent that could delete the list as well; the shared pointer
        // kept in held owns it. Reparenting also hides a widget, so show() has to come after this.
        list->setParent(nullptr);
        held.push_back(made);
        list->resize(320, 1000);
        list->show();
        // Long enough for the list's delayed rebuild, and for a second one if the first look
        // creates a develop filter.
        testsupport::spinEventLoop(400);
        return list;
    }

    // Gives null if the active layer is not a QXIPLayer.
    static std::shared_ptr<QXIPLayer> activeLayer(const std::shared_ptr<QXDocument>& document)
    {
        return std::dynamic_pointer_cast<QXIPLayer>(document->imageProcessor()->activeLayer());
    }

    // Renders the low resolution picture and blocks until the handler has run. The handler sets
    // done even without a result, so a failed render ends the wait at once and returns a null
    // image instead of using up the 10 seconds.
    static QImage preview(const std::shared_ptr<QXDocument>& document)
    {
        QImage image;
        bool done = false;
        document->imageProcessor()->processLowResWithCompletionHandler(
            [&](auto result, auto, auto, auto, QSizeF, QRectF) {
                if (result)
                    image = result->image();
                done = true;
            });
        testsupport::waitUntil([&] { return done; }, 10000);
        // One common pixel format lets two pictures be compared by colour values alone.
        return image.convertToFormat(QImage::Format_RGB32);
    }

    // Exports to a PNG in the temporary folder and reads that file back, so comparisons cover what
    // was really written. Each call in a test needs its own name, or it would replace the earlier
    // picture.
    QImage exported(const std::shared_ptr<QXDocument>& document, const QString& name)
    {
        // Empty means the handler has not run yet; both true and false end the wait.
        std::optional<bool> done;
        const QString path = QDir(folder.path()).filePath(name);
        document->exportToURL(QUrl::fromLocalFile(path), QStringLiteral("png"), QXImageColorSpaceSRGB, 8, 0,
            [&](bool ok) { done = ok; });
        EXPECT_TRUE(testsupport::waitUntil([&] { return done.has_value(); }, 20000));
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

    // Stores a picture for a person to look at; nothing is compared with it.
    static void save(QWidget* widget, const QString& name)
    {
        widget->grab().save(QDir(testsupport::screenshotFolder()).filePath(name));
    }

    // Members are destroyed in reverse order: the held lists go first, then the windows, and the
    // two temporary folders last, so no widget outlives the directories it may use.
    QTemporaryDir container { testsupport::containerFolderTemplate() };
    QTemporaryDir folder;
    std::vector<std::unique_ptr<QWidget>> windows;
    std::vector<std::shared_ptr<QXAdjustListProtocol>> held;
    std::vector<QXAdjustListViewController*> lists;
};

} // namespace

TEST_F(AdjustListRoadTest, ASliderEditUndoneSavedAndReopened)
{
    const QString jpeg = QDir(folder.path()).filePath(QStringLiteral("road.jpg"));
    ASSERT_TRUE(fixtures::writeJpeg(jpeg.toStdString(), 1200, 800, fixtures::gradient(1200, 800)));
    auto document = open(jpeg);
    ASSERT_TRUE(document->documentLoaded());
    const auto active = activeLayer(document);
    ASSERT_TRUE(active->workspace()) << "the default workspace came with the picture";

    ASSERT_TRUE(active->workspace());
    EXPECT_EQ(active->workspace()->identifier(), QXWorkspaceService::kEssentialsWorkspaceIdentifier);
    auto* list = showList(document);
    // The essentials workspace must bring at least three filters, otherwise the loop below would
    // prove little.
    ASSERT_GE(active->layers().size(), 3);
    for (const auto& filter : active->layers())
        EXPECT_EQ(list->filterViewControllerForFilter(filter) != nullptr, !filter->hidden())
            << filter->name().toStdString();
    // Light joins at the bottom, as the catalogue adds it.
    const auto light = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(kLight, active);
    active->addLayer(light);
    testsupport::spinEventLoop(300);
    // Rows are not numbered like filters, because row 0 belongs to the workspace. The last
    // filter's index therefore goes through filterRowForIndex before its row is looked up.
    EXPECT_EQ(list->filterViewControllerForFilter(light), list->filterViewControllerAtRow(list->filterRowForIndex(int(active->layers().size()) - 1)));
    auto* row = list->filterViewControllerForFilter(light);
    ASSERT_TRUE(row);
    auto* control = sliderFor(row, kExposure);
    ASSERT_TRUE(control);
    auto* slider = control->sliderView();
    // Slider and parameter are remembered separately, since undo has to restore both the shown
    // value and the stored one.
    const double startValue = slider->value();
    const auto parameter = control->parameter();
    const double startParameter = parameter->value();
    const QImage before = preview(document);

    // Drag the Exposure knob to three quarters of the track.
    const int y = slider->height() / 2;
    const QPoint from(int(slider->positionForValue(slider->value())), y);
    // The target is computed from the slider's own range. On a track from -1 to 1, for example, it
    // would be -1 + 0.75 * 2 = 0.5.
    const QPoint to(int(slider->positionForValue(slider->minimumValue()
                        + 0.75 * (slider->maximumValue() - slider->minimumValue()))),
        y);
    // Read after Light was added, so that only the drag can account for the extra level expected
    // below.
    const quint64 level = document->historyManager()->currentLevelOfHistory();
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    // Six moves imitate a continuous drag; the last lands exactly on the target. They must still
    // be registered as a single history step.
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(slider, from + (to - from) * step / 6);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
    testsupport::spinEventLoop(100);
    const double edited = parameter->value();
    // Stops here if nothing changed, since undo and redo would then have nothing to show.
    ASSERT_NE(edited, startParameter);
    EXPECT_EQ(document->historyManager()->currentLevelOfHistory(), level + 1) << "one drag, one step";
    const QImage after = preview(document);
    // A difference above 10 is well clear of the 1 that the later checks accept as rounding.
    EXPECT_GT(testsupport::largestDifference(before, after), 10) << "the render follows the slider";
    save(list, QStringLiteral("adjust-list-expanded.png"));

    // Ctrl+Z: the document's undo command puts slider and picture back.
    ASSERT_TRUE(document->reaction()->reactionMark(QXUIIdUndo));
    // The wait's result is not used; the exact comparison below reports a value that never came
    // back.
    testsupport::waitUntil([&] { return parameter->value() == startParameter; }, 5000);
    testsupport::spinEventLoop(100);
    EXPECT_DOUBLE_EQ(parameter->value(), startParameter);
    EXPECT_DOUBLE_EQ(slider->value(), startValue);
    EXPECT_LE(testsupport::largestDifference(before, preview(document)), 1);
    ASSERT_TRUE(document->reaction()->reactionMark(QXUIIdRedo));
    ASSERT_TRUE(testsupport::waitUntil([&] { return parameter->value() == edited; }, 5000));
    testsupport::spinEventLoop(100);
    // Taken after the redo, so it holds the edited picture and can serve as the reference for the
    // reopened document.
    const QImage editedExport = exported(document, QStringLiteral("edited.png"));
    ASSERT_FALSE(editedExport.isNull());
    // The export has the full size of the source, unlike the low resolution preview.
    EXPECT_EQ(editedExport.size(), QSize(1200, 800));

    // Saved and reopened, the slider shows the saved value and the picture is the same.
    const QString package = QDir(folder.path()).filePath(QStringLiteral("road.zvrn"));
    std::optional<bool> saved;
    document->saveToURL(QUrl::fromLocalFile(package), QXDocument::kQXProjectDocumentType,
        [&](bool ok, const QXError&) { saved = ok; });
    // Waits for the handler first and checks its answer afterwards, so a save that hangs and a
    // save that fails are reported apart.
    ASSERT_TRUE(testsupport::waitUntil([&] { return saved.has_value(); }, 20000));
    ASSERT_TRUE(*saved);
    auto reopened = open(package, QXDocument::kQXProjectDocumentType);
    ASSERT_TRUE(reopened->documentLoaded());
    auto* reopenedList = showList(reopened);
    std::shared_ptr<QXIPLayer> reopenedLight;
    // Reopening creates new layer objects, so the filter is found by identifier and not by the old
    // pointer. The loop keeps the last match, which fits Light having been added at the bottom.
    for (const auto& filter : activeLayer(reopened)->layers())
        if (filter->identifier() == kLight)
            reopenedLight = filter;
    ASSERT_TRUE(reopenedLight);
    auto* reopenedRow = reopenedList->filterViewControllerForFilter(reopenedLight);
    ASSERT_TRUE(reopenedRow);
    auto* reopenedSlider = sliderFor(reopenedRow, kExposure);
    ASSERT_TRUE(reopenedSlider);
    EXPECT_NEAR(reopenedSlider->parameter()->value(), edited, 1e-6);
    // The first document is still open, so its slider can be compared directly with the reopened
    // one.
    EXPECT_NEAR(reopenedSlider->sliderView()->value(), slider->value(), 1e-6);
    EXPECT_LE(testsupport::largestDifference(editedExport, exported(reopened, QStringLiteral("reopened.png"))), 1);
}

TEST_F(AdjustListRoadTest, ScreenshotsOfTheRightPanel)
{
    const QString jpeg = QDir(folder.path()).filePath(QStringLiteral("look.jpg"));
    ASSERT_TRUE(fixtures::writeJpeg(jpeg.toStdString(), 600, 400, fixtures::gradient(600, 400)));
    auto document = open(jpeg);
    auto* list = showList(document);
    const auto activeOne = activeLayer(document);
    activeOne->addLayer(QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(kLight, activeOne));
    testsupport::spinEventLoop(300);
    const auto filters = activeOne->layers();
    ASSERT_GE(filters.size(), 2);
    // Collapsed rows, one disabled, one expanded.
    document->appState()->setSingleViewMode(true);
    testsupport::spinEventLoop(400);
    std::shared_ptr<QXIPLayer> first, second;
    // The first visible filter goes to first and the next to second; once both are set, second is
    // assigned to itself and later filters are ignored. With visible filters A, B, C the result is
    // A and B.
    for (const auto& filter : filters)
        if (!filter->hidden())
            (first ? second : first) = (first && second) ? second : filter;
    ASSERT_TRUE(first && second);
    second->setEnabled(false);
    testsupport::spinEventLoop(100);
    save(list, QStringLiteral("adjust-list-collapsed.png"));
    second->setEnabled(true);
    auto* row = list->filterViewControllerForFilter(first);
    // Opens the first row as a click on its header would.
    row->filterViewModel()->headerViewModel()->swithExpandStateAction();
    second->setEnabled(false);
    // Sets the second row's state directly, because in single view the header's action closes the
    // other open row, and the picture needs both.
    list->filterViewControllerForFilter(second)->filterViewModel()->updateExpanded(true);
    testsupport::spinEventLoop(500);
    save(list, QStringLiteral("adjust-list-disabled-row.png"));
    second->setEnabled(true);

    // The filter menu, from the name.
    row->menuController()->showMenuOn(row->headerController()->view());
    testsupport::spinEventLoop(100);
    // Without a popover the screenshot is skipped and the test goes on.
    if (auto* popover = row->menuController()->menu()->popoverController())
        save(popover->popoverWindow(), QStringLiteral("adjust-list-filter-menu.png"));
    row->menuController()->closeMenu();
    testsupport::spinEventLoop(50);

    // The lens panel over the dimmed list.
    document->appState()->transitStartWithRelease(1007);
    // The mode changes only after the panel has slid in, so the picture must wait for it.
    testsupport::waitUntil([&] { return document->appState()->currentMode() == 1007u; }, 3000);
    testsupport::spinEventLoop(50);
    save(list, QStringLiteral("adjust-list-lens-panel.png"));
    document->appState()->transitStartWithRelease(2);
    testsupport::waitUntil([&] { return document->appState()->currentMode() == 2u; }, 3000);
    // Single view is a stored choice and would otherwise carry over into later tests.
    document->appState()->setSingleViewMode(false);
}
