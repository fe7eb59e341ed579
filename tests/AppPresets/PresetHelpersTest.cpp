// Applying presets to a real document's active layer and creating presets from it.

#include "Support/PresetsTestSupport.h"

#include "Classes/Presets/QXPresetCreationWindow.h"
#include "Classes/Presets/QXPresetHelpers.h"
#include "Frameworks/QXServices/UI/Controls/QXLocalizedTextField.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/History/QXHistoryStateFile.h"
#include "QXCore/Services/ImageIO/QXDCPHelper.h"
#include "QXCore/Services/ImageIO/QXExifInfo.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetGroup.h"
#include "QXCore/Services/Presets/QXPresetService.h"
#include "ravx/processor/ImageLayer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

#include <gtest/gtest.h>

using namespace presetstest;

namespace {

// Builds the preset in memory and then derives its identifier from the name. Nothing is saved to
// the store here, so a test finds such a preset again by comparing its uuid() with the mark on the
// layer.
std::shared_ptr<QXPreset> presetNamed(const QString& name, const QVariantMap& dict)
{
    auto preset = std::make_shared<QXPreset>(dict);
    preset->updateIdentifierWithName(name);
    return preset;
}

// Keeps the order of `layerIds`, because the tests compare the layer's filters with an ordered
// list. A single id gives a preset that leaves exactly that one filter on the layer.
std::shared_ptr<QXPreset> filtersPreset(const QString& name, const QStringList& layerIds)
{
    QVariantList layers;
    for (const QString& id : layerIds)
        layers << layerEntry(id);
    return presetNamed(name, presetDict(layers));
}

// Looks the sheet up among the application's top-level widgets, since the tests get no pointer to
// it from create(). A hidden sheet is skipped, so null means that none is showing, even if a
// closed one has not been deleted yet.
QXPresetCreationWindow* openSheet()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* sheet = dynamic_cast<QXPresetCreationWindow*>(widget); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

// Reads the folder afresh on each call and returns bare file names. A folder that does not exist
// gives an empty list, so "no profile copied" needs no separate check for the folder.
QStringList userProfiles()
{
    return QDir(QXDCPHelper::userDCPsPath()).entryList(QDir::Files);
}

// An 8 by 8 image whose EXIF info is marked raw. The layer belongs to no document: create() takes
// the layer and the processor as separate arguments, so a raw layer can be offered beside the
// processor of a JPEG document.
std::shared_ptr<QXIPImageLayer> rawLayer()
{
    auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 8, 8 });
    auto layer = std::make_shared<QXIPImageLayer>(std::make_shared<ravx::ImageLayer>(ravx::Image::create(data)));
    QXExifInfo info;
    info.setIsRaw(true);
    layer->setExifInfo(info);
    return layer;
}

} // namespace

class PresetHelpersTest : public PresetsTest {
protected:
    // The active layer's filters, less the develop filter every image layer keeps first.
    static QStringList filters(const std::shared_ptr<QXDocument>& document)
    {
        // Removal goes by identifier, so what is left is just what presets brought, in the layer's
        // order, and can be compared directly with the ids given to filtersPreset().
        QStringList ids = identifiers(activeLayer(document)->layers());
        ids.removeAll(QStringLiteral("DevelopAdjustmentLayer"));
        return ids;
    }
    // Waits until the active layer's filters are `ids`.
    static bool waitForFilters(const std::shared_ptr<QXDocument>& document, const QStringList& ids)
    {
        // The match is on the whole ordered list, so an extra, missing or swapped filter keeps the
        // wait going until it times out and returns false.
        return testsupport::waitUntil([&] { return filters(document) == ids; });
    }
    // A document whose active layer carries two filters to save.
    std::shared_ptr<QXDocument> documentWithFilters()
    {
        auto document = openLoaded();
        QXPresetHelpers::installLayersCreatedWithPreset(
            filtersPreset(QStringLiteral("Seed"), { QStringLiteral("LightAdjustmentLayer"), QStringLiteral("ColorAdjustmentLayer") }),
            document->imageProcessor());
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
        // this function has to return the document.
        EXPECT_TRUE(waitForFilters(document, { QStringLiteral("LightAdjustmentLayer"), QStringLiteral("ColorAdjustmentLayer") }));
        // Settled before it is handed out, as callers at once take a snapshot of the layer or its
        // preset mark and compare with it later.
        settle(document);
        return document;
    }
};

// Sends two clicks to one processor without waiting in between. The second must win alone: one
// history level, its name and uuid, and no trace of the first, not even the profile the first
// would have copied. The calls use both overloads, with and without an explicit layer, so the rule
// has to hold across them.
TEST_F(PresetHelpersTest, OnlyTheLatestClickInADocumentIsInstalledAsOneStep)
{
    auto document = openLoaded();
    const auto processor = document->imageProcessor();
    const auto history = document->historyManager();
    const quint64 before = history->currentLevelOfHistory();
    const QString profile = writeProfile(QStringLiteral("first.dcp"));
    const QString key = QStringLiteral("/stored/first.dcp");
    // The preset refers to its profile by the stored path `key`, which is mapped here to the file
    // just written. The last argument is the name the copy gets, which is why the folder is later
    // expected to hold "First.dcp" and not "first.dcp".
    QVariantMap firstDict = texturePresetDict(key, { { key, profile } }, QStringLiteral("First.dcp"));
    const auto first = presetNamed(QStringLiteral("First"), firstDict);
    const auto second = filtersPreset(QStringLiteral("Second"), { QStringLiteral("ColorAdjustmentLayer") });

    QXPresetHelpers::installLayersCreatedWithPreset(first, processor);
    QXPresetHelpers::installLayersCreatedWithPreset(second, activeLayer(document), processor);
    ASSERT_TRUE(waitForFilters(document, { QStringLiteral("ColorAdjustmentLayer") }));
    testsupport::spinEventLoop(100); // the first build's main-thread step has run by now
    settle(document);
    EXPECT_EQ(filters(document), QStringList { QStringLiteral("ColorAdjustmentLayer") });
    EXPECT_EQ(history->currentLevelOfHistory(), before + 1);
    // A level without a name becomes an empty string, so the comparison fails with a readable
    // message instead of reading an empty optional.
    EXPECT_EQ(history->unlocalizedActionNameOfLevel(history->currentLevelOfHistory()).value_or(QString()),
              QStringLiteral("Preset Second: Activated"));
    EXPECT_EQ(activeLayer(document)->presetUUID(), second->uuid());
    EXPECT_TRUE(userProfiles().isEmpty()) << "the dropped build copied no profile";

    // Installed on its own, the same preset copies its profile.
    QXPresetHelpers::installLayersCreatedWithPreset(first, processor);
    ASSERT_TRUE(waitForFilters(document, { kTextureLayer }));
    EXPECT_EQ(userProfiles(), QStringList { QStringLiteral("First.dcp") });
}

// The canvas renders on the processor's state change: an installed preset announces it as it
// lands, not a coalescing interval later.
TEST_F(PresetHelpersTest, AnInstalledPresetIsAnnouncedAsItLands)
{
    auto document = openLoaded();
    const auto processor = document->imageProcessor();
    // Lets the changes left over from loading pass before the observer is added, so that they
    // cannot be mistaken for the preset's own.
    settle(document);
    QStringList changes;
    // Passing the processor as the sender limits the list to this document's changes. The callback
    // writes to a local list by reference, so the observer must not outlive this function.
    const auto observer = QXNotificationCenter::defaultCenter().addObserver(
        QXRavxProcessor::kQXImageProcessorStateDidChange, processor.get(), [&](const QXNotification& notification) {
            changes.append(notification.userInfo.value(kQXChangeTypeStateInfoKey).toString());
        });
    // The optional tells "never installed" from "installed, but nothing heard". The list is copied
    // inside the callback, so an announcement that comes later cannot make the test pass.
    std::optional<QStringList> heardWhenInstalled;
    QXPresetHelpers::installLayersCreatedWithPreset(
        filtersPreset(QStringLiteral("Now"), { QStringLiteral("LightAdjustmentLayer") }), processor,
        [&](bool installed) {
            if (installed)
                heardWhenInstalled = changes;
        },
        true);
    EXPECT_TRUE(testsupport::waitUntil([&] { return heardWhenInstalled.has_value(); }));
    // Removed ahead of the next ASSERT, which returns at once when it fails and would leave the
    // observer writing to a destroyed list. The wait above is an EXPECT for the same reason.
    QXNotificationCenter::defaultCenter().removeObserver(observer);
    ASSERT_TRUE(heardWhenInstalled.has_value());
    EXPECT_TRUE(heardWhenInstalled->contains(kQXLayerDidChangeSublayersNotification))
        << heardWhenInstalled->join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(filters(document), QStringList { QStringLiteral("LightAdjustmentLayer") });
}

// The step's state file is not written on the click's road: the history answers the state
// from memory until the file is written, shortly after, and undo in between restores it.
TEST_F(PresetHelpersTest, AnInstalledPresetsStateFileIsWrittenAfterItLands)
{
    auto document = documentWithFilters();
    const auto history = document->historyManager();
    // The layer with its two seed filters, which is the state the second undo at the end has to
    // bring back.
    const QVariantMap before = activeLayer(document)->serialize();
    const QDir folder(history->historyPath());
    // Counts on every call, so the same lambda serves for the baseline, for the moment of landing
    // and for the wait afterwards.
    const auto stateFiles = [&] {
        return folder.entryList({ QStringLiteral("*.") + QXHistoryStateFile::kStateExtension }, QDir::Files).size();
    };
    // The seeding preset's own state file first.
    ASSERT_TRUE(testsupport::waitUntil([&] { return stateFiles() > 0; }));
    const qsizetype files = stateFiles();
    std::optional<qsizetype> filesWhenInstalled;
    QXPresetHelpers::installLayersCreatedWithPreset(
        filtersPreset(QStringLiteral("Later"), { QStringLiteral("VignetteAdjustmentLayer") }), document->imageProcessor(),
        [&](bool installed) {
            if (installed)
                filesWhenInstalled = stateFiles();
        },
        true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return filesWhenInstalled.has_value(); }));
    EXPECT_EQ(*filesWhenInstalled, files) << "no state file written as the preset lands";
    // With a baseline of 1, the count must still be 1 inside the callback and reach 2 afterwards.
    EXPECT_TRUE(testsupport::waitUntil([&] { return stateFiles() == files + 1; })) << "the step's state, once";

    // Undo before the file is written.
    QXPresetHelpers::installLayersCreatedWithPreset(
        filtersPreset(QStringLiteral("Undone"), { QStringLiteral("ColorAdjustmentLayer") }), document->imageProcessor());
    ASSERT_TRUE(waitForFilters(document, { QStringLiteral("ColorAdjustmentLayer") }));
    // Called as soon as the filters show, with no settling first, so that the undo can come while
    // the newest state is still held in memory.
    history->undo();
    EXPECT_TRUE(waitForFilters(document, { QStringLiteral("VignetteAdjustmentLayer") }));
    settle(document);
    // The first undo went from the colour filter back to the vignette; this one goes from the
    // vignette to the two seed filters saved in `before`.
    history->undo();
    settle(document);
    EXPECT_EQ(activeLayer(document)->serialize(), before);
}

// A later click replaces an earlier one only within its own document. The second click is sent
// before the first is waited for, so a rule shared by all documents would drop the first and its
// wait would time out.
TEST_F(PresetHelpersTest, ClicksInTwoDocumentsAreBothInstalled)
{
    auto one = openLoaded(QStringLiteral("one.jpg"));
    auto two = openLoaded(QStringLiteral("two.jpg"));
    QXPresetHelpers::installLayersCreatedWithPreset(filtersPreset(QStringLiteral("A"), { QStringLiteral("LightAdjustmentLayer") }),
                                                    one->imageProcessor());
    QXPresetHelpers::installLayersCreatedWithPreset(filtersPreset(QStringLiteral("B"), { QStringLiteral("ColorAdjustmentLayer") }),
                                                    two->imageProcessor());
    EXPECT_TRUE(waitForFilters(one, { QStringLiteral("LightAdjustmentLayer") }));
    EXPECT_TRUE(waitForFilters(two, { QStringLiteral("ColorAdjustmentLayer") }));
}

// Compares the complete serialized layer and not just the filter names, so a filter that came back
// with other values would fail too.
TEST_F(PresetHelpersTest, UndoRestoresTheLayersFiltersExactly)
{
    auto document = documentWithFilters();
    const auto history = document->historyManager();
    const QVariantMap before = activeLayer(document)->serialize();
    QXPresetHelpers::installLayersCreatedWithPreset(
        filtersPreset(QStringLiteral("Other"), { QStringLiteral("VignetteAdjustmentLayer") }), document->imageProcessor());
    ASSERT_TRUE(waitForFilters(document, { QStringLiteral("VignetteAdjustmentLayer") }));
    settle(document);
    history->undo();
    settle(document);
    EXPECT_EQ(activeLayer(document)->serialize(), before);
}

// Unlike a click, a batch install is checked right after the call with no waiting, so a build put
// off to the event loop would fail here.
TEST_F(PresetHelpersTest, BatchInstallIsSynchronousAndRegistersNothing)
{
    auto document = openLoaded();
    const auto history = document->historyManager();
    const quint64 before = history->currentLevelOfHistory();
    const auto preset = filtersPreset(QStringLiteral("Batch"), { QStringLiteral("LightAdjustmentLayer") });
    QXPresetHelpers::installBatchLayersCreatedWithPreset(preset, nullptr, document->imageProcessor());
    EXPECT_EQ(filters(document), QStringList { QStringLiteral("LightAdjustmentLayer") });
    EXPECT_EQ(activeLayer(document)->presetUUID(), preset->uuid());
    // Settled before the level is read, so that a step registered late would still be counted.
    settle(document);
    EXPECT_EQ(history->currentLevelOfHistory(), before);
}

// Names are compared without regard to case: "untitled" blocks "Untitled". Without the flag the
// save is refused with NameTaken; with it, the first free number is added, giving "Untitled 2" and
// then "Untitled 3".
TEST_F(PresetHelpersTest, ATakenNameIsIndexedOnlyWhenAsked)
{
    auto document = documentWithFilters();
    const auto layer = activeLayer(document);
    ASSERT_TRUE(QXPresetHelpers::createPresetWithName(QStringLiteral("untitled"), layer));
    QXError error;
    // The long overload is used because it hands back the reason for the refusal through `error`.
    EXPECT_FALSE(QXPresetHelpers::createPresetWithName(QStringLiteral("Untitled"), {}, layer, std::nullopt, false, {}, &error));
    EXPECT_EQ(error.code(), QXPreset::NameTaken);
    ASSERT_TRUE(QXPresetHelpers::createPresetWithName(QStringLiteral("Untitled"), layer, true));
    ASSERT_TRUE(QXPresetHelpers::createPresetWithName(QStringLiteral("Untitled"), layer, true));
    QStringList names;
    for (const auto& preset : QXPresetService::loadPresetsFromGroupIdentifier(QXPresetGroup::kUserGroupIdentifier))
        names << preset->name();
    // The default sort is case sensitive and puts capitals first, so "untitled" comes last in the
    // expected list.
    names.sort();
    EXPECT_EQ(names, QStringList({ QStringLiteral("Untitled 2"), QStringLiteral("Untitled 3"), QStringLiteral("untitled") }));
}

// The layer's mark is the uuid of the preset it carries. Saving with one filter left out must not
// move it, since the new preset does not describe the whole layer; saving with all of them does
// move it to the new preset.
TEST_F(PresetHelpersTest, APartialPresetLeavesTheLayersMark)
{
    auto document = documentWithFilters();
    const auto layer = activeLayer(document);
    const QString seedUuid = layer->presetUUID();
    QVariantMap options = layer->defaultSerializationOptions();
    QVariantList entries = options.value(QXIPLayer::kQXPresetAdjustmentLayersKey).toList();
    // With at least two entries, leaving one out gives a partial preset and not an empty one.
    ASSERT_GE(entries.size(), 2);
    QVariantMap withoutChoice = entries.last().toMap();
    // The key is removed rather than set to false, so a missing choice has to count as "leave
    // out".
    withoutChoice.remove(QXIPLayer::kQXSerializationOptionsSerializeKey);
    // toMap() and toList() return copies, so the edited entry must be put back into the list and
    // the list back into the options.
    entries.last() = withoutChoice;
    options.insert(QXIPLayer::kQXPresetAdjustmentLayersKey, entries);
    ASSERT_TRUE(QXPresetHelpers::createPresetWithName(QStringLiteral("Half"), layer, options));
    EXPECT_EQ(layer->presetUUID(), seedUuid);

    ASSERT_TRUE(QXPresetHelpers::createPresetWithName(QStringLiteral("Whole"), layer, layer->defaultSerializationOptions()));
    const auto whole = QXPresetService::extractPresetWithUUID(layer->presetUUID());
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->name(), QStringLiteral("Whole"));
}

// The separator is replaced only in the file name: "a/b" becomes a_b.zvp directly in the user
// folder, while the preset read back is still called "a/b". The name "a_b" leads to the same file,
// so it must be refused although no preset is shown under that name.
TEST_F(PresetHelpersTest, ATypedNameWithSeparatorsIsShownAsTypedAndStoredAsOneFile)
{
    auto document = documentWithFilters();
    ASSERT_TRUE(QXPresetHelpers::createPresetWithName(QStringLiteral("a/b"), activeLayer(document)));
    const QString folder = QXPresetGroup::userFolder();
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/a_b.zvp")).isFile());
    const auto stored = QXPresetService::loadPresetsFromGroupIdentifier(QXPresetGroup::kUserGroupIdentifier);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]->name(), QStringLiteral("a/b"));
    // A second preset that would take the same file is refused, never written over the first.
    EXPECT_FALSE(QXPresetHelpers::createPresetWithName(QStringLiteral("a_b"), activeLayer(document)));
    EXPECT_EQ(QXPresetService::loadPresetsFromGroupIdentifier(QXPresetGroup::kUserGroupIdentifier).size(), 1);
}

TEST_F(PresetHelpersTest, AFailedWriteIsShownAndTheSheetStaysOpen)
{
    auto document = documentWithFilters();
    // The user group's folder cannot be made: a file stands in its place.
    ASSERT_TRUE(QDir().mkpath(QXPresetGroup::basicPath()));
    QFile blocker(QXPresetGroup::basicPath() + QStringLiteral("/Custom"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QString uuidBefore = activeLayer(document)->presetUUID();
    QXPresetHelpers::create(nullptr, activeLayer(document), document->imageProcessor());
    QXPresetCreationWindow* sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->optionsView()->isVisible()) << "a JPEG offers no profile choice";
    sheet->nameTextField()->setText(QStringLiteral("Blocked"));
    sheet->okButton()->click();
    // The alert is awaited rather than read straight after the click, as it need not be up when
    // click() returns.
    ASSERT_TRUE(testsupport::waitUntil([] { return documenttest::visibleMessageBox() != nullptr; }));
    QMessageBox* alert = documenttest::visibleMessageBox();
    EXPECT_EQ(alert->text(), QXPresetHelpers::kCreateFailedText);
    EXPECT_FALSE(alert->informativeText().isEmpty());
    alert->close();
    EXPECT_TRUE(sheet->isVisible()) << "the sheet stays open";
    EXPECT_TRUE(sheet->errorLabel()->isVisible());
    // The sheet uses this same line for a name already taken, so it is not enough that some text
    // is shown.
    EXPECT_NE(sheet->errorLabel()->text(), QXPresetCreationWindow::kNameTakenText) << "the line says the real reason";
    EXPECT_EQ(activeLayer(document)->presetUUID(), uuidBefore);
    // Closes the sheet that the failure left open; otherwise openSheet() in a later test could
    // find this one.
    sheet->cancelButton()->click();
}

// The box starts from the stored flag, and option() follows it: 1 when ticked, 2 when not.
TEST_F(PresetHelpersTest, ARawLayerOffersTheProfileBoxTickedAsLastChosen)
{
    auto document = documentWithFilters();
    // The order matters: false comes last, so it is the stored choice when the JPEG part below
    // checks that saving has not changed it.
    for (const bool last : { true, false }) {
        QXUserDefaults::standard().setValue(QXPresetHelpers::kShouldSaveDCPFlagKey, last);
        QXPresetHelpers::create(nullptr, rawLayer(), document->imageProcessor());
        QXPresetCreationWindow* sheet = openSheet();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->optionsView()->isVisible());
        EXPECT_EQ(sheet->saveDCPButton()->isChecked(), last);
        EXPECT_EQ(sheet->option(), last ? 1u : 2u);
        sheet->cancelButton()->click();
        // Waits until the sheet is gone, as the next pass would otherwise find the old one through
        // openSheet().
        ASSERT_TRUE(testsupport::waitUntil([] { return openSheet() == nullptr; }));
    }
    // From a JPEG layer the box is hidden and the stored choice stays as it was.
    QXPresetHelpers::create(nullptr, activeLayer(document), document->imageProcessor());
    QXPresetCreationWindow* sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->optionsView()->isVisible());
    sheet->nameTextField()->setText(QStringLiteral("From JPEG"));
    sheet->okButton()->click();
    EXPECT_TRUE(testsupport::waitUntil([] { return openSheet() == nullptr; }));
    EXPECT_FALSE(QXUserDefaults::standard().boolForKey(QXPresetHelpers::kShouldSaveDCPFlagKey));
    EXPECT_FALSE(activeLayer(document)->presetUUID().isEmpty());
    // Follows the new mark from the layer back to the store, which shows that the preset was both
    // saved and put on the layer.
    const auto created = QXPresetService::extractPresetWithUUID(activeLayer(document)->presetUUID());
    ASSERT_TRUE(created);
    EXPECT_EQ(created->name(), QStringLiteral("From JPEG"));
}
