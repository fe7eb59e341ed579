// The helper program that runs one filter plug-in on one image, so that a
// plug-in that crashes or hangs never takes the editor with it. Arguments: the
// plug-in's shared object, its entry point and the private work folder, which
// holds "image.rgbx" and optionally "name.txt" and "exif.bin"; on success it
// writes "result.rgbx" there and exits 0.
#include "Classes/PluginHost/QXPSFilterLauncher.h"
#include "Classes/PluginHost/Runner/QXPSPluginRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: QXPSPluginRunner <library> <entry point> <work folder>\n");
        return 2;
    }
    const QDir work(args.at(3));
    const auto image = QXPSFilterLauncher::readImageFile(work.filePath(QXPSFilterLauncher::ImageFileName));
    if (!image) {
        std::fprintf(stderr, "Cannot read the image\n");
        return 3;
    }
    auto& runner = QXPSPluginRunner::sharedLauncher();
    if (!runner.loadImage(image->width, image->height, image->pixels)) {
        std::fprintf(stderr, "Cannot load the image\n");
        return 3;
    }
    std::optional<QString> name;
    if (QFile file(work.filePath(QXPSFilterLauncher::NameFileName)); file.open(QIODevice::ReadOnly))
        name = QString::fromUtf8(file.readAll());
    QByteArray exif;
    if (QFile file(work.filePath(QXPSFilterLauncher::ExifFileName)); file.open(QIODevice::ReadOnly))
        exif = file.readAll();
    QString error;
    const auto result = runner.filterImage(args.at(1), args.at(2), name, exif, &error);
    if (!result) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (!QXPSFilterLauncher::writeImageFile(
            work.filePath(QXPSFilterLauncher::ResultFileName), {image->width, image->height, *result}))
        return 4;
    return 0;
}
