#include "MainViewTestHelpers.h"
#include "MainViewTestSupport.h"

#include "Classes/Application/MainView/Menu/QXMainMenuController.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Export/QXExportOptionsView.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QTest>

using namespace mainviewtest;

namespace {

QFileDialog* shownPanel()
{
    return shownFilePanel();
}

// The pixel as 0…255 channels, for corner checks against the gradient's colours.
void expectColour(const QImage& image, QPoint at, int red, int green, const char* corner)
{
    const QRgb pixel = image.pixel(at);
    EXPECT_NEAR(qRed(pixel), red, 40) << corner;
    EXPECT_NEAR(qGreen(pixel), green, 40) << corner;
}

class EditingRoadTest : public MainViewTest {
protected:
    // The orientations of an upright image turned a quarter and a half clockwise.
    static constexpr quint64 kQuarterTurn = 6;
    static constexpr quint64 kHalfTurn = 3;
    QXMainMenuController& menus = QXMainMenuController::shared();

    // The item chosen as a user would: its menu prepared, validated, then triggered.
    bool choose(QAction* item) { return chooseMenuItem(item); }
    bool chooseAction(const char* action) { return choose(menus.itemWithAction(QString::fromLatin1(action))); }
    bool chooseCommand(const char* identifier) { return choose(menus.itemWithIdentifier(QString::fromLatin1(identifier))); }

    static bool activate(const std::shared_ptr<QXDocument>& document)
    {
        QWidget* window = document->windowForSheet();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        return QTest::qWaitForWindowActive(window);
    }
    // The front document exported through the File menu's item and the panel; the image written.
    QImage exportToPng(const QString& name)
    {
        if (!chooseCommand("QXUIIdExportToImage"))
            return {};
        QFileDialog* panel = shownPanel();
        if (!panel)
            return {};
        const QString exported = QDir(folder.path()).filePath(name);
        panel->selectFile(exported);
        QMetaObject::invokeMethod(panel, "accept");
        testsupport::waitUntil([&] { return QFileInfo::exists(exported); }, 20000);
        return QImage(exported);
    }
    static quint64 orientationOf(const std::shared_ptr<QXDocument>& document)
    {
        const auto images = document ? document->imageProcessor() : nullptr;
        return images ? images->orientation() : 0;
    }
};

// Open a gradient JPEG, rotate it right twice through the menu, undo, redo, save it as a project
// through the save panel, close it, open the project again (the turn comes back) and export it
// to PNG through the panel.
TEST_F(EditingRoadTest, OpenRotateUndoRedoSaveCloseReopenExport)
{
    QXUserDefaults::standard().setValue(QXDocument::kQXSaveWarningWasShowKey, true);
    QXUserDefaults::standard().setValue(QXExportOptionsView::kPreviousExportImageTypeKey, QXImageDestination::TypePNG);
    const auto document = openImage(240, 160);
    ASSERT_TRUE(document);
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand));
    ASSERT_TRUE(activate(document));
    ASSERT_EQ(orientationOf(document), 1u);

    ASSERT_TRUE(chooseAction("onRotateRight:"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return orientationOf(document) == kQuarterTurn; }, 5000));
    EXPECT_TRUE(document->isDocumentEdited());
    // Each turn is its own step: steps made in one pass of the run loop are one.
    testsupport::spinEventLoop(50);
    ASSERT_TRUE(chooseAction("onRotateRight:"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return orientationOf(document) == kHalfTurn; }, 5000));
    testsupport::spinEventLoop(50);
    ASSERT_TRUE(chooseCommand("QXUIIdUndo"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return orientationOf(document) == kQuarterTurn; }, 5000));
    ASSERT_TRUE(chooseCommand("QXUIIdRedo"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return orientationOf(document) == kHalfTurn; }, 5000));

    // Save As a project through the panel.
    ASSERT_TRUE(chooseAction("saveDocumentAs:"));
    QFileDialog* savePanel = shownPanel();
    ASSERT_NE(savePanel, nullptr);
    const QString project = QDir(folder.path()).filePath(QStringLiteral("road.zvrn"));
    savePanel->selectFile(project);
    QMetaObject::invokeMethod(savePanel, "accept");
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->fileURL().toLocalFile() == project; }, 20000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !document->isDocumentEdited(); }, 5000));
    EXPECT_TRUE(QFileInfo(project + QStringLiteral("/Contents/Info.plist")).isFile());

    // Close, then open the project again: the turn comes back with it.
    ASSERT_TRUE(chooseAction("performClose:"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller->documents().empty(); }, 5000));
    controller->applicationOpenFiles({ project });
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !controller->documents().empty() && controller->documents().front()->documentLoaded();
    }, 20000));
    const auto reopened = controller->documents().front();
    ASSERT_TRUE(waitForMode(*reopened->appState(), QXModeHand));
    ASSERT_TRUE(activate(reopened));
    ASSERT_TRUE(testsupport::waitUntil([&] { return orientationOf(reopened) == kHalfTurn; }, 5000));

    // Export to PNG through the export panel: the file is written at the image's size.
    const QImage image = exportToPng(QStringLiteral("road.png"));
    EXPECT_EQ(image.size(), QSize(240, 160));
}

// The exported pixels of a turned image: the file holds the turn once, at the turned size.
TEST_F(EditingRoadTest, AnExportedTurnHoldsTheTurnedGradient)
{
    QXUserDefaults::standard().setValue(QXExportOptionsView::kPreviousExportImageTypeKey, QXImageDestination::TypePNG);
    // The gradient's corners: top left dark, top right red, bottom left green, bottom right yellow.
    struct Corner {
        int red, green;
    };
    struct Case {
        int turns;
        quint64 orientation;
        QSize size;
        Corner topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        { 1, kQuarterTurn, { 160, 240 }, { 0, 255 }, { 0, 0 }, { 255, 255 }, { 255, 0 } },
        { 2, kHalfTurn, { 240, 160 }, { 255, 255 }, { 0, 255 }, { 255, 0 }, { 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns);
        const auto document = openImage(240, 160);
        ASSERT_TRUE(document && waitForMode(*document->appState(), QXModeHand) && activate(document));
        for (int turn = 0; turn < c.turns; ++turn) {
            ASSERT_TRUE(chooseAction("onRotateRight:"));
            testsupport::spinEventLoop(50);
        }
        ASSERT_EQ(orientationOf(document), c.orientation);
        const QImage image = exportToPng(QStringLiteral("turned%1.png").arg(c.turns));
        ASSERT_EQ(image.size(), c.size);
        const int right = c.size.width() - 4, bottom = c.size.height() - 4;
        expectColour(image, { 3, 3 }, c.topLeft.red, c.topLeft.green, "top left");
        expectColour(image, { right, 3 }, c.topRight.red, c.topRight.green, "top right");
        expectColour(image, { 3, bottom }, c.bottomLeft.red, c.bottomLeft.green, "bottom left");
        expectColour(image, { right, bottom }, c.bottomRight.red, c.bottomRight.green, "bottom right");
        document->close();
    }
}

} // namespace
