#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <string>

#if ZEVRANE_TEST_GUI
#include <QApplication>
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
    return RUN_ALL_TESTS();
}
