#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <string>

#if ZEVRANE_TEST_GUI
#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QWidget>

#include <cstdio>
#else
#include <QCoreApplication>
#endif

#if ZEVRANE_TEST_GUI
// Widget test programs end with objects that deferred deletions, the offscreen platform and
// plug-in libraries unloaded before exit still hold; the leak checker's exit scan reports them
// and can crash on an unloaded library's memory. Memory errors still stop a test.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace {

// Made before main, so it outlives the exit handler below.
std::string g_container;

// Registered first thing in main, so it runs after every singleton made during the tests has
// gone (some write their settings into the container as they go).
void removeContainer()
{
    if (g_container.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(g_container, ignored);
}

// A test program started by a test (a death test's child, a second process of a test) finds
// its parent's container under this name as well, uses it and leaves its removal to the parent.
const char* const kParentContainer = "ZEVRANE_TEST_CONTAINER";

bool hasParentContainer()
{
    const QByteArray parent = qgetenv(kParentContainer);
    return !parent.isEmpty() && parent == qgetenv("ZEVRANE_CONTAINER");
}

#if ZEVRANE_TEST_GUI
// What a test leaves of the input state stays for the rest of the program. A button left down or
// a popup menu left open makes the input monitor take every later test for a drag or a menu's
// tracking, which holds back their history steps; a pointer left where a later test moves it
// sends that test no move at all. Each test ends with the buttons up, no popup open and the
// pointer back where the program began, as though it had run alone; a test that left a button
// or a popup is named, to be mended.
class InputStateReset : public ::testing::EmptyTestEventListener {
public:
    InputStateReset()
        : m_startPointer(QCursor::pos())
    {
    }

private:
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        for (int open = 0; open < 16; ++open) {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup)
                break;
            std::fprintf(stderr, "%s.%s left a popup open: closed\n", test.test_suite_name(), test.name());
            if (!popup->close())
                popup->hide();
        }
        const Qt::MouseButtons held = QGuiApplication::mouseButtons();
        if (held != Qt::NoButton) {
            std::fprintf(stderr, "%s.%s left mouse buttons down: released\n", test.test_suite_name(), test.name());
            QWidget target;
            for (const Qt::MouseButton button :
                { Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton, Qt::ForwardButton })
                if (held.testFlag(button))
                    QTest::mouseRelease(&target, button);
        }
        if (QCursor::pos() != m_startPointer) {
            QCursor::setPos(m_startPointer);
            QCoreApplication::processEvents();
        }
    }

    const QPoint m_startPointer;
};
#endif

} // namespace

// Every test program runs with an event loop object and a private app-group
// container, so no test ever touches the user's real files; the container is removed at exit.
int main(int argc, char** argv)
{
    std::atexit(removeContainer);
#if ZEVRANE_TEST_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    if (!hasParentContainer()) {
        QTemporaryDir container;
        container.setAutoRemove(false);
        g_container = container.path().toStdString();
        qputenv("ZEVRANE_CONTAINER", container.path().toUtf8());
        qputenv(kParentContainer, container.path().toUtf8());
    }
    ::testing::InitGoogleTest(&argc, argv);
#if ZEVRANE_TEST_GUI
    ::testing::UnitTest::GetInstance()->listeners().Append(new InputStateReset);
#endif
    return RUN_ALL_TESTS();
}
