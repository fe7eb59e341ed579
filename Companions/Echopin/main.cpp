// The second-cursor overlay the clone tool starts (see Overlay/AppDelegate.h). It reads
// no arguments.
#include "Companions/Echopin/Overlay/AppDelegate.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    return application.exec();
}
