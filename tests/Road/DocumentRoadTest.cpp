// A photographer's road through the application, from its start-up: a photo opened through File >
// Open typed into the panel, a filter value changed with the slider's pointer and keys, Save As
// a project with a typed name, the window closed, the program quit and started again, the
// project opened through File > Open by selecting the package, the edit back.
#include "RoadHarness.h"

#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Document/Saving/QXExportDocumentAccessoryController.h"
#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"
#include "Classes/Panels/Effects/Catalogue/QXEffectSelectionCellController.h"
#include "Classes/Panels/Effects/Catalogue/QXEffectSelectionController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewController.h"
#include "Classes/Panels/Effects/EffectPanel/QXEffectViewController.h"
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "Classes/Panels/Effects/ToolPart/QXAdjustViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/UI/Controls/QXSOutlineView.h"
#include "Frameworks/QXServices/UI/Controls/QXSearchField.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "tests/common/TestSupport.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QTest>

using namespace road;

namespace {

template <class T> T* shownPart(QWidget* root)
{
    for (QWidget* widget : root ? root->findChildren<QWidget*>() : QList<QWidget*>())
        if (auto* part = dynamic_cast<T*>(widget); part && part->isVisible())
            return part;
    return nullptr;
}

const QString kLight = QStringLiteral("LightAdjustmentLayer");

// The filter catalogue shown with its key, `typed` into its search field and the filter's cell
// clicked, as a user adds a filter; the filter the active layer got.
std::shared_ptr<QXIPLayer> addFilter(QWidget* window, const std::shared_ptr<QXDocument>& document, const QString& typed,
    const QString& identifier)
{
    auto* main = dynamic_cast<QXMainViewController*>(document->mainViewController());
    QXEffectSelectionController* catalogue = main ? main->filtersCatalogController() : nullptr;
    const auto active = document->imageProcessor()->activeIPLayer();
    if (!catalogue || !active)
        return nullptr;
    RoadTest::press(window, QKeySequence(Qt::ControlModifier | Qt::Key_L));
    if (!testsupport::waitUntil([&] { return catalogue->isVisible(); }, 5000)) {
        ADD_FAILURE() << "the filter catalogue's key shows no catalogue";
        return nullptr;
    }
    QTest::keyClicks(catalogue->searchField(), typed);
    int row = -1;
    for (size_t i = 0; i < catalogue->rows().size(); ++i)
        if (!catalogue->rows()[i].heading && catalogue->rows()[i].entry.value(QStringLiteral("Identifier")) == identifier)
            row = int(i);
    QXEffectSelectionCellController* cell = row >= 0 ? catalogue->cellAtRow(row) : nullptr;
    if (!cell) {
        ADD_FAILURE() << "no cell of " << identifier.toStdString() << " in the catalogue";
        return nullptr;
    }
    // The pointer over the cell first, as the window system reports it before a click.
    QMouseEvent move(QEvent::MouseMove, QPointF(cell->rect().center()), QPointF(cell->mapToGlobal(cell->rect().center())),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(cell, &move);
    const qsizetype before = active->layers().size();
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    if (!testsupport::waitUntil([&] { return active->layers().size() == before + 1; }))
        return nullptr;
    QTest::keyClick(catalogue->searchField(), Qt::Key_Escape);
    testsupport::waitUntil([&] { return !catalogue->isVisible(); });
    return active->layers().last();
}

// The slider of `filter`'s row that edits `parameter`, once the list shows the row.
QXContinuousParamViewController* sliderOf(QWidget* window, const std::shared_ptr<QXIPLayer>& filter, const QString& parameter)
{
    QXContinuousParamViewController* found = nullptr;
    testsupport::waitUntil([&] {
        auto* list = shownPart<QXAdjustListViewController>(window);
        QXFilterViewController* row = list ? list->filterViewControllerForFilter(filter) : nullptr;
        if (!row || !row->isVisible() || !row->toolController())
            return false;
        for (const auto& panel : row->toolController()->panels())
            if (auto* effectPanel = dynamic_cast<QXEffectViewController*>(panel.data()))
                for (QWidget* control : effectPanel->controllers())
                    if (auto* slider = dynamic_cast<QXContinuousParamViewController*>(control);
                        slider && slider->sliderView() && slider->parameter() && slider->parameter()->identifier() == parameter)
                        found = slider;
        if (found)
            list->outlineView()->ensureWidgetVisible(found->sliderView());
        return found != nullptr;
    });
    return found;
}

class DocumentRoadTest : public RoadTest { };

} // namespace

TEST_F(DocumentRoadTest, OpenEditSaveQuitStartAgainReopen)
{
    const QString photo = writeJpeg(QStringLiteral("photo.jpg"), 320, 200);
    startApplication();
    const auto document = frontDocument();
    ASSERT_TRUE(document);
    QWidget* window = windowOf(document);
    ASSERT_TRUE(activate(window));

    // File > Open, the photo's path typed into the panel.
    whenShown<QFileDialog>([&](QFileDialog* panel) { typeNameAndReturn(panel, photo); });
    press(window, QKeySequence(Qt::ControlModifier | Qt::Key_O));
    ASSERT_TRUE(waitForLoaded(document)) << "the start screen's document takes the photo";
    EXPECT_TRUE(testsupport::waitUntil([&] { return window->windowTitle() == QStringLiteral("photo.jpg"); }))
        << "title " << window->windowTitle().toStdString();

    // A filter from the catalogue, and its value: the slider dragged, then moved on by the keyboard.
    window->resize(1400, 900);
    const auto light = addFilter(window, document, QStringLiteral("light"), kLight);
    ASSERT_TRUE(light) << "Light from the catalogue";
    QXContinuousParamViewController* control = sliderOf(window, light, QStringLiteral("Exposure"));
    ASSERT_TRUE(control) << "Light's Exposure slider in the list";
    const auto parameter = control->parameter();
    QXZevraneSliderView* slider = control->sliderView();
    const double start = parameter->value();
    const int y = slider->height() / 2;
    const QPoint from(int(slider->positionForValue(slider->value())), y);
    const QPoint to(int(slider->positionForValue(slider->minimumValue() + 0.7 * (slider->maximumValue() - slider->minimumValue()))), y);
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(slider, from + (to - from) * step / 6);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
    const double dragged = parameter->value();
    ASSERT_NE(dragged, start) << "the drag changed the value";
    testsupport::spinEventLoop(50);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right, Qt::ShiftModifier);
    const double edited = parameter->value();
    ASSERT_GT(edited, dragged) << "the key moved it on";
    const double shown = slider->value();
    ASSERT_TRUE(document->isDocumentEdited());
    const quint64 level = document->historyManager()->currentLevelOfHistory();

    // Save As, the name typed; the one-time notice before the first save is answered.
    whenShown<QMessageBox>([](QMessageBox* notice) { EXPECT_TRUE(clickButton(notice, QStringLiteral("Continue"))); });
    whenShown<QFileDialog>([this](QFileDialog* panel) {
        // The panel's "save the history" box ticked, so the steps come back with the project.
        QXExportDocumentAccessoryController* options = nullptr;
        for (QWidget* child : panel->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<QXExportDocumentAccessoryController*>(child))
                options = found;
        ASSERT_TRUE(options && options->saveHistoryButton());
        if (!options->saveHistoryButton()->isChecked())
            QTest::mouseClick(options->saveHistoryButton(), Qt::LeftButton, {}, QPoint(6, options->saveHistoryButton()->height() / 2));
        EXPECT_TRUE(options->saveHistoryButton()->isChecked());
        typeNameAndReturn(panel, pathOf(QStringLiteral("trip")));
    });
    ASSERT_TRUE(activate(window));
    press(window, QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_S));
    const QString project = pathOf(QStringLiteral("trip.zvrn"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !document->isDocumentEdited(); }, 20000)) << "saved";
    EXPECT_EQ(document->fileURL().toLocalFile(), project);
    EXPECT_TRUE(QFileInfo(project + QStringLiteral("/Contents/Info.plist")).isFile());
    EXPECT_TRUE(testsupport::waitUntil([&] { return window->windowTitle() == QStringLiteral("trip.zvrn"); }))
        << "title " << window->windowTitle().toStdString();

    // The window closed without a question; the last window's close ends the program.
    ASSERT_TRUE(waitUntilIdle(window));
    press(window, QKeySequence(Qt::ControlModifier | Qt::Key_W));
    ASSERT_TRUE(testsupport::waitUntil([&] { return application().documents().empty(); }, 5000));
    EXPECT_EQ(quitRequests(), 1);
    endApplication();

    // Started again: File > Open remembers the folder, and the package is selected and opened.
    startApplication();
    const auto again = frontDocument();
    ASSERT_TRUE(again);
    QWidget* second = windowOf(again);
    ASSERT_TRUE(activate(second));
    QString shownFolder;
    whenShown<QFileDialog>([&](QFileDialog* panel) {
        shownFolder = panel->directory().absolutePath();
        ASSERT_TRUE(clickEntry(panel, QStringLiteral("trip.zvrn")));
        clickAcceptButton(panel);
    });
    press(second, QKeySequence(Qt::ControlModifier | Qt::Key_O));
    EXPECT_EQ(shownFolder, QFileInfo(photo).absolutePath()) << "the last folder is remembered";
    ASSERT_TRUE(waitForLoaded(again));
    EXPECT_EQ(again->fileURL().toLocalFile(), project);
    EXPECT_FALSE(again->isDocumentEdited());
    EXPECT_EQ(again->historyManager()->currentLevelOfHistory(), level) << "the history is back";
    second->resize(1400, 900);
    const auto reopenedLayer = again->imageProcessor()->activeIPLayer();
    ASSERT_TRUE(reopenedLayer && !reopenedLayer->layers().isEmpty());
    const auto reopenedLight = reopenedLayer->layers().last();
    EXPECT_EQ(reopenedLight->identifier(), kLight);
    QXContinuousParamViewController* reopened = sliderOf(second, reopenedLight, QStringLiteral("Exposure"));
    ASSERT_TRUE(reopened);
    EXPECT_NEAR(reopened->parameter()->value(), edited, 1e-5);
    EXPECT_NEAR(reopened->sliderView()->value(), shown, 1e-3) << "the slider shows it";
}
