// The preset strip with its model and the group chooser, on a real document offscreen: clicks,
// keys and commands, amounts, favourites, overwriting, packs and groups coming and going.

#include "tests/AppPresets/Support/PresetsTestSupport.h"

#include "Classes/Commands/QXKeyEventService.h"
#include "Classes/Commands/QXUIReaction.h"
#include "Classes/Presets/Panel/QXPresetCellController.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Classes/Presets/Panel/QXPresetCellViewModel.h"
#include "Classes/Presets/Panel/QXPresetCollectionView.h"
#include "Classes/Presets/Panel/QXPresetGroupSelectionController.h"
#include "Classes/Presets/Panel/QXPresetGroupView.h"
#include "Classes/Presets/Panel/QXPresetViewController.h"
#include "Classes/Presets/Panel/QXPresetViewModel.h"
#include "Classes/Presets/Panel/QXThumbnailManager.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Services/Presets/QXPresetConstants.h"
#include "QXCore/Services/Presets/QXPresetGroup.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <chrono>
#include <filesystem>

namespace {

using namespace presetstest;

// Takes the place of the document's reaction and keeps the marks in the order they arrive, so a
// test can tell from the length of the list whether a click or command was sent on or ignored.
class RecordingReaction : public QXUIReactionProtocol {
public:
    QList<qint64> marks;
    bool reactionMark(qint64 mark) override
    {
        marks << mark;
        return true;
    }
};

// A pack folder in the container's "Presets" with one preset, as an installed pack leaves it.
void installPack(const QString& name)
{
    const QString folder = QDir(QXPresetGroup::basicPath()).filePath(name);
    QDir().mkpath(folder);
    // A failed ASSERT in a helper leaves only the helper, not the test that called it. The info
    // file is what gives the pack its group name.
    ASSERT_TRUE(QXPropertyList::writeFile(QDir(folder).filePath(QXPresetGroup::kPresetsInfoFileName),
                                          QVariantMap { { QXPresetGroup::kGroupNameKey, name } }));
    QVariantMap dictionary = presetDict({ layerEntry(QStringLiteral("LightAdjustmentLayer")) });
    // The identifier is made from the pack's name, "Dusk look" for the pack "Dusk", so several
    // packs installed by one test do not share a preset identifier.
    dictionary.insert(QXPreset::kIdentifierKey, QXPreset::identifierForName(name + QStringLiteral(" look")));
    ASSERT_FALSE(QXPresetService::createPresetWithDic(dictionary, folder).isEmpty());
}

// Tests call open() first, because cell(), layerPreset() and post() use the panel and the document
// that it creates. Whatever has to be in the store when the list is first built, such as packs,
// favourites or user presets, is put there before open().
class PresetPanelTest : public PresetsTest {
protected:
    void SetUp() override
    {
        PresetsTest::SetUp();
        QXUserDefaults::standard().remove(QXPresetGroupSelectionController::kSelectedIndexKey);
        // This switch is static and shared by all tests in the process, so it is set on the way in
        // and again on the way out.
        QXPresetCellViewModel::setThumbnailRenderingEnabled(true);
    }
    void TearDown() override
    {
        QXPresetCellViewModel::setThumbnailRenderingEnabled(true);
        // The panel goes first, while its model, document and window still exist. Left alone, it
        // would live until the window member is destroyed, after TearDown(). The QPointer is null
        // if no panel was opened, and deleting null does nothing.
        delete panel.data();
        model.reset();
        // The chosen entry is the user's setting: later tests start from none chosen.
        QXUserDefaults::standard().remove(QXPresetGroupSelectionController::kSelectedIndexKey);
        PresetsTest::TearDown();
    }
    // A panel over a loaded document, showing entry `entry`.
    void open(qint64 entry = QXPresetGroupTypeGroup)
    {
        // Stored before the panel is built, as this setting is what decides the entry the panel
        // starts with.
        QXUserDefaults::standard().setValue(QXPresetGroupSelectionController::kSelectedIndexKey, entry);
        document = openLoaded();
        // Set before the model and the panel exist, so that marks are recorded from the first
        // command on.
        document->setReaction(reaction);
        document->appState()->setPresetsVisible(true);
        model = std::make_shared<QXPresetViewModel>();
        // The model gets its document before the panel gets the model, so the panel starts with a
        // complete one.
        model->setMainModel(document);
        window.resize(900, 128);
        panel = new QXPresetViewController(&window);
        panel->setViewModel(model);
        panel->resize(900, 128);
        window.show();
        panel->show();
        // Gives layout and other deferred work a few turns of the event loop before a test asks
        // for cells.
        testsupport::spinEventLoop(20);
    }
    // May be null when the item has no cell, which is why several tests assert it before use.
    QXPresetCellController* cell(int item) { return panel->cellAt(item); }
    QString layerPreset() { return activeLayer(document)->presetUUID(); }
    // A preset reaches the layer some time after the click, once it has been built, so the uuid is
    // waited for, up to ten seconds.
    bool waitForLayerPreset(const QString& uuid)
    {
        return testsupport::waitUntil([&] { return layerPreset() == uuid; }, 10000);
    }
    // Sends a command as the document's own window would, with its app state as the sender. The
    // panel ignores commands from other senders, so posting without this sender would test
    // nothing.
    void post(const QString& name, const QVariantMap& info = {})
    {
        QXNotificationCenter::defaultCenter().post(name, document->appState().get(), info);
    }

    std::shared_ptr<RecordingReaction> reaction = std::make_shared<RecordingReaction>();
    std::shared_ptr<QXDocument> document;
    std::shared_ptr<QXPresetViewModel> model;
    QWidget window;
    // A guarded pointer and not an owner: the window is the panel's parent and would delete it,
    // after which this reads as null.
    QPointer<QXPresetViewController> panel;
};

// One click gives one mark, pushes only its own cell and puts the preset on the layer. The second
// click comes after the layer carries the preset and must add no mark, so the count stays at 1.
TEST_F(PresetPanelTest, AClickMarksTheCommandAndAppliesOnceAndAReClickDoesNothing)
{
    open();
    EXPECT_EQ(panel->groupLabel()->text(), QStringLiteral("BASIC"));
    ASSERT_GE(panel->presets().size(), 2);
    ASSERT_TRUE(cell(0));
    QTest::mouseClick(cell(0), Qt::LeftButton, {}, QPoint(80, 40));
    EXPECT_EQ(reaction->marks, QList<qint64> { QXPresetViewModel::kPresetSelectMark });
    EXPECT_TRUE(cell(0)->pushed());
    EXPECT_FALSE(cell(1)->pushed());
    ASSERT_TRUE(waitForLayerPreset(panel->presets()[0]->uuid()));
    QTest::mouseClick(cell(0), Qt::LeftButton, {}, QPoint(80, 40));
    EXPECT_EQ(reaction->marks.size(), 1);
}

// The arrow's value gives the direction: false goes from preset 0 to 1, true goes back from 1 to
// 0. The model's selection is read without waiting because it moves at once, while the layer
// follows later.
TEST_F(PresetPanelTest, ArrowKeysAndIndexCommandsApplyNeighboursAndIndices)
{
    open();
    const auto presets = panel->presets();
    ASSERT_GE(presets.size(), 3);
    panel->collectionView()->selectItemAtIndexPath(0);
    ASSERT_TRUE(waitForLayerPreset(presets[0]->uuid()));
    post(QXKeyEventService::QXKeyLeftOrRightArrowDidPressNotification, { { QXKeyEventService::kQXNotificationUserInfo, false } });
    EXPECT_EQ(model->selectedPresetUUID(), presets[1]->uuid());
    post(QXKeyEventService::QXKeyLeftOrRightArrowDidPressNotification, { { QXKeyEventService::kQXNotificationUserInfo, true } });
    EXPECT_EQ(model->selectedPresetUUID(), presets[0]->uuid());
    post(QXUIReaction::QXKeySelectPresetByIndexNotification, { { QXUIReaction::kQXNotificationPresetIndex, 2 } });
    EXPECT_EQ(model->selectedPresetUUID(), presets[2]->uuid());
    ASSERT_TRUE(waitForLayerPreset(presets[2]->uuid()));
    // Taken once the last preset has landed, so any mark added from here on comes from the three
    // commands that should be ignored.
    const int marks = int(reaction->marks.size());
    // Just outside at both ends: with five presets these are -1 and 5. The command after the loop
    // repeats index 2, which is already selected, and must be ignored as well.
    for (int outside : { -1, int(presets.size()) })
        post(QXUIReaction::QXKeySelectPresetByIndexNotification, { { QXUIReaction::kQXNotificationPresetIndex, outside } });
    post(QXUIReaction::QXKeySelectPresetByIndexNotification, { { QXUIReaction::kQXNotificationPresetIndex, 2 } });
    EXPECT_EQ(reaction->marks.size(), marks);
    EXPECT_EQ(model->selectedPresetUUID(), presets[2]->uuid());
}

TEST_F(PresetPanelTest, AmountStepsClampAndTheResetGivesOne)
{
    open();
    const auto layer = activeLayer(document);
    // Traced: 0.9 + 0.3 is 1.2 and stops at 1.0; 0.2 - 0.5 is -0.3 and stops at 0.0; 0.5 + 0.1
    // stays within the range and gives 0.6.
    struct Case {
        double start, step, expected;
    } cases[] = { { 0.9, 0.3, 1.0 }, { 0.2, -0.5, 0.0 }, { 0.5, 0.1, 0.6 } };
    for (const Case& c : cases) {
        // Each case sets its own start, so a wrong result in one does not spoil the next.
        layer->setEffectsAmount(c.start);
        post(QXUIReaction::kQXPresetAmountDidChangeNotification, { { QXUIReaction::kStepKey, c.step } });
        EXPECT_NEAR(layer->effectsAmount(), c.expected, 1e-9) << c.start << " + " << c.step;
    }
    post(QXUIReaction::kQXPresetAmountDidResetNotification);
    EXPECT_EQ(layer->effectsAmount(), 1.0);
    // Another window's command leaves this one alone.
    layer->setEffectsAmount(0.5);
    // The fixture's address serves as a sender that is not this document's app state, so the
    // amount must stay at 0.5 and not go to 1.
    QXNotificationCenter::defaultCenter().post(QXUIReaction::kQXPresetAmountDidResetNotification, this);
    EXPECT_EQ(layer->effectsAmount(), 0.5);
}

// Rebuilding the list must show the layer's faded amount in the new cell, not write the new
// preset's amount to the layer. Both the amount and the number of history levels are checked,
// since a write of the same value could still add a step.
TEST_F(PresetPanelTest, ARebuiltListKeepsAFadedAmountAndPushesTheSelectedCell)
{
    open();
    ASSERT_GE(panel->presets().size(), 2);
    panel->collectionView()->selectItemAtIndexPath(1);
    ASSERT_TRUE(waitForLayerPreset(panel->presets()[1]->uuid()));
    settle(document);
    const auto layer = activeLayer(document);
    panel->presetCellOpacityDidChange(cell(1), 0.3, true);
    ASSERT_NEAR(layer->effectsAmount(), 0.3, 1e-9);
    settle(document);
    // Read after settling, so the step made by the fade itself is already in the count and only
    // the rebuild could raise it.
    const quint64 levels = document->historyManager()->levelsOfHistory();
    // The rebuild loads every preset at amount 1; the re-mapped selected cell must not write it back.
    panel->updatePresetsForGroupIndex(quint8(panel->presetGroupIndex()));
    testsupport::spinEventLoop(10);
    EXPECT_NEAR(layer->effectsAmount(), 0.3, 1e-9);
    EXPECT_EQ(document->historyManager()->levelsOfHistory(), levels);
    ASSERT_TRUE(cell(1));
    EXPECT_TRUE(cell(1)->pushed());
    // The slider is given more tolerance than the layer's amount, 1e-6 against 1e-9.
    EXPECT_NEAR(cell(1)->amountSliderView()->value(), 0.3, 1e-6);
    EXPECT_FALSE(cell(0)->pushed());
    // Another list, where the old position may hold another preset.
    panel->setPresetGroupIndex(QXPresetGroupTypeAllPresets);
    testsupport::spinEventLoop(10);
    EXPECT_NEAR(layer->effectsAmount(), 0.3, 1e-9);
    EXPECT_EQ(document->historyManager()->levelsOfHistory(), levels);
}

// Moves one panel through two empty entries and one filled entry. The text must change with the
// entry, the strip must give way to it, and the text must vanish again as soon as there are
// presets to show.
TEST_F(PresetPanelTest, EmptyEntriesShowTheirOwnTexts)
{
    open(QXPresetGroupTypeFavorite);
    EXPECT_TRUE(panel->presets().isEmpty());
    EXPECT_TRUE(panel->alertTextField()->isVisible());
    EXPECT_EQ(panel->alertTextField()->text(), QXPresetViewController::kNoFavoritePresetsText);
    panel->setPresetGroupIndex(QXPresetGroupTypeUserPresets);
    EXPECT_EQ(panel->alertTextField()->text(), QXPresetViewController::kNoUserPresetsText);
    EXPECT_FALSE(panel->collectionView()->isVisible());
    panel->setPresetGroupIndex(QXPresetGroupTypeAllPresets);
    EXPECT_FALSE(panel->alertTextField()->isVisible());
}

TEST_F(PresetPanelTest, UnmarkingAFavouriteWhileFavouritesAreShownRemovesItsCell)
{
    const auto basic = QXPresetService::loadPresetsFromGroupIdentifier(QStringLiteral("Basic"));
    ASSERT_GE(basic.size(), 2);
    // Marked before the panel opens, so the favourites list is built with two entries and the
    // click has to shrink it to one.
    QXPresetService::setFavorite(true, basic[0]->uuid());
    QXPresetService::setFavorite(true, basic[1]->uuid());
    open(QXPresetGroupTypeFavorite);
    ASSERT_EQ(panel->presets().size(), 2);
    ASSERT_TRUE(cell(0));
    cell(0)->favoriteButton()->click();
    EXPECT_EQ(panel->presets().size(), 1);
    // Losing a favourite takes away a cell, not the preset: the one still listed must be found in
    // the store.
    EXPECT_FALSE(QXPresetService::extractPresetWithUUID(panel->presets()[0]->uuid()) == nullptr);
    // Favourites outlast the panel, so both marks are cleared. Clearing both avoids relying on
    // which of the two was shown in cell 0.
    QXPresetService::setFavorite(false, basic[0]->uuid());
    QXPresetService::setFavorite(false, basic[1]->uuid());
}

// The new layers may replace the old ones in memory only if the file was written. Otherwise the
// strip would show a preset that differs from the one on disk.
TEST_F(PresetPanelTest, AFailedOverwriteSaysSoAndKeepsThePresetsLayers)
{
    auto warm = storeUserPreset(QStringLiteral("Warm"), { QStringLiteral("ColorAdjustmentLayer") });
    ASSERT_TRUE(warm);
    open(QXPresetGroupTypeUserPresets);
    ASSERT_EQ(panel->presets().size(), 1);
    const QVariantMap before = panel->presets()[0]->layersInfo();
    // A folder where the file was: the write cannot land.
    const QString path = panel->presets()[0]->path();
    ASSERT_TRUE(QFile::remove(path));
    // Creating the inner folder makes the preset's own path a folder that is not empty, so a file
    // can neither be opened there nor moved over it.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/blocked")));
    panel->presetCellUpdateClicked(cell(0));
    QMessageBox* box = documenttest::visibleMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QXPresetViewController::kOverwriteFailedText);
    EXPECT_EQ(panel->presets()[0]->layersInfo(), before);
    box->close();
}

TEST_F(PresetPanelTest, ANewPackSwitchesToTheFirstGroupEntry)
{
    open(QXPresetGroupTypeAllPresets);
    EXPECT_EQ(panel->presetGroupIndex(), QXPresetGroupTypeAllPresets);
    installPack(QStringLiteral("Dusk"));
    // The pack is only files on disk until this is posted; the notification is what makes the
    // panel reload its groups and leave "All Presets".
    QXNotificationCenter::defaultCenter().post(QXPresetService::QXPresetPackDidAddNotification);
    EXPECT_EQ(panel->presetGroupIndex(), QXPresetGroupTypeGroup);
    EXPECT_EQ(panel->groupLabel()->text(), QStringLiteral("DUSK"));
}

// The panel holds a position, but the user has chosen a group. When other groups go, the position
// has to be worked out again from the group's identity, and the panel and the chooser must agree
// on it.
TEST_F(PresetPanelTest, RemovingGroupsKeepsShowingTheSameGroup)
{
    for (const char* name : { "Alpha", "Beta", "Gamma" })
        installPack(QString::fromLatin1(name));
    open();
    auto* chooser = panel->presetGroupSelectionController();
    // The chooser counts groups from zero, while the panel's index has the fixed entries first.
    // Adding QXPresetGroupTypeGroup turns one into the other: group 2 becomes
    // QXPresetGroupTypeGroup + 2.
    const qint64 beta = chooser->indexForGroupIdentifier(QStringLiteral("Beta")) + QXPresetGroupTypeGroup;
    panel->setPresetGroupIndex(beta);
    ASSERT_EQ(panel->groupLabel()->text(), QStringLiteral("BETA"));
    for (const char* gone : { "Alpha", "Gamma" }) {
        // The folder is deleted directly on disk and the handler called by hand, so the panel
        // learns of the change only from the reload.
        ASSERT_TRUE(QDir(QDir(QXPresetGroup::basicPath()).filePath(QString::fromLatin1(gone))).removeRecursively());
        panel->groupsCountDidChangeHandler();
        EXPECT_EQ(panel->groupLabel()->text(), QStringLiteral("BETA")) << gone;
        // A stale selection in the chooser would highlight one group while the strip shows
        // another.
        EXPECT_EQ(chooser->selectedIndex(), panel->presetGroupIndex());
    }
    // The shown group itself, removed through the chooser and its confirmation.
    panel->removeGroupAtIndex(chooser->indexForGroupIdentifier(QStringLiteral("Beta")) + QXPresetGroupTypeGroup);
    QMessageBox* box = documenttest::visibleMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Are you sure you want to remove 'Beta'?"));
    // The text names the real pack extension, and the next check makes sure the name placeholder
    // was filled in.
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral(".") + QXPresetConstants::presetPackFileExtension()));
    EXPECT_FALSE(box->informativeText().contains(QStringLiteral("<BundleDisplayName>")));
    // The folder is deleted on this answer. With its group gone, the panel falls back to "All
    // Presets".
    ASSERT_TRUE(documenttest::clickMessageBoxButton(box, QStringLiteral("Yes")));
    EXPECT_FALSE(QFileInfo::exists(QDir(QXPresetGroup::basicPath()).filePath(QStringLiteral("Beta"))));
    EXPECT_EQ(panel->presetGroupIndex(), QXPresetGroupTypeAllPresets);
}

// Undo changes the layer without any click in the strip, so the selection has to follow the
// layer's mark back from the second preset to the first, and the pushed cell has to follow the
// selection.
TEST_F(PresetPanelTest, AHistoryRestoreSelectsTheRestoredLayersPreset)
{
    open();
    const auto presets = panel->presets();
    ASSERT_GE(presets.size(), 2);
    panel->collectionView()->selectItemAtIndexPath(0);
    ASSERT_TRUE(waitForLayerPreset(presets[0]->uuid()));
    // Lets the first preset become a history step of its own before the second is applied, so that
    // one undo leads back to it.
    settle(document);
    panel->collectionView()->selectItemAtIndexPath(1);
    ASSERT_TRUE(waitForLayerPreset(presets[1]->uuid()));
    settle(document);
    document->historyManager()->undo();
    EXPECT_TRUE(testsupport::waitUntil([&] { return model->selectedPresetUUID() == presets[0]->uuid(); }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return cell(0)->pushed() && !cell(1)->pushed(); }));
}

// Thumbnails arrive after the panel is shown, so the first is waited for. The cache key must stay
// the same while nothing changes and must differ for another active layer, or a picture rendered
// for one layer would be shown for the other.
TEST_F(PresetPanelTest, VisibleCellsGetRenderedThumbnailsAndKeysChangeWithTheLayer)
{
    open();
    ASSERT_TRUE(cell(0));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !cell(0)->thumbnail().isNull(); }, 15000));
    EXPECT_EQ(cell(0)->thumbnail().size(), QSize(340, 230));
    const auto preset = panel->presets()[0];
    const QString key = panel->cacheKeyForPreset(*preset);
    EXPECT_EQ(panel->cacheKeyForPreset(*preset), key);
    // The uuid and the group identifier close the key, so presets of the same layer, and the same
    // preset in two groups, have separate entries.
    EXPECT_TRUE(key.endsWith(preset->uuid() + QStringLiteral("-") + preset->groupIdentifier()));
    // A new layer is a new list and a new active layer: another key.
    model->setActiveLayer(document->imageProcessor()->createLayer());
    EXPECT_NE(panel->cacheKeyForPreset(*preset), key);
}

// The button works only while the active layer has a preset. Its click puts a new layer directly
// above and makes it active; as that layer has no preset, the strip loses its selection and the
// button turns itself off.
TEST_F(PresetPanelTest, TheOverlayButtonAddsALayerAboveOnceAPresetIsSelected)
{
    open();
    EXPECT_FALSE(panel->createOverlayPresetButton()->isEnabled());
    const auto processor = document->imageProcessor();
    panel->collectionView()->selectItemAtIndexPath(0);
    ASSERT_TRUE(waitForLayerPreset(panel->presets()[0]->uuid()));
    settle(document);
    // Called directly so that the state is up to date before it is read, without waiting for
    // whatever would trigger it.
    panel->validateOverlayPresetButton();
    ASSERT_TRUE(panel->createOverlayPresetButton()->isEnabled());
    // Kept because the click changes the active layer; the check below needs the old one to show
    // that the new layer sits one place higher.
    const auto below = activeLayer(document);
    const auto count = processor->layers().size();
    panel->createOverlayPresetButton()->click();
    EXPECT_EQ(processor->layers().size(), count + 1);
    EXPECT_NE(activeLayer(document), below);
    EXPECT_EQ(processor->indexOfLayer(activeLayer(document)), processor->indexOfLayer(below) + 1);
    // The new layer has no preset: the strip shows none selected.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !model->selectedPresetUUID() && !cell(0)->pushed(); }));
    EXPECT_FALSE(panel->createOverlayPresetButton()->isEnabled());
}

TEST_F(PresetPanelTest, TheModelRelaysTheFirstUpdateOnlyAndForgetsAnOldActiveLayer)
{
    open();
    // Counts only two of the observer calls, so each check can say exactly how often the model
    // passed something on.
    struct Counter : QXPresetViewModelObservingProtocol {
        int updates = 0, amounts = 0;
        void processorDidUpdate(QXPresetViewModel*) override { ++updates; }
        void layerPresetAmountDidChange(QXPresetViewModel*) override { ++amounts; }
    } counter;
    // A second model on the same document, so the counter hears only this one and not the model
    // that drives the panel.
    auto second = std::make_shared<QXPresetViewModel>();
    second->addObserver(&counter);
    second->setMainModel(document);
    // Used purely as the sender's address, which is how the model recognises the processor it
    // belongs to.
    const void* processor = document->imageProcessor().get();
    QXNotificationCenter::defaultCenter().post(QXRavxProcessor::kQXImageProcessorDidUpdate, processor);
    QXNotificationCenter::defaultCenter().post(QXRavxProcessor::kQXImageProcessorDidUpdate, processor);
    // Two updates were posted, and only the first is passed on.
    EXPECT_EQ(counter.updates, 1);
    const auto old = second->activeLayer();
    ASSERT_TRUE(old);
    old->setEffectsAmount(0.4);
    EXPECT_TRUE(testsupport::waitUntil([&] { return counter.amounts == 1; }));
    // Once another layer is active, the old one must no longer be heard: it goes from 0.4 to 0.6,
    // and the count stays at 1 after the event loop has run for a while.
    second->setActiveLayer(document->imageProcessor()->createLayer());
    old->setEffectsAmount(0.6);
    testsupport::spinEventLoop(30);
    EXPECT_EQ(counter.amounts, 1);
    EXPECT_FALSE(second->isFromOnboarding());
    // The model was given a plain pointer to a local object, so it is taken out again before that
    // object goes out of scope.
    second->removeObserver(&counter);
    second->setMainModel(nullptr);
    EXPECT_FALSE(second->allowThumbnailUpdating());
}

// ---- the chooser

class GroupChooserTest : public PresetsTest {
protected:
    void SetUp() override
    {
        PresetsTest::SetUp();
        // The stored choice is shared by all tests, so it is cleared here and again in TearDown().
        QXUserDefaults::standard().remove(QXPresetGroupSelectionController::kSelectedIndexKey);
    }
    void TearDown() override
    {
        QXUserDefaults::standard().remove(QXPresetGroupSelectionController::kSelectedIndexKey);
        PresetsTest::TearDown();
    }
    // Built together with the fixture, before SetUp() runs. Each test fills it itself, with
    // reloadData() for the groups on disk or setGroups() for a made-up list.
    QXPresetGroupSelectionController chooser;
};

// Checks the order of the whole list. With one shipped group the entries are that group, then
// "Newer", "Older", and then the fixed entries 0 to 3.
TEST_F(GroupChooserTest, ShippedGroupsThenPacksNewestFirstThenTheFourFixedEntries)
{
    installPack(QStringLiteral("Older"));
    // Both packs can land within one tick of the clock: the older one is dated a minute back.
    const auto older = std::filesystem::path(QDir(QXPresetGroup::basicPath()).filePath(QStringLiteral("Older")).toStdString());
    std::filesystem::last_write_time(older, std::filesystem::last_write_time(older) - std::chrono::minutes(1));
    installPack(QStringLiteral("Newer"));
    chooser.reloadData();
    QStringList entries;
    // The fixed entries have no group, so their type number stands in for a name.
    for (QXPresetGroupCell* item : chooser.cells())
        entries << (item->group() ? item->group()->name() : QString::number(item->groupType()));
    const qsizetype shipped = chooser.bundleGroups().size();
    ASSERT_GE(shipped, 1);
    // The shipped groups are skipped by count and not by name, so another shipped group would not
    // break the test.
    EXPECT_EQ(entries.mid(shipped), (QStringList { "Newer", "Older", "0", "1", "2", "3" }));
    for (const auto& group : chooser.groupsWithoutCustom())
        EXPECT_NE(group->name(), QXPresetGroup::kUserGroupIdentifier);
    EXPECT_EQ(chooser.presetPackGroupCount(), 2);
}

// The height grows with the rows but has a floor of 143 and a ceiling given by the caller. Seven
// groups and the four fixed entries make 11 cells and a height of 389. A limit of 1000 leaves that
// alone and 200 cuts it to 200, but with 50 the floor wins and the height is 143.
TEST_F(GroupChooserTest, HeightFollowsTheRowsBetweenItsBounds)
{
    chooser.setGroups({});
    chooser.configureWithMaxHeight(1000);
    EXPECT_EQ(chooser.collectionHeight(), 143);
    // These groups are made from dictionaries alone, so the number of rows does not depend on what
    // is installed.
    QXPresetGroupSelectionController::Groups seven;
    for (int i = 0; i < 7; ++i)
        seven << std::make_shared<QXPresetGroup>(QVariantMap { { QXPresetGroup::kIdentifierKey, QString::number(i) },
                                                                { QXPresetGroup::kNameKey, QString::number(i) } });
    chooser.setGroups(seven);
    EXPECT_EQ(chooser.cells().size(), 11);
    chooser.configureWithMaxHeight(1000);
    EXPECT_EQ(chooser.collectionHeight(), 389);
    chooser.configureWithMaxHeight(200);
    EXPECT_EQ(chooser.collectionHeight(), 200);
    chooser.configureWithMaxHeight(50);
    EXPECT_EQ(chooser.collectionHeight(), 143);
}

// Both names of the user group lead to entry 2, and an unknown name leaves the selection as it is.
// The last entry, 3, is an action rather than a choice: it is reported to the callback but does
// not become the selected entry.
TEST_F(GroupChooserTest, SelectingByIdentifierAndTheMorePresetsEntry)
{
    chooser.reloadData();
    QList<qint64> reported;
    chooser.setSelectionCallback([&](qint64 index) { reported << index; });
    for (const char* name : { "Custom", "User Presets" }) {
        // Back to 0 on each pass; otherwise the second name would seem to work just because the
        // first had already selected entry 2.
        chooser.setSelectedIndex(0);
        chooser.selectGroup(QString::fromLatin1(name));
        EXPECT_EQ(chooser.selectedIndex(), 2) << name;
    }
    EXPECT_EQ(QXUserDefaults::standard().integerForKey(QXPresetGroupSelectionController::kSelectedIndexKey), 2);
    chooser.selectGroup(QStringLiteral("no such group"));
    EXPECT_EQ(chooser.selectedIndex(), 2);
    QXPresetGroupCell* more = chooser.cells().last();
    ASSERT_EQ(more->groupType(), QXPresetGroupTypeGetMorePresets);
    chooser.selectGroupCell(more);
    // Holds only the clicked entry, so setSelectedIndex() and selectGroup() above did not call
    // back. Code that selects a group by name cannot rely on the callback.
    EXPECT_EQ(reported, QList<qint64> { 3 });
    EXPECT_EQ(chooser.selectedIndex(), 2);
    // The last cell is entry 3, so the one before it is entry 2, which must stay highlighted.
    EXPECT_TRUE(chooser.cells()[chooser.cells().size() - 2]->isSelected());
}

// Hovers twice with the same event, before and after a callback is set. The badge appears only the
// second time, passes the view's tag to the callback when clicked and goes away when the pointer
// leaves.
TEST(PresetGroupViewTest, TheDeleteBadgeShowsOnHoverOnlyWithACallback)
{
    QWidget window;
    auto* button = new QXPresetGroupView(&window);
    button->resize(40, 40);
    button->setTag(7);
    window.show();
    // The events are sent by hand, so the result does not depend on where the real mouse pointer
    // is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &enter);
    EXPECT_FALSE(button->deleteButton()->isVisible()) << "no callback: the badge stays hidden";
    QList<qint64> deleted;
    button->setDeleteCallback([&](qint64 tag) { deleted << tag; });
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->deleteButton()->isVisible());
    // The badge is 11 by 11 and sits 4 from the top and right edges: in a view 40 wide its left
    // edge is at 40 - 4 - 11 = 25.
    EXPECT_EQ(button->deleteButton()->geometry(), QRect(40 - 4 - 11, 4, 11, 11));
    QTest::mouseClick(button->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(deleted, QList<qint64> { 7 });
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->deleteButton()->isVisible());
}

// An empty result means the link was refused. The scheme and the complete host both count: a query
// is accepted, but a listed host that is merely the beginning of a longer one is not, nor is a
// user name in front of a listed host.
TEST(MorePresetsLinkTest, OnlyHttpsOnTheListedHostsIsOpened)
{
    struct Case {
        const char* link;
        bool allowed;
    } cases[] = {
        { "https://zevrane.app/presets", true },
        { "https://www.zevrane.app/presets?from=app", true },
        { "http://zevrane.app/presets", false },
        { "https://zevrane.app.example.org/", false },
        { "https://evil@zevrane.app/", false },
        { "file:///etc/passwd", false },
        { "zevrane://open", false },
        { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(!QXPresetViewController::allowedMorePresetsLink(QString::fromLatin1(c.link)).isEmpty(), c.allowed) << c.link;
}

// Deleting is offered only for folders that really lie inside the container. A folder elsewhere, a
// link in the container that leads outside, and the shipped groups must all go without the button.
TEST_F(GroupChooserTest, OnlyAPackInsideTheContainerShowsItsDeleteButton)
{
    installPack(QStringLiteral("Inside"));
    chooser.reloadData();
    QXPresetGroupCell* inside = nullptr;
    for (QXPresetGroupCell* item : chooser.cells())
        if (item->group() && item->group()->name() == QStringLiteral("Inside"))
            inside = item;
    ASSERT_TRUE(inside);
    EXPECT_TRUE(inside->canShowDeleteButton());
    const QString outsideFolder = file(QStringLiteral("elsewhere"));
    QDir().mkpath(outsideFolder);
    // Built directly and not by the chooser, because reloadData() would not list a folder outside
    // the container.
    QXPresetGroupCell outside(std::make_shared<QXPresetGroup>(outsideFolder, QStringLiteral("Elsewhere")), QXPresetGroupTypeGroup,
                              nullptr);
    EXPECT_FALSE(outside.canShowDeleteButton());
    // A link inside the store that points out of it is not followed.
    const QString link = QDir(QXPresetGroup::basicPath()).filePath(QStringLiteral("Linked"));
    // The link's own path is inside the container, so comparing the path as written would accept
    // it; its target has to be looked at.
    ASSERT_TRUE(QFile::link(outsideFolder, link));
    QXPresetGroupCell linked(std::make_shared<QXPresetGroup>(link, QStringLiteral("Linked")), QXPresetGroupTypeGroup, nullptr);
    EXPECT_FALSE(linked.canShowDeleteButton());
    outside.hover(true);
    // The cell itself is never shown, so isVisible() would be false in any case. isVisibleTo()
    // tells whether the button would show along with its cell.
    EXPECT_FALSE(outside.deleteButton()->isVisibleTo(&outside));
    for (const auto& shipped : chooser.bundleGroups())
        EXPECT_FALSE(QXPresetGroupCell(shipped, QXPresetGroupTypeGroup, nullptr).canShowDeleteButton());
}

} // namespace

namespace {

// Walks one panel through the states worth a picture and checks the popovers on the way. The order
// matters, since each picture needs the state prepared just before it: a favourite, then a user
// preset, then a pack, and at the end neither user presets nor favourites.
TEST_F(PresetPanelTest, Screenshots)
{
    // Marked before the panel opens, so the second cell is a favourite when it is hovered for the
    // first picture.
    QXPresetService::setFavorite(true, QXPresetService::loadPresetsFromGroupIdentifier(QStringLiteral("Basic"))[1]->uuid());
    open();
    const QString folder = testsupport::screenshotFolder();
    // Waits for a later cell's thumbnail so that the strip is not captured empty. The cell may not
    // exist at first, hence the check before it is used.
    ASSERT_TRUE(testsupport::waitUntil([&] { return cell(2) && !cell(2)->thumbnail().isNull(); }, 20000));
    panel->collectionView()->selectItemAtIndexPath(0);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(cell(1), &enter);
    testsupport::spinEventLoop(50);
    EXPECT_TRUE(panel->grab().save(folder + QStringLiteral("/preset_strip_pushed_and_hovered_favourite.png")));

    // The menu of a user preset, and the chooser in its popover.
    auto warm = storeUserPreset(QStringLiteral("Warm"));
    // Switching after the preset was stored builds the list with it, so the first cell is the user
    // preset whose menu is opened.
    panel->setPresetGroupIndex(QXPresetGroupTypeUserPresets);
    ASSERT_TRUE(cell(0));
    QApplication::sendEvent(cell(0), &enter);
    cell(0)->showMoreAction();
    ASSERT_TRUE(cell(0)->contextMenu()->isShown());
    testsupport::spinEventLoop(50);
    // Without a popover window the picture is left out and the test goes on; whether the menu
    // opened was already checked above.
    if (QWidget* menu = cell(0)->contextMenu()->popoverController()->popoverWindow()) {
        EXPECT_TRUE(menu->grab().save(folder + QStringLiteral("/preset_cell_menu.png")));
    }
    cell(0)->contextMenu()->close();
    installPack(QStringLiteral("Evening"));
    window.resize(900, 700); // the chooser takes the window's height less 250
    panel->groupAction();
    ASSERT_TRUE(panel->presetGroupsPopoverController());
    EXPECT_TRUE(panel->groupButton()->isPushed());
    testsupport::spinEventLoop(50);
    if (QWidget* popover = panel->presetGroupsPopoverController()->popoverWindow()) {
        EXPECT_TRUE(popover->grab().save(folder + QStringLiteral("/preset_group_chooser.png")));
    }
    // The same action closes the popover when it is open. The button is released and the popover
    // controller is gone, but the chooser stays because the panel still uses it.
    panel->groupAction();
    EXPECT_FALSE(panel->presetGroupsPopoverController());
    EXPECT_FALSE(panel->groupButton()->isPushed());
    ASSERT_TRUE(panel->presetGroupSelectionController()) << "the chooser outlives its popover";

    QXPresetService::deletePreset(*warm);
    // Choosing the entry again after the preset was deleted lets the strip show its text for no
    // user presets.
    panel->setPresetGroupIndex(QXPresetGroupTypeUserPresets);
    EXPECT_TRUE(panel->grab().save(folder + QStringLiteral("/preset_strip_no_user_presets.png")));
    // Does two jobs: it empties the favourites for the last picture and leaves no mark behind for
    // other tests.
    QXPresetService::setFavorite(false, QXPresetService::loadPresetsFromGroupIdentifier(QStringLiteral("Basic"))[1]->uuid());
    panel->setPresetGroupIndex(QXPresetGroupTypeFavorite);
    EXPECT_TRUE(panel->grab().save(folder + QStringLiteral("/preset_strip_no_favourites.png")));
}

} // namespace
