// A photographer's road through the application, from its start-up: a photo opened through File >
// Open typed into the panel, a filter value changed with the slider's pointer, keys and a typed
// number, an
// adjustment layer from the Layers menu with a brush stroke on its mask, Save As a project with a
// typed name, the window closed, the program quit and started again, the project opened through
// File > Open by selecting the package with its layers, value, mask and history back, exported as
// typed .jpg, .png and .tiff names whose bytes and pixels are the engine's render, and a quit with
// two edited windows whose questions are answered.
#include "RoadHarness.h"
#include "tests/AppMainView/MainViewTestSupport.h"

#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Application/MainView/Menu/QXMainMenuController.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Export/QXExportOptionsView.h"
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
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "ravx/io/TiffCodec.h"
#include "tests/common/PictureDifference.h"
#include "tests/common/MouseSupport.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>

using namespace road;

namespace {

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

// A TIFF's samples as they are stored (no reader of the toolkit's takes TIFF here).
QImage tiffPixels(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const ravx::DecodedImage decoded
        = ravx::decodeTiff(std::vector<uint8_t>(bytes.begin(), bytes.end()), ravx::DecodeRequest {});
    if (decoded.isEmpty())
        return {};
    QImage image(decoded.pixels.width(), decoded.pixels.height(), QImage::Format_RGB32);
    const auto code = [](float value) { return std::clamp(int(std::lround(value * 255.0f)), 0, 255); };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const auto& p = decoded.pixels.at(x, y);
            image.setPixel(x, y, qRgb(code(p.r), code(p.g), code(p.b)));
        }
    return image;
}

// The canvas of the window, where the pointer paints.
QWidget* canvasOf(QWidget* window)
{
    for (QWidget* child : window->findChildren<QWidget*>())
        if (auto* view = dynamic_cast<QXImageView*>(child); view && view->isVisible())
            return view->viewport();
    return nullptr;
}

class DocumentRoadTest : public RoadTest { };

} // namespace

TEST_F(DocumentRoadTest, OpenEditSaveQuitStartAgainReopenExportQuit)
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
    ASSERT_GT(parameter->value(), dragged) << "the key moved it on";
    // Then a value typed over the slider's number.
    testsupport::doubleClick(slider, slider->valueTextRect().center().toPoint());
    ASSERT_TRUE(slider->isTyping()) << "a double click on the number types a value";
    QTest::keyClick(slider->typingField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(slider->typingField(), QStringLiteral("1.5"));
    QTest::keyClick(slider->typingField(), Qt::Key_Return);
    ASSERT_FALSE(slider->isTyping());
    const double edited = parameter->value();
    ASSERT_NEAR(edited, slider->valueForText(QStringLiteral("1.5")).value_or(-1), 1e-6) << "the typed value";
    ASSERT_TRUE(document->isDocumentEdited());

    // An adjustment layer from the Layers menu, and a brush stroke across its mask.
    const auto processor = document->imageProcessor();
    const qsizetype layerCount = processor->layers().size();
    ASSERT_TRUE(chooseMenuItem(window, QStringLiteral("Layers"), QStringLiteral("New Adjustment Layer")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return processor->layers().size() == layerCount + 1; }));
    ASSERT_TRUE(waitUntilIdle(window));
    const auto adjustment = processor->layers().last();
    ASSERT_EQ(processor->activeIPLayer(), adjustment);
    testsupport::waitUntil([&] { return QApplication::activePopupWidget() == nullptr; }, 2000);
    press(window, QKeySequence(Qt::Key_B));
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->appState()->currentMode() == QXModeBrush; }, 5000))
        << "B takes the brush";
    QWidget* canvas = canvasOf(window);
    ASSERT_TRUE(canvas);
    const QPoint middle = canvas->rect().center();
    QTest::mousePress(canvas, Qt::LeftButton, {}, middle - QPoint(80, 0));
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(canvas, middle - QPoint(80, 0) + QPoint(20 * step, 0));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, middle + QPoint(80, 0));
    ASSERT_TRUE(testsupport::waitUntil([&] { return adjustment->hasMask() && !adjustment->mask()->brushStack().isEmpty(); }))
        << "the stroke is on the layer's mask";
    press(window, QKeySequence(Qt::Key_Escape));
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->appState()->currentMode() == QXModeHand; }, 5000));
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
    const auto reopenedProcessor = again->imageProcessor();
    ASSERT_FALSE(reopenedProcessor->layers().isEmpty());
    // Light went onto the photo's own layer, the first; the adjustment layer is the active one.
    const auto photoLayer = std::dynamic_pointer_cast<QXIPLayer>(reopenedProcessor->layers().first());
    ASSERT_TRUE(photoLayer && !photoLayer->layers().isEmpty());
    const auto reopenedLight = photoLayer->layers().last();
    EXPECT_EQ(reopenedLight->identifier(), kLight);
    double reopenedExposure = -1;
    for (const auto& effect : reopenedLight->effects())
        for (const auto& each : effect->parameters())
            if (each->identifier() == QStringLiteral("Exposure"))
                reopenedExposure = each->value();
    EXPECT_NEAR(reopenedExposure, edited, 1e-5) << "the value is back";
    ASSERT_EQ(reopenedProcessor->layers().size(), layerCount + 1) << "the layers are back";
    const auto reopenedAdjustment = reopenedProcessor->layers().last();
    EXPECT_TRUE(reopenedAdjustment->hasMask()) << "and its mask";

    // Exported through the panel with typed names while its pop-up still shows PNG: each file's
    // bytes follow its name, at the picture's size, with the engine's pixels.
    QXUserDefaults::standard().setValue(QXExportOptionsView::kPreviousExportImageTypeKey, QXImageDestination::TypePNG);
    const struct {
        const char* name;
        QByteArray magic;
        int tolerance;
    } exports[] = { { "out.jpg", QByteArray("\xFF\xD8\xFF", 3), 24 }, { "out.png", QByteArray("\x89PNG", 4), 2 },
        { "out.tiff", QByteArray("II*\0", 4), 2 } };
    for (const auto& exported : exports) {
        SCOPED_TRACE(exported.name);
        const QString path = pathOf(QString::fromLatin1(exported.name));
        whenShown<QFileDialog>([path](QFileDialog* panel) { typeNameAndReturn(panel, path); });
        press(second, QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_E));
        ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(path); }, 20000));
        ASSERT_TRUE(waitUntilIdle(second));
        EXPECT_EQ(leadingBytes(path, int(exported.magic.size())).toHex(), exported.magic.toHex());
    }
    const QImage rendered = mainviewtest::exportedImage(again); // the engine's own render
    ASSERT_EQ(rendered.size(), QSize(320, 200));
    for (const auto& exported : exports) {
        SCOPED_TRACE(exported.name);
        const QString path = pathOf(QString::fromLatin1(exported.name));
        const QImage image = path.endsWith(QStringLiteral(".tiff")) ? tiffPixels(path) : QImage(path);
        ASSERT_EQ(image.size(), rendered.size());
        EXPECT_LE(testsupport::largestDifference(image.convertToFormat(QImage::Format_RGB32), rendered), exported.tolerance);
    }

    // A second photo opened with a double-click in the panel; both documents edited; Quit asks
    // to review, then about each: the project is saved in place, the photo's change dropped.
    writeJpeg(QStringLiteral("second.jpg"), 240, 160);
    whenShown<QFileDialog>([](QFileDialog* panel) { ASSERT_TRUE(doubleClickEntry(panel, QStringLiteral("second.jpg"))); });
    press(second, QKeySequence(Qt::ControlModifier | Qt::Key_O));
    ASSERT_TRUE(testsupport::waitUntil([&] { return application().documents().size() == 2; }, 10000));
    const auto photoTwo = application().documents().back();
    ASSERT_TRUE(waitForLoaded(photoTwo));
    for (const auto& edited : { again, photoTwo }) {
        press(windowOf(edited), QKeySequence(Qt::ControlModifier | Qt::Key_BracketRight));
        ASSERT_TRUE(testsupport::waitUntil([&] { return edited->isDocumentEdited(); }, 5000));
        ASSERT_TRUE(waitUntilIdle(windowOf(edited)));
    }
    QStringList asked;
    std::function<void()> answer = [&] {
        whenShown<QMessageBox>([&](QMessageBox* box) {
            asked << box->text();
            const bool review = box->text().startsWith(QStringLiteral("You have more than 1 "));
            const bool project = box->text().contains(QStringLiteral("trip.zvrn"));
            if (asked.size() < 3)
                answer();
            EXPECT_TRUE(clickButton(box, review ? QStringLiteral("Yes") : project ? QStringLiteral("Save") : QStringLiteral("Don't Save")));
        });
    };
    answer();
    const int quits = quitRequests();
    press(windowOf(photoTwo), QKeySequence(Qt::ControlModifier | Qt::Key_Q));
    ASSERT_TRUE(testsupport::waitUntil([&] { return quitRequests() == quits + 1; }, 20000)) << asked.join(u'|').toStdString();
    EXPECT_EQ(asked.size(), 3) << asked.join(u'|').toStdString();
    EXPECT_TRUE(application().documents().empty());
    endApplication();

    // The project kept the turn it was saved with.
    startApplication({ project });
    ASSERT_TRUE(testsupport::waitUntil([&] { return frontDocument() && frontDocument()->documentLoaded(); }, 20000));
    EXPECT_EQ(frontDocument()->imageProcessor()->orientation(), 6u);
}
