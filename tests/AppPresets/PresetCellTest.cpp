// The preset cell and its model on a real document and real stored presets; the thumbnail
// renderer is a recording stand-in where the test decides when a delivery arrives.

#include "tests/AppPresets/Support/PresetsTestSupport.h"

#include "Classes/Presets/Panel/QXPresetCellController.h"
#include "Classes/Presets/Panel/QXPresetCellControllerDelegate.h"
#include "Classes/Presets/Panel/QXPresetCellViewModel.h"
#include "Classes/Presets/Panel/QXThumbnailGenerating.h"
#include "Classes/Presets/QXPresetCreationWindow.h"
#include "Classes/Presets/QXPresetHelpers.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXLocalizedTextField.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"
#include "Platform/QXOperation.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetConstants.h"
#include "QXCore/Services/Presets/QXPresetService.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace presetstest;

// Records each request; `deliver` answers one, as the real renderer would unless it was cancelled.
class RecordingGenerator : public QXThumbnailGenerating {
public:
    // The operation is kept next to the completion, so a test can see whether the model cancelled
    // a request and choose when to answer it.
    struct Request {
        std::shared_ptr<QXOperation> operation;
        Completion completion;
    };
    // The model asks for nothing while this is null, so the fixture sets it before any model is
    // made.
    std::shared_ptr<QXRavxProcessor> processor;
    std::vector<Request> requests;
    QStringList resetKeys;

    std::shared_ptr<QXOperation> createThumbnailFromLayers(const Layers&, QSizeF, const QString&, Completion completion) override
    {
        // The operation has no work to do; only its cancelled flag is used.
        auto operation = std::make_shared<QXOperation>([](QXOperation&) { });
        // Requests are kept in the order they were made, and that position is the index deliver()
        // takes. Layers, size and key are ignored.
        requests.push_back({ operation, std::move(completion) });
        return operation;
    }
    void resetCachedImageForKey(const QString& key) override { resetKeys << key; }
    std::shared_ptr<QXRavxProcessor> presetProcessor() const override { return processor; }
    void deliver(std::size_t index, QColor colour)
    {
        QImage image(340, 230, QImage::Format_RGB32);
        image.fill(colour);
        // A cancelled request gets no answer at all. The completion runs right here in the
        // caller's thread, so its effects can be checked on the next line; an index out of range
        // throws from at().
        if (!requests.at(index).operation->isCancelled())
            requests.at(index).completion(image);
    }
};

// Counts the two kinds of notice. The model is given its address, so a test has to remove it
// before it goes out of scope.
class Observer : public QXPresetCellViewModelObservingProtocol {
public:
    int presetChanges = 0, imageChanges = 0;
    void didChangePreset(QXPresetCellViewModel*) override { ++presetChanges; }
    void didUpdateThumbnailImage(QXPresetCellViewModel*) override { ++imageChanges; }
};

class CellDelegate : public QXPresetCellControllerDelegate {
public:
    int clicks = 0, updates = 0;
    // Each report in order: the amount as a fraction, and whether it was the last one of a drag.
    std::vector<std::pair<double, bool>> amounts;
    void presetCellDidClick(QXPresetCellController*) override { ++clicks; }
    void presetCellUpdateClicked(QXPresetCellController*) override { ++updates; }
    void presetCellOpacityDidChange(QXPresetCellController*, double amount, bool last) override
    {
        amounts.emplace_back(amount, last);
    }
};

// Each test gets a loaded document, a recording generator and a shown window for its cells.
// Binding a model to a cell already starts a render, so tests that use a cell can expect a first
// request without asking for it.
class PresetCellTest : public PresetsTest {
protected:
    void SetUp() override
    {
        PresetsTest::SetUp();
        // The switch is static and outlives a single test, so it is set here and again in
        // TearDown.
        QXPresetCellViewModel::setThumbnailRenderingEnabled(true);
        document = openLoaded();
        generator = std::make_shared<RecordingGenerator>();
        // The processor comes from the document, so the document has to be loaded first.
        generator->processor = document->imageProcessor();
        window.resize(400, 300);
        window.show();
    }
    std::shared_ptr<QXPreset> userPreset(const QString& name)
    {
        auto preset = storeUserPreset(name);
        EXPECT_TRUE(preset) << name.toStdString();
        return preset;
    }
    // The group is loaded again on each call, so compare two results by name and not by pointer.
    // An empty group gives null.
    std::shared_ptr<QXPreset> shippedPreset()
    {
        const auto presets = QXPresetService::loadPresetsFromGroupIdentifier(QStringLiteral("Basic"));
        return presets.isEmpty() ? nullptr : presets.first();
    }
    void TearDown() override
    {
        QXPresetCellViewModel::setThumbnailRenderingEnabled(true);
        PresetsTest::TearDown();
    }
    std::shared_ptr<QXPresetCellViewModel> model(const std::shared_ptr<QXPreset>& preset)
    {
        // Every model gets the same cache key, the one the reset test expects to find in
        // resetKeys.
        return std::make_shared<QXPresetCellViewModel>(preset, QStringLiteral("key"), QSizeF(340, 230), generator);
    }
    // Waits for the model's shared build queue to hand over the layers.
    bool waitForRequests(std::size_t count)
    {
        // The wait ends as soon as there are at least this many requests. A test that must rule
        // out extra ones has to spin the event loop and compare the exact size.
        return testsupport::waitUntil([&] { return generator->requests.size() >= count; });
    }
    QXPresetCellController* cellFor(const std::shared_ptr<QXPresetCellViewModel>& cellModel)
    {
        // The window is the parent and deletes the cell, so the tests keep only a plain pointer.
        auto* cell = new QXPresetCellController(&window);
        cell->setDelegate(&delegate);
        cell->setViewModel(cellModel);
        cell->show();
        return cell;
    }

    std::shared_ptr<QXDocument> document;
    std::shared_ptr<RecordingGenerator> generator;
    // Declared before the window and so destroyed after it: the cells go with the window while
    // their delegate, generator and document still exist.
    CellDelegate delegate;
    QWidget window;
};

// A placeholder may fill the gap before the first render, but once a real image has arrived a
// later placeholder must be ignored.
TEST_F(PresetCellTest, TheTemporaryImageNeverReplacesARenderedOne)
{
    auto cellModel = model(shippedPreset());
    Observer observer;
    cellModel->addObserver(&observer);
    QImage placeholder(10, 10, QImage::Format_RGB32);
    placeholder.fill(Qt::gray);
    cellModel->setTemporaryImage(placeholder);
    EXPECT_EQ(cellModel->renderedImage().pixel(0, 0), placeholder.pixel(0, 0));
    EXPECT_EQ(observer.imageChanges, 1);
    cellModel->renderThumbnail();
    ASSERT_TRUE(waitForRequests(1));
    generator->deliver(0, Qt::red);
    EXPECT_EQ(cellModel->renderedImage().pixel(0, 0), QColor(Qt::red).rgb());
    cellModel->setTemporaryImage(placeholder);
    EXPECT_EQ(cellModel->renderedImage().pixel(0, 0), QColor(Qt::red).rgb());
    // One notice for the first placeholder and one for the red image. The second placeholder is
    // refused without a notice.
    EXPECT_EQ(observer.imageChanges, 2);
    cellModel->removeObserver(&observer);
}

TEST_F(PresetCellTest, OfTwoQuickRendersTheSecondIsShownLast)
{
    auto cellModel = model(shippedPreset());
    cellModel->renderThumbnail();
    ASSERT_TRUE(waitForRequests(1));
    // The second call comes while the first request is still unanswered, which is what makes the
    // model cancel the first.
    cellModel->renderThumbnail();
    ASSERT_TRUE(waitForRequests(2));
    EXPECT_TRUE(generator->requests[0].operation->isCancelled());
    // The answers arrive in the reverse order, newest first. If the older one still landed, the
    // image would end up red.
    generator->deliver(1, Qt::green);
    generator->deliver(0, Qt::red); // withdrawn: it never lands
    EXPECT_EQ(cellModel->renderedImage().pixel(0, 0), QColor(Qt::green).rgb());
    // A reset drops the cached entry and asks again.
    cellModel->resetThumbnail();
    EXPECT_EQ(generator->resetKeys, QStringList { QStringLiteral("key") });
    EXPECT_TRUE(waitForRequests(3));
}

TEST_F(PresetCellTest, WithoutAThumbnailProcessorNothingIsRequested)
{
    // Cleared before the model is made, so the model never sees a processor.
    generator->processor = nullptr;
    auto cellModel = model(shippedPreset());
    cellModel->renderThumbnail();
    // That something does not happen can only be seen by waiting: the build queue gets 100 ms in
    // which it could have sent a request.
    testsupport::spinEventLoop(100);
    EXPECT_TRUE(generator->requests.empty());
}

// Binding a model starts a render, so binding the same one again would cost a needless second one.
TEST_F(PresetCellTest, BindingTheBoundModelAgainDoesNotRenderAgain)
{
    auto cellModel = model(shippedPreset());
    auto* cell = cellFor(cellModel);
    ASSERT_TRUE(waitForRequests(1));
    cell->setViewModel(cellModel);
    testsupport::spinEventLoop(100);
    // Exact, unlike waitForRequests, which would also be content with more.
    EXPECT_EQ(generator->requests.size(), 1u);
    generator->deliver(0, Qt::blue);
    // The image goes from the generator to the model, and the cell must take it over without being
    // asked.
    EXPECT_EQ(cell->thumbnail().pixel(0, 0), QColor(Qt::blue).rgb());
    EXPECT_EQ(cell->nameTextField()->text(), shippedPreset()->name());
}

TEST_F(PresetCellTest, AShippedPresetHasNoMenuAndItsMoreButtonSelects)
{
    auto* cell = cellFor(model(shippedPreset()));
    EXPECT_FALSE(cell->editable());
    EXPECT_TRUE(cell->moreButtonImageName().isEmpty());
    // The menu is empty for a shipped preset, so this click must neither show it nor count as a
    // selection.
    QTest::mouseClick(cell, Qt::RightButton, {}, QPoint(80, 40));
    EXPECT_TRUE(cell->contextMenu()->items().empty());
    EXPECT_FALSE(cell->contextMenu()->isShown());
    cell->showMoreAction();
    // One click in total: the right click before added none, and the "more" action selects the
    // cell because there is no menu to open.
    EXPECT_EQ(delegate.clicks, 1);
}

TEST_F(PresetCellTest, AUserPresetsMenuFollowsTheActionOrder)
{
    auto* cell = cellFor(model(userPreset(QStringLiteral("Warm"))));
    EXPECT_TRUE(cell->editable());
    EXPECT_EQ(cell->moreButtonImageName(), QStringLiteral("arrow_down"));
    // The hover event is sent by hand, since no real pointer moves over the cell.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(cell, &enter);
    QTest::mouseClick(cell, Qt::RightButton, {}, QPoint(80, 40));
    ASSERT_TRUE(cell->contextMenu()->isShown());
    // Separators are written as "-", so one comparison covers the titles, their order and their
    // grouping.
    QStringList titles;
    for (const auto& item : cell->contextMenu()->items())
        titles << (item->isSeparatorItem() ? QStringLiteral("-") : item->title());
    EXPECT_EQ(titles, (QStringList { "Update with Current Settings", "-", "Delete", "Rename...", "Show in Folder", "-",
                                     "Export..." }));
    // While the menu is open leaving hides nothing.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(cell, &leave);
    EXPECT_TRUE(cell->showContextMenuButton()->isVisible());
    // No second leave event is sent, so closing the menu must itself make up for the hiding that
    // was held back.
    cell->contextMenu()->close();
    EXPECT_FALSE(cell->showContextMenuButton()->isVisible());
}

// Leaving the cell normally hides the hover buttons. A favourite keeps its star button, and a
// pushed cell keeps its menu button and amount slider.
TEST_F(PresetCellTest, HoverButtonsStayForAFavouriteAndAPushedCell)
{
    auto* cell = cellFor(model(shippedPreset()));
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(cell, &enter);
    EXPECT_TRUE(cell->favoriteButton()->isVisible());
    QApplication::sendEvent(cell, &leave);
    EXPECT_FALSE(cell->favoriteButton()->isVisible());
    cell->setIsFavorite(true);
    QApplication::sendEvent(cell, &leave);
    EXPECT_TRUE(cell->favoriteButton()->isVisible());
    EXPECT_EQ(cell->nameTextField()->palette().color(QPalette::WindowText), QXPresetCellController::kFavoriteNameColor);
    cell->setPushed(true);
    QApplication::sendEvent(cell, &enter);
    QApplication::sendEvent(cell, &leave);
    EXPECT_TRUE(cell->showContextMenuButton()->isVisible());
    EXPECT_TRUE(cell->amountContainer()->isVisible());
}

TEST_F(PresetCellTest, RenamingToATakenNameIsRefusedAndAFailedRenameKeepsTheName)
{
    auto warm = userPreset(QStringLiteral("Warm"));
    // Only its name matters: it is the file that the rename to "Cold" runs into further down.
    userPreset(QStringLiteral("Cold"));
    auto cellModel = model(warm);
    auto* cell = cellFor(cellModel);
    cell->itemSelected(QXPresetCellController::Rename);
    QPointer<QXPresetCreationWindow> sheet;
    // The sheet is a window of its own and not a child of the cell, so it is looked up among the
    // top-level widgets. The visibility check skips sheets that are closed but not yet deleted.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* open = dynamic_cast<QXPresetCreationWindow*>(widget); open && open->isVisible())
            sheet = open;
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->nameTextField()->text(), QStringLiteral("Warm"));
    // Differs from the existing "Warm" only in letter case and must still count as taken.
    sheet->nameTextField()->setText(QStringLiteral("WARM"));
    sheet->onOk();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->errorLabel()->text(), QXPresetCreationWindow::kNameTakenText);
    sheet->onCancel();

    // The store refuses (the file is there): the model reports it and the cell keeps "Warm".
    Observer observer;
    cellModel->addObserver(&observer);
    QXError error;
    // Calling the model directly goes past the sheet's own name check, so the refusal here comes
    // from the store.
    EXPECT_FALSE(cellModel->setPresetName(QStringLiteral("Cold"), &error));
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    EXPECT_EQ(cellModel->presetName(), QStringLiteral("Warm"));
    EXPECT_EQ(cell->nameTextField()->text(), QStringLiteral("Warm"));
    // A failed rename must leave the old file where it was, not just the old name on the cell.
    EXPECT_TRUE(QFileInfo::exists(warm->path()));
    EXPECT_TRUE(cellModel->setPresetName(QStringLiteral("Sunny")));
    EXPECT_EQ(cell->nameTextField()->text(), QStringLiteral("Sunny"));
    // The total over the refused and the accepted rename, counted from addObserver. The cancelled
    // sheet came before that and is not included.
    EXPECT_EQ(observer.presetChanges, 2);
    cellModel->removeObserver(&observer);
}

TEST_F(PresetCellTest, ExportReplacesAFileAfterConfirmationAndReportsAFailedCopy)
{
    auto warm = userPreset(QStringLiteral("Warm"));
    auto* cell = cellFor(model(warm));
    const QString target = file(QStringLiteral("exported.") + QXPresetConstants::presetFileExtension());
    // An older file with other content is put at the target first, so the export has to ask before
    // it replaces it.
    writeBytes(QFileInfo(target).fileName(), "old");
    cell->itemSelected(QXPresetCellController::Export);
    auto* panel = window.findChild<QFileDialog*>();
    ASSERT_TRUE(panel);
    // The test works the dialog as a Qt widget, which is not possible with a native one.
    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
    panel->selectFile(target);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(panel, "accept");
    QMessageBox* box = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (box = documenttest::visibleMessageBox()) != nullptr; }));
    EXPECT_TRUE(box->text().contains(QStringLiteral("already exists")));
    ASSERT_TRUE(documenttest::clickMessageBoxButton(box, QStringLiteral("Replace")));
    testsupport::spinEventLoop(20);
    QFile exported(target), stored(warm->path());
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly) && stored.open(QIODevice::ReadOnly));
    // Comparing the full content shows that "old" is gone and that the export is a byte-for-byte
    // copy of the stored preset.
    EXPECT_EQ(exported.readAll(), stored.readAll());

    // Into a folder that is not there: the copy fails and says so.
    cell->itemSelected(QXPresetCellController::Export);
    panel = window.findChild<QFileDialog*>();
    ASSERT_TRUE(panel);
    const QString missing = file(QStringLiteral("missing/exported.") + QXPresetConstants::presetFileExtension());
    // Emitting the signal goes past the dialog's own checks, so the missing folder is first met by
    // the copy itself.
    emit panel->fileSelected(missing);
    ASSERT_TRUE(testsupport::waitUntil([&] { return (box = documenttest::visibleMessageBox()) != nullptr; }));
    EXPECT_EQ(box->text(), QXPresetCellViewModel::kExportFailedText);
    box->close();
    // The emitted signal did not close the dialog, so the test does it.
    panel->close();
}

// An update ends at the delegate, which is told about it, while a delete goes through to the store
// and removes the file. Delete comes last because the preset is gone afterwards.
TEST_F(PresetCellTest, ConfirmedMenuActionsReachTheStoreAndTheDelegate)
{
    auto warm = userPreset(QStringLiteral("Warm"));
    auto* cell = cellFor(model(warm));
    cell->itemSelected(QXPresetCellController::Update);
    // The box is there as soon as itemSelected returns, so the action does not block while it
    // waits for an answer.
    QMessageBox* box = documenttest::visibleMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Overwrite preset"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("This action will overwrite \"Warm\" preset settings. Continue?"));
    ASSERT_TRUE(documenttest::clickMessageBoxButton(box, QStringLiteral("OK")));
    EXPECT_EQ(delegate.updates, 1);

    cell->itemSelected(QXPresetCellController::Delete);
    box = documenttest::visibleMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Remove preset 'Warm'?"));
    ASSERT_TRUE(documenttest::clickMessageBoxButton(box, QStringLiteral("Yes")));
    EXPECT_FALSE(QFileInfo::exists(warm->path()));
}

TEST_F(PresetCellTest, TheAmountSliderReportsFractionsAndTheEndOfADrag)
{
    auto* cell = cellFor(model(shippedPreset()));
    // The slider belongs to the pushed state of a cell, so the cell is pushed before the slider is
    // used.
    cell->setPushed(true);
    cell->setAmount(0.4f);
    // The cell works with fractions and the slider shows percent: 0.4 reads as "40".
    EXPECT_EQ(cell->amountSliderView()->valueText(), QStringLiteral("40"));
    auto* slider = cell->amountSliderView();
    // The press lands on the knob at 0.4, and the drag then runs to the position of 0.7 at the
    // same height.
    const QPoint start(int(slider->positionForValue(0.4)), slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, start);
    QTest::mouseMove(slider, QPoint(int(slider->positionForValue(0.7)), start.y()));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(int(slider->positionForValue(0.7)), start.y()));
    ASSERT_FALSE(delegate.amounts.empty());
    // The flag of the final report must be set, which tells the delegate that the drag has ended.
    EXPECT_TRUE(delegate.amounts.back().second);
    // The position is cut to whole pixels, so the amount can only come close to 0.7.
    EXPECT_NEAR(delegate.amounts.back().first, 0.7, 0.05);
}

} // namespace
