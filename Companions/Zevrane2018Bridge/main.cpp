// The launcher a host's plug-in starts the editor through (see QXBridgeMain.h).
#include "Companions/Zevrane2018Bridge/QXAlert.h"
#include "Companions/Zevrane2018Bridge/QXBridgeMain.h"

#include <QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto presentAlert = [&](const QString& title, const QString& message) {
        // The only use of a window: without a display the text goes to the log instead.
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
            && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(message));
            return;
        }
        QApplication application(argc, argv);
        QXAlert alert;
        alert.title = title;
        alert.message = message;
        alert.run();
    };
    return qxbridge::run(arguments, presentAlert, [](const QByteArray& bytes) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
    });
}
