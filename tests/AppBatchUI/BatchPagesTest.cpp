/*
 * Drives the batch images page, a single preview cell and the options page through clicks, typed
 * keys and direct calls, then compares what the widgets show with the options or model behind
 * them. The fixture adds a clean subfolder setting and the closing of stray dialogs to the
 * per-test container. Listing, thumbnails and preset changes finish in the event loop, so the
 * tests wait on a condition or spin the loop before they check. Preset files are written before
 * the page that lists them is built.
 */
#include "tests/AppBatch/BatchTestSupport.h"

#include "Classes/Batch/QXBatchSettingsKeys.h"
#include "Classes/Batch/QXThumbBatchPreview.h"
#include "Classes/Batch/UI/Images/QXBatchPreviewController.h"
#include "Classes/Batch/UI/Images/QXZevraneBatchPreviewCell.h"
#include "Classes/Batch/UI/Options/QXZevraneBatchOptionsViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXSSegmentedControl.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The result of save is not checked, so a picture that cannot be written does not fail a test.
QString screenshot(QWidget* widget, const QString& name)
{
    const QString path = QDir(testsupport::screenshotFolder()).filePath(name);
    widget->grab().save(path);
    return path;
}

class BatchPagesTest : public batchtest::BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        // The first images page test expects the box to be on when the key was never stored, so a
        // value left by an earlier test has to go.
        QXUserDefaults::standard().remove(QXBatchPreviewController::kIncludeSubfoldersKey);
    }
    void TearDown() override
    {
        // Message boxes and file dialogs are top-level windows and can outlive the page that
        // opened them. They are closed here so that a later search through the top-level widgets
        // cannot find them, and the short spin lets work posted by the closing run before the
        // container is reset.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget) || qobject_cast<QFileDialog*>(widget))
                widget->close();
        testsupport::spinEventLoop(20);
        BatchTest::TearDown();
    }
};

// Enters text by key events, so the field takes it as user input with its intermediate states;
// setText would not emit textEdited.
void type(QLineEdit* field, const QString& text)
{
    // Typed over the whole text, as after a select-all.
    field->setFocus();
    field->selectAll();
    // keyClicks with an empty string sends no key at all and would leave the old text standing, so
    // emptying the field needs a delete of the selection.
    if (text.isEmpty())
        field->del();
    else
        QTest::keyClicks(field, text);
}

} // namespace

TEST_F(BatchPagesTest, ImagesPageListsAFolderAndDeletesASelectionAsOne)
{
    QXBatchPreviewController page;
    page.resize(760, 520);
    page.show();
    EXPECT_FALSE(page.dragPreviewView()->isHidden());
    EXPECT_TRUE(page.loadButton()->isEnabled());
    EXPECT_FALSE(page.processButton()->isEnabled());
    // Include subfolders: on when never stored, and then stored.
    EXPECT_TRUE(page.includeSubfoldersCheckBox()->isChecked());
    EXPECT_TRUE(QXUserDefaults::standard().value(QXBatchPreviewController::kIncludeSubfoldersKey).toBool());
    screenshot(&page, QStringLiteral("batch-images-page-empty.png"));

    QDir().mkpath(file(QStringLiteral("shoot/day2")));
    // Below 6 the first argument is empty and gives shoot//img00.jpg, which the file system reads
    // as shoot/img00.jpg; from 6 on the files go to shoot/day2. With six files in each, a count of
    // 12 can only come from a listing that enters the subfolder.
    for (int i = 0; i < 12; ++i)
        writeJpeg(QStringLiteral("shoot/%1/img%2.jpg").arg(i < 6 ? QString() : QStringLiteral("day2")).arg(i, 2, 10, QChar(u'0')), 96, 64);
    page.addURLs({QUrl::fromLocalFile(file(QStringLiteral("shoot")))});
    // Checked with no event loop turn after addURLs, so the busy state has to be set within the
    // call itself and not when the listing reports back.
    EXPECT_TRUE(page.processingLabel()->isVisible());
    EXPECT_TRUE(page.spinner()->isVisible());
    EXPECT_FALSE(page.processButton()->isEnabled());
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.processButton()->isEnabled(); }, 20000));
    auto* grid = page.singleCollectionController();
    EXPECT_EQ(grid->cells().size(), 12);
    EXPECT_FALSE(page.processingLabel()->isVisible());
    EXPECT_FALSE(page.addMoreImagesButton()->isHidden());
    // An enabled process button means that the listing is done, not that the thumbnails are. This
    // second wait keeps the screenshot from catching empty cells.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (auto* cell : grid->cells())
            if (!cell->hasPicture())
                return false;
        return true;
    }, 20000));
    screenshot(&page, QStringLiteral("batch-images-page-filled.png"));

    // Three selected, the delete of one of them takes all three; an unselected one goes alone.
    QTest::mouseClick(grid->cells()[1], Qt::LeftButton);
    // The plain click before this starts a new selection and Control adds to it, which leaves
    // cells 1, 2 and 5 selected.
    QTest::mouseClick(grid->cells()[2], Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseClick(grid->cells()[5], Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(page.model()->selectedURLs().size(), 3);
    // 12 images less the three selected leave 9, and the single delete after it leaves 8. The
    // cells are asked for again each time, because a delete changes the list and shifts the
    // positions.
    grid->cells()[2]->pressDelete();
    EXPECT_EQ(page.model()->URLs().size(), 9);
    grid->cells()[0]->pressDelete();
    EXPECT_EQ(page.model()->URLs().size(), 8);
}

TEST_F(BatchPagesTest, ImagesPageCheckBoxesFollowEachOtherAndEscapeCloses)
{
    QXBatchPreviewController page;
    page.show();
    QFileDialog* panel = page.loadImagesButtonPressed();
    // The accessory box belongs to the open panel and is looked up only after the button press has
    // made it.
    ASSERT_NE(page.includeSubfoldersAccessoryCheckBox(), nullptr);
    page.includeSubfoldersAccessoryCheckBox()->setChecked(false);
    EXPECT_FALSE(page.includeSubfoldersCheckBox()->isChecked());
    EXPECT_FALSE(QXUserDefaults::standard().boolForKey(QXBatchPreviewController::kIncludeSubfoldersKey));
    // The panel is dismissed and opened again to show that the new accessory box takes up the
    // stored false instead of starting out ticked.
    panel->reject();
    page.loadImagesButtonPressed();
    EXPECT_FALSE(page.includeSubfoldersAccessoryCheckBox()->isChecked());
    // The other direction: with the panel open, a change on the page has to reach the accessory
    // box.
    page.includeSubfoldersCheckBox()->setChecked(true);
    EXPECT_TRUE(page.includeSubfoldersAccessoryCheckBox()->isChecked());

    int closes = 0;
    page.setCloseBatchHandler([&] { ++closes; });
    // Escape with Shift held must not close. sendEvent delivers the event before it returns, so
    // the count can be read on the next line.
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    QApplication::sendEvent(&page, &shifted);
    EXPECT_EQ(closes, 0);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Key events start out accepted in Qt, so the false checked below means that a handler ignored
    // the event on purpose, even though the close handler ran.
    QApplication::sendEvent(&page, &escape);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(escape.isAccepted()); // the key goes on
}

TEST_F(BatchPagesTest, AnEmptyThumbnailShowsTheNotAvailableSign)
{
    QXZevraneBatchPreviewCell cell;
    cell.showSpinner();
    cell.setImage(QImage());
    // The sign for a null image is given 250 ms of event loop to appear. The real image further
    // down gets no such wait: it has to take the sign away at once.
    testsupport::spinEventLoop(250);
    EXPECT_TRUE(cell.isShowingNotAvailable());
    EXPECT_FALSE(cell.isSpinning());
    cell.setImage(QImage(10, 10, QImage::Format_RGB32));
    EXPECT_FALSE(cell.isShowingNotAvailable());
    EXPECT_TRUE(cell.hasPicture());
}

TEST_F(BatchPagesTest, OptionsFieldsLimitAndConvertAsTyped)
{
    // std::nullopt opens the page without a library preset, in contrast to the tests that pass a
    // UUID string.
    QXZevraneBatchOptionsViewController page(std::nullopt);
    page.resize(900, 560);
    page.show();
    QXBatchOptions options = QXBatchOptions::newBatchOptions();
    options.setSizeToFitType(1);
    page.setBatchOptions(options);

    // Above the upper limit the text turns red, while the options already hold the limit: 20000 is
    // stored as 15000.
    type(page.longEdgeTextField(), QStringLiteral("20000"));
    EXPECT_EQ(page.textFieldColor(page.longEdgeTextField()), QColor(Qt::red));
    EXPECT_EQ(page.batchOptions().longEdge(), 15000);
    // Below the lower limit the stored value is raised: 10 becomes 50, and so does the negative
    // width typed next.
    type(page.longEdgeTextField(), QStringLiteral("10"));
    EXPECT_EQ(page.batchOptions().longEdge(), 50);
    type(page.dimensionsWidthTextField(), QStringLiteral("-5"));
    EXPECT_EQ(page.batchOptions().dimensions().width(), 50);
    // The fraction is cut and not rounded, since 100.7 gives 100 and not 101. The field keeps the
    // text as typed, so that the page does not rewrite it under the user's hands.
    type(page.dimensionsWidthTextField(), QStringLiteral("100.7"));
    EXPECT_EQ(page.batchOptions().dimensions().width(), 100);
    EXPECT_EQ(page.dimensionsWidthTextField()->text(), QStringLiteral("100.7"));
    type(page.longEdgeTextField(), QString());
    // The key events in type() do not end the edit, so the signal is sent by hand. An empty field
    // then becomes 1, both shown and stored, and is not raised to the 50 that applies to typed
    // numbers.
    emit page.longEdgeTextField()->editingFinished();
    EXPECT_EQ(page.longEdgeTextField()->text(), QStringLiteral("1"));
    EXPECT_EQ(page.batchOptions().longEdge(), 1);
    // Unlike the size fields, the counter rewrites its text during typing: 0 becomes 1. The cursor
    // has to end up behind the digit, at position 1, so that further digits are appended.
    type(page.prefixCounterLabel(), QStringLiteral("0"));
    EXPECT_EQ(page.prefixCounterLabel()->text(), QStringLiteral("1"));
    EXPECT_EQ(page.prefixCounterLabel()->cursorPosition(), 1);
    EXPECT_EQ(page.batchOptions().prefixNamingOptions().counterStartValue(), 1);

    // Resolution: stored per inch, shown per centimetre when asked.
    EXPECT_EQ(page.resolutionTextField()->text(), QStringLiteral("300"));
    page.resolutionPopupButton()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // signal is sent by hand.
    emit page.resolutionPopupButton()->activated(1);
    EXPECT_EQ(page.resolutionTextField()->text(), QStringLiteral("118"));
    // 300 per inch is 300 / 2.54 = 118.11 per centimetre, shown as 118. Typed back, 118 * 2.54 =
    // 299.72 has to be stored as 300; cutting the fraction would give 299 and let the value drift
    // with each edit.
    type(page.resolutionTextField(), QStringLiteral("118"));
    EXPECT_EQ(page.batchOptions().imageProcessingSettings().value(kQXZevraneBatchSettingsResolution).toDouble(), 300);
    EXPECT_EQ(page.resolutionTextField()->text(), QStringLiteral("118"));

    // Keep the size: don't enlarge shows ticked and cannot change.
    options = QXBatchOptions::newBatchOptions();
    options.setSizeToFitType(0);
    // Set to false on purpose: the tick expected below must come from size type 0 and not from the
    // stored option.
    options.setDoNotEnlarge(false);
    QVariantMap settings = options.imageProcessingSettings();
    // With ghost reduction already on in the settings, setUseBrackets(true) is the one change
    // between the disabled and the enabled reference image popup.
    settings.insert(kQXZevraneBatchSettingsGhostReduction, true);
    options.setImageProcessingSettings(settings);
    page.setBatchOptions(options);
    EXPECT_TRUE(page.dontEnlargeCheckbox()->isChecked());
    EXPECT_FALSE(page.dontEnlargeCheckbox()->isEnabled());
    EXPECT_FALSE(page.ghostReductionCheckbox()->isEnabled());
    EXPECT_FALSE(page.referenceImagePopup()->isEnabled());
    EXPECT_EQ(page.amountPopup()->currentIndex(), 1);
    page.setUseBrackets(true);
    EXPECT_TRUE(page.referenceImagePopup()->isEnabled());

    // The example line.
    EXPECT_EQ(page.fileNameSampleLabel()->text(), QStringLiteral("Example: "));
    // Without an original name the line ends after its prefix. With one it joins name, suffix and
    // extension: IMG_0001, _web and .jpg.
    page.setOriginalFileName(QStringLiteral("IMG_0001"));
    type(page.suffixStringLabel(), QStringLiteral("_web"));
    EXPECT_EQ(page.fileNameSampleLabel()->text(), QStringLiteral("Example: IMG_0001_web.jpg"));
}

TEST_F(BatchPagesTest, TheLettersSectionSetsTheCaseOfTheOutputName)
{
    QXZevraneBatchOptionsViewController page(std::nullopt);
    page.resize(900, 560);
    page.show();
    QXBatchOptions options = QXBatchOptions::newBatchOptions();
    options.setLetterCase(QXBatchLetterCase::Lower);
    page.setBatchOptions(options);
    page.setOriginalFileName(QStringLiteral("IMG_0001"));
    // The suffix has mixed case so that the test can tell whether the case is applied to the
    // joined name or just to the original one. Lower turns _Web into _web, and Keep further down
    // has to give _Web again, so the typed suffix itself must stay as entered.
    type(page.suffixStringLabel(), QStringLiteral("_Web"));
    EXPECT_TRUE(page.letterCaseButton(QXBatchLetterCase::Lower)->isChecked()) << "the page shows the stored case";
    EXPECT_EQ(page.fileNameSampleLabel()->text(), QStringLiteral("Example: img_0001_web.jpg"));

    // "Letters" shows the section, by a click on its segment.
    QXSSegmentedControl* naming = page.namingTypeSegmentedControl();
    // Segments count from 0, so this is the fourth. The click goes to the middle of its rectangle
    // because the control is a single widget that works out the segment from the position.
    QTest::mouseClick(naming, Qt::LeftButton, Qt::NoModifier, naming->segmentRect(3).center().toPoint());
    ASSERT_TRUE(page.namingLetterSectionView()->isVisible());

    struct Case {
        QXBatchLetterCase letterCase;
        QString example;
    } cases[] = {
        {QXBatchLetterCase::Upper, QStringLiteral("Example: IMG_0001_WEB.jpg")},
        {QXBatchLetterCase::Keep, QStringLiteral("Example: IMG_0001_Web.jpg")},
        {QXBatchLetterCase::Lower, QStringLiteral("Example: img_0001_web.jpg")},
    };
    for (const Case& c : cases) {
        QRadioButton* button = page.letterCaseButton(c.letterCase);
        // Aimed 8 pixels from the left edge, at the indicator. A radio button ignores clicks
        // beyond its indicator and label, and the middle of a stretched button may lie there.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
        EXPECT_EQ(page.batchOptions().letterCase(), c.letterCase);
        EXPECT_EQ(page.fileNameSampleLabel()->text(), c.example);
    }
    page.letterCaseButton(QXBatchLetterCase::Upper)->click();
    screenshot(&page, QStringLiteral("batch-options-letters.png"));
    // The options build the name without an extension: Beach and _Web are joined and then raised
    // to BEACH_WEB.
    EXPECT_EQ(page.batchOptions().properFileNameFromName(QStringLiteral("Beach"), 0), QStringLiteral("BEACH_WEB"));
}

TEST_F(BatchPagesTest, SharpeningPictureButtonsStoreTheLevelAndShowItsPicture)
{
    QXZevraneBatchOptionsViewController page(std::nullopt);
    page.resize(900, 560);
    page.show();
    QXBatchOptions options = QXBatchOptions::newBatchOptions();
    // Level 3 is the highest of the four, so the page must show a stored level before any button
    // has been pressed.
    options.setImageProcessingSettings({{kQXZevraneBatchSettingsSharpeningLevel, qint64(3)}});
    page.setBatchOptions(options);
    EXPECT_EQ(page.sharpenSliderImageName(), QStringLiteral("sharpen_high"));
    EXPECT_TRUE(page.sharpenButton(3)->isPushed());
    EXPECT_FALSE(page.sharpenLevelControl()->isVisible()) << "the picture buttons stand in its place";

    const char* const names[] = {"sharpen_none", "sharpen_low", "sharpen_medium", "sharpen_high"};
    // The page starts at 3, so each click in the order 1, 0, 2 changes the level, and 0 is also
    // reached by a click and not just as a starting value.
    for (int tag : {1, 0, 2}) {
        QTest::mouseClick(page.sharpenButton(tag), Qt::LeftButton);
        EXPECT_EQ(page.batchOptions().imageProcessingSettings().value(kQXZevraneBatchSettingsSharpeningLevel).toLongLong(), tag);
        EXPECT_EQ(page.sharpenSliderImageName(), QString::fromLatin1(names[tag]));
        // The segmented control is hidden but still has to follow the buttons, since both stand
        // for the same level.
        EXPECT_EQ(page.sharpenLevelControl()->selectedSegment(), tag);
        // Exactly one button may stay pushed, so the three others are checked after each click
        // too.
        for (int other = 0; other < 4; ++other)
            EXPECT_EQ(page.sharpenButton(other)->isPushed(), other == tag) << tag << " " << other;
    }
    // The tags run from 0 to 3; a level outside them falls back to the first picture.
    EXPECT_EQ(QXZevraneBatchOptionsViewController::sharpenImageNameForLevel(7), QStringLiteral("sharpen_none"));
    screenshot(&page, QStringLiteral("batch_options_sharpening.png"));
}

TEST_F(BatchPagesTest, AnAppliedLibraryPresetStartsFromFreshOptions)
{
    QXZevraneBatchOptionsViewController unknown(QStringLiteral("NO-SUCH-UUID"));
    EXPECT_EQ(unknown.batchOptions().imageProcessingSettings().value(kQXBatchSettingsPresetUUID).toString(), QString());
    // 255 stands for no selection. It is not an upper bound: the test with 300 presets expects a
    // real index of at least 280 from the same method.
    EXPECT_EQ(unknown.selectedBatchPresetIdx(), 255u);
    EXPECT_TRUE(unknown.presetsPopupButton()->isHidden());
    EXPECT_EQ(unknown.presetsGroupPopupButton()->currentIndex(), 0);
}

TEST_F(BatchPagesTest, OptionPresetsListSelectNameAndDelete)
{
    // A last-used file and a preset in a subfolder of the user folder.
    const QString folder = QXZevraneBatchOptionsViewController::presetsFolderPath();
    // mkpath makes the missing parents too, so this also creates the presets folder itself. Both
    // files are written before the page exists, so that its first listing finds them.
    QDir().mkpath(folder + QStringLiteral("/sub"));
    QXBatchOptions lastUsed = QXBatchOptions::newBatchOptions();
    // The size type marks this file: the page has to open with type 2, which shows that the last
    // used options were loaded and not just listed.
    lastUsed.setSizeToFitType(2);
    ASSERT_TRUE(lastUsed.writeToFile(folder + QStringLiteral("/Last Used.zvbo")));
    QXBatchOptions nested = QXBatchOptions::newBatchOptions();
    nested.setDepth(16);
    ASSERT_TRUE(nested.writeToFile(folder + QStringLiteral("/sub/name.zvbo")));

    QXZevraneBatchOptionsViewController page(std::nullopt);
    page.resize(900, 560);
    page.show();
    const QList<QXBatchOptions> builtIn = page.defaultBatchOptionsPresets();
    ASSERT_FALSE(builtIn.isEmpty());
    EXPECT_EQ(builtIn.last().name(), QXBOLastUsedPresetName);
    // The index runs over both lists, built-in presets first and user presets after them. The last
    // used entry closes the built-in part, hence size - 1.
    EXPECT_EQ(page.selectedPresetIndex(), quint64(builtIn.size() - 1));
    EXPECT_EQ(page.batchOptions().sizeToFitType(), 2u);
    auto* lastCell = page.cellForRow(page.defaultPresetsTable(), int(builtIn.size() - 1));
    ASSERT_NE(lastCell, nullptr);
    EXPECT_EQ(lastCell->iconName(), QStringLiteral("last_used_icon"));
    EXPECT_TRUE(lastCell->isSelected());
    EXPECT_EQ(QXZevraneBatchOptionsViewController::iconNameForPresetName(QStringLiteral("Web")), QStringLiteral("webIcon"));
    // The name holds both words, and email has to win over web.
    EXPECT_EQ(QXZevraneBatchOptionsViewController::iconNameForPresetName(QStringLiteral("email web")), QStringLiteral("emailIcon"));
    ASSERT_EQ(page.userBatchOptionsPresets().size(), 1);
    // A preset in a subfolder is named by its path below the presets folder, without the
    // extension.
    EXPECT_EQ(page.userBatchOptionsPresets().first().name(), QStringLiteral("sub/name"));

    // A change clears the selection; changing back does not bring it back.
    page.sharpenLevelControl()->setSelectedSegment(2);
    QVariantMap settings = page.batchOptions().imageProcessingSettings();
    page.updateProcessingSettingsWithDictionary({{kQXZevraneBatchSettingsSharpeningLevel, qint64(2)}});
    // The comparison with the selected preset happens in this call, so it follows each settings
    // update.
    page.adjustPresets();
    EXPECT_EQ(page.selectedBatchPresetIdx(), 255u);
    EXPECT_TRUE(page.addPresetButton()->isEnabled());
    // Puts back the level read before the update, or 0 if the settings had no such key. The
    // options may match the preset again, yet 255 has to remain.
    page.updateProcessingSettingsWithDictionary({{kQXZevraneBatchSettingsSharpeningLevel, settings.value(kQXZevraneBatchSettingsSharpeningLevel, 0)}});
    page.adjustPresets();
    EXPECT_EQ(page.selectedBatchPresetIdx(), 255u);

    // Naming a new preset: refused names, then trailing blanks kept.
    page.createPresetButtonPressed();
    // Mode 1 lasts while the new preset is being named, and mode 0 returns when the name is taken.
    // The new row is the last of the user presets.
    ASSERT_EQ(page.mode(), 1u);
    const int row = int(page.userBatchOptionsPresets().size() - 1);
    auto* cell = page.cellForRow(page.userPresetsTable(), row);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->isEditing());
    cell->setTitle(QStringLiteral("Mine"));
    screenshot(&page, QStringLiteral("batch-options-page-naming.png"));
    // Refused are an empty name, one of blanks only, one with a slash, the parent folder, and one
    // that equals an existing preset once its trailing blanks are cut.
    for (const QString& refused : {QString(), QStringLiteral("   "), QStringLiteral("a/b"), QStringLiteral(".."),
                                   QStringLiteral("sub/name  ")}) {
        EXPECT_FALSE(page.cellShouldEndEditing(cell, refused)) << refused.toStdString();
    }
    EXPECT_EQ(cell->title(), QStringLiteral("sub/name")); // trimmed where refused
    // The blanks are cut only when a name is refused. An accepted name keeps them, so the file
    // below is called "Mine  .zvbo" with two blanks.
    EXPECT_TRUE(page.cellShouldEndEditing(cell, QStringLiteral("Mine  ")));
    page.cellDidEndEditing(cell, QStringLiteral("Mine  "));
    testsupport::spinEventLoop(30);
    EXPECT_EQ(page.mode(), 0u);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Mine  .zvbo")));
    // Built-in count plus row, so the freshly named preset is the selected one.
    EXPECT_EQ(page.selectedPresetIndex(), quint64(page.defaultBatchOptionsPresets().size() + row));

    // Deleting the nested one removes its file; a delete that fails changes nothing.
    auto* nestedCell = page.cellForRow(page.userPresetsTable(), 0);
    ASSERT_NE(nestedCell, nullptr);
    ASSERT_EQ(nestedCell->title(), QStringLiteral("sub/name"));
    page.cellDidDelete(nestedCell);
    testsupport::spinEventLoop(30);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/sub/name.zvbo")));
    EXPECT_EQ(page.userBatchOptionsPresets().size(), 1);
    // The file is taken away behind the page's back so that its own delete has nothing to remove
    // and fails. The preset then has to stay in the list.
    QFile::remove(folder + QStringLiteral("/Mine  .zvbo"));
    // Looked up again because the earlier delete moved this preset up to row 0.
    auto* mineCell = page.cellForRow(page.userPresetsTable(), 0);
    ASSERT_NE(mineCell, nullptr);
    page.cellDidDelete(mineCell);
    testsupport::spinEventLoop(30);
    EXPECT_EQ(page.userBatchOptionsPresets().size(), 1);
}

TEST_F(BatchPagesTest, UnchangedOptionsAreNotSavedAsAPreset)
{
    QXZevraneBatchOptionsViewController page(QStringLiteral("NO-SUCH-UUID"));
    page.show();
    page.createPresetButtonPressed();
    // The mode stays 0, so the press did not begin naming a new preset.
    EXPECT_EQ(page.mode(), 0u);
    QMessageBox* box = nullptr;
    // The page hands out no pointer to its message box, so it is searched for among the top-level
    // widgets. The fixture closes it in TearDown.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible())
            box = found;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("No parameters are changed"));
}

TEST_F(BatchPagesTest, ThreeHundredPresetsSelectTheRightOne)
{
    const QString folder = QXZevraneBatchOptionsViewController::presetsFolderPath();
    QDir().mkpath(folder);
    for (int i = 0; i < 300; ++i) {
        QXBatchOptions options = QXBatchOptions::newBatchOptions();
        options.setLongEdge(100 + i);
        // Three padded digits make name order equal number order, p000 to p299, so row 280 is p280
        // and its long edge is 100 + 280 = 380.
        ASSERT_TRUE(options.writeToFile(folder + QStringLiteral("/p%1.zvbo").arg(i, 3, 10, QChar(u'0'))));
    }
    QXZevraneBatchOptionsViewController page(std::nullopt);
    ASSERT_EQ(page.userBatchOptionsPresets().size(), 300);
    page.chooseUserPresetRow(280);
    // An index kept in one byte would wrap, with 280 turning into 24, and pick another preset.
    // Both index methods have to give the full value.
    const quint64 expected = quint64(page.defaultBatchOptionsPresets().size() + 280);
    EXPECT_EQ(page.selectedPresetIndex(), expected);
    EXPECT_EQ(page.selectedBatchPresetIdx(), expected);
    EXPECT_EQ(page.batchOptions().longEdge(), 380);
}

