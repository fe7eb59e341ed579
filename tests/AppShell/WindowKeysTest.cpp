#include "AppShellTestSupport.h"

#include "Classes/Application/Controllers/QXZevDocumentController.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Commands/QXKeyEventService.h"
#include "Classes/Commands/QXUserInterfaceService.h"
#include "Platform/QXNotificationObserver.h"
#include "Classes/Document/QXZevDocument.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

class RecordingReaction : public QXUIReactionProtocol {
public:
    bool reactionMark(qint64 mark) override
    {
        // As the command layer's own: a key without a mark is not taken.
        if (mark == -1)
            return false;
        marks << mark;
        return true;
    }
    QList<qint64> marks;
};

// A document whose edited state the test sets.
class EditedDocument : public QXZevDocument {
public:
    bool isDocumentEdited() override { return edited; }
    void saveDocument() override { edited = false; }
    bool edited = true;
};

class WindowKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appshelltest::resetWindowDefaults();
        controller = std::make_unique<QXZevDocumentController>(
            [] { return std::static_pointer_cast<QXDocument>(QXDocument::create<EditedDocument>()); });
        controller->setPluginMode(false);
        controller->setQuitApplication([] { });
        document = std::dynamic_pointer_cast<EditedDocument>(controller->openUntitledDocumentAndDisplay(true, nullptr));
        ASSERT_TRUE(document);
        document->setReaction(reaction);
        window = dynamic_cast<QXWindow*>(document->windowForSheet());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        document->edited = false;
        for (const auto& open : std::vector(controller->documents()))
            open->close();
        testsupport::spinEventLoop(20);
        controller.reset();
    }

    std::unique_ptr<QXZevDocumentController> controller;
    std::shared_ptr<EditedDocument> document;
    std::shared_ptr<RecordingReaction> reaction = std::make_shared<RecordingReaction>();
    QXWindow* window = nullptr;
};

TEST_F(WindowKeysTest, EscTabAndTheQuickCompareKeyReachTheCommandLayer)
{
    QApplication::setActiveWindow(window);
    document->appState()->transitStartWithRelease(2); // Tab shows and hides panels while editing
    // Leaving the start screen (every launch after the first, once onboarding was shown) waits
    // one turn for the screen to go.
    testsupport::waitUntil([&] { return document->appState()->currentMode() == 2u; });
    ASSERT_EQ(document->appState()->currentMode(), 2u);
    reaction->marks.clear();
    int tabs = 0;
    QXNotificationObserver tab(QXKeyEventService::kQXKeyTABDidClickNotification, document->appState().get(),
        [&](const QXNotification&) { ++tabs; });
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyRelease(window, Qt::Key_Backslash);
    QTest::keyRelease(window, Qt::Key_Backslash, Qt::ShiftModifier); // with a modifier: not the command
    const qint64 escape = QXUserInterfaceService::sharedInstance().markForUnicodeValues(QXMakeUnicodeValues(27, 0));
    // Tab reaches the top bar, which closes the adjusters and then the presets (the app state reports both).
    EXPECT_EQ(reaction->marks,
        (QList<qint64> { escape, QXAppStateService::QXUIIdAdjustersVisible, QXAppStateService::QXUIIdPresetsVisible,
            QXWindow::kQXUIIdQuickCompareKeyUp }));
    EXPECT_EQ(tabs, 1);
}

TEST_F(WindowKeysTest, AKeyNotAllowedInImageFullScreenEndsItInsteadOfActing)
{
    int shortcuts = 0;
    QAction action(window);
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    window->addAction(&action);
    QObject::connect(&action, &QAction::triggered, [&] { ++shortcuts; });
    document->appState()->setImageFullScreen(true);
    EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);
    QTest::keyClick(window, Qt::Key_J, Qt::ControlModifier);
    EXPECT_FALSE(document->appState()->isImageFullScreen());
    EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(shortcuts, 0);
    QTest::keyClick(window, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(shortcuts, 1);
}

// Answers the save prompt once it shows.
void answerSavePrompt(const QString& button)
{
    QTimer::singleShot(50, [button] {
        // One click, then out: the click may close windows and delete widgets of the list.
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* box = dynamic_cast<QMessageBox*>(widget); box && box->isVisible())
                for (QAbstractButton* choice : box->buttons())
                    if (choice->text() == button) {
                        choice->click();
                        return;
                    }
    });
}

TEST_F(WindowKeysTest, ClosingAnEditedDocumentAsksAndKeepsItUnlessTheUserLetsItGo)
{
    answerSavePrompt(QStringLiteral("Cancel"));
    EXPECT_FALSE(window->close());
    EXPECT_EQ(controller->documents().size(), 1u);

    answerSavePrompt(QStringLiteral("Save"));
    EXPECT_TRUE(window->close()) << "saved, so it may close";
    // The save and the close finish on later turns of the event loop, later still on a loaded machine.
    EXPECT_TRUE(testsupport::waitUntil([&] { return controller->documents().empty(); }));
}

TEST_F(WindowKeysTest, TheTabBarCommandIsOffInTheStartScreen)
{
    EXPECT_FALSE(window->validateToggleTabBar());
}

} // namespace
