// photos-host <library> <image> <output.tiff> <adjustment-data> [--finish | --cancel]
//             [--exposure V] [--no-render] [--load-delay-ms N] [--screenshot PNG] [--reference TIFF]
// Loads the editing extension like a photo library would, shows its editor in a
// window, hands it the image and, once loaded, finishes or cancels. On finish the
// extension writes the TIFF; the host writes the adjustment data (JSON) beside it.
// Exits 0 on a finished edit, 1 on a failed one, 2 on cancel, 3 when the extension
// ended the process (image too small), 4 on bad arguments or a missing library.
#include "Extensions/PhotosExtension/QXContentEditing.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QMessageBox>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>

namespace {

enum Status { Finished = 0, Failed = 1, Cancelled = 2, UsageError = 4 };

bool writeAdjustmentData(const QString& path, const QXAdjustmentData& data)
{
    QJsonObject object { { QStringLiteral("formatIdentifier"), data.formatIdentifier },
        { QStringLiteral("formatVersion"), data.formatVersion },
        { QStringLiteral("data"), QString::fromLatin1(data.data.toBase64()) } };
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) >= 0 && file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: photos-host <library> <image> <output.tiff> <adjustment-data> [options]\n");
        return UsageError;
    }
    bool cancel = false;
    QString screenshot;
    QXPhotoEditingTestHooks hooks;
    for (int i = 5; i < argc; ++i) {
        const char* option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (!std::strcmp(option, "--cancel"))
            cancel = true;
        else if (!std::strcmp(option, "--finish"))
            cancel = false;
        else if (!std::strcmp(option, "--no-render"))
            hooks.renderAnswersNothing = true;
        else if (!std::strcmp(option, "--exposure"))
            hooks.exposure = std::atof(value), ++i;
        else if (!std::strcmp(option, "--load-delay-ms"))
            hooks.loadDelayMs = std::atoi(value), ++i;
        else if (!std::strcmp(option, "--reference"))
            hooks.referenceExportPath = QString::fromLocal8Bit(value), ++i;
        else if (!std::strcmp(option, "--screenshot"))
            screenshot = QString::fromLocal8Bit(value), ++i;
    }
    QLibrary library(QString::fromLocal8Bit(argv[1]));
    auto create = reinterpret_cast<QXCreatePhotoEditingControllerFunction>(library.resolve("QXCreatePhotoEditingController"));
    if (!create) {
        std::fprintf(stderr, "photos-host: %s\n", qPrintable(library.errorString()));
        return UsageError;
    }
    QXContentEditingController* controller = create();
    if (controller->canHandleAdjustmentData({ QStringLiteral("other"), QStringLiteral("1.0"), {} }))
        std::fprintf(stderr, "photos-host: the extension claims foreign adjustment data\n");

    // The extension's alerts are modal: print and dismiss them, as a test watcher would.
    QTimer alertWatcher;
    QObject::connect(&alertWatcher, &QTimer::timeout, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                std::printf("alert %s | %s\n", qPrintable(box->text()), qPrintable(box->informativeText()));
                std::fflush(stdout);
                box->accept();
            }
    });
    alertWatcher.start(50);

    QWidget window;
    window.resize(1100, 720);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller->view());

    const QString outputPath = QString::fromLocal8Bit(argv[3]);
    const QString adjustmentPath = QString::fromLocal8Bit(argv[4]);
    int status = Failed;
    hooks.loaded = [&] {
        // Let the edit land and the view settle before taking the result.
        QTimer::singleShot(1500, [&] {
            if (!screenshot.isEmpty())
                window.grab().save(screenshot);
            if (cancel) {
                controller->cancelContentEditing();
                status = Cancelled;
                QCoreApplication::exit(status);
                return;
            }
            controller->finishContentEditingWithCompletionHandler([&](std::optional<QXContentEditingOutput> output) {
                status = output && output->adjustmentData && writeAdjustmentData(adjustmentPath, *output->adjustmentData)
                    ? Finished : Failed;
                std::printf("finished %s\n", status == Finished ? "ok" : "failed");
                QTimer::singleShot(0, [&] { QCoreApplication::exit(status); });
            });
        });
    };
    controller->setTestHooks(hooks);
    controller->startContentEditingWithInput({ QString::fromLocal8Bit(argv[2]), outputPath }, QImage());
    window.show();
    const int code = application.exec();
    delete controller;
    return code;
}
