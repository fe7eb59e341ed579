#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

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

// Every test program runs with an event loop object and a private app-group
// container, so no test ever touches the user's real files.
int main(int argc, char** argv)
{
#if ZEVRANE_TEST_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    QTemporaryDir container;
    qputenv("ZEVRANE_CONTAINER", container.path().toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
