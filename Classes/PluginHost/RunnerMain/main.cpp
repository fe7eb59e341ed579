// The helper program that runs one filter plug-in on one image, so that a
// plug-in that crashes or hangs never takes the editor with it. Arguments: the
// plug-in's shared object, its entry point and the private work folder, which
// holds "image.rgbx" and optionally "name.txt" and "exif.bin", and the
// library's identity as the editor saw it; on success it writes "result.rgbx"
// there and exits 0.
#include "Classes/PluginHost/QXPSFilterLauncher.h"
#include "Classes/PluginHost/Runner/QXPSPluginRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

#include <fcntl.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: QXPSPluginRunner <library> <entry point> <work folder> <identity>\n");
        return 2;
    }
    // The library is opened once and loaded through that descriptor, so the file
    // checked is the file run even if the path is swapped meanwhile.
    const int fd = open(QFile::encodeName(args.at(1)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || args.at(4).isEmpty() || QXPSFilterLauncher::fileIdentity(fd) != args.at(4)) {
        std::fprintf(stderr, "The plug-in changed since it was checked\n");
        return 5;
    }
    const QString library = QStringLiteral("/proc/self/fd/%1").arg(fd);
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
    const auto result = runner.filterImage(library, args.at(2), name, exif, &error);
    if (!result) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (!QXPSFilterLauncher::writeImageFile(
            work.filePath(QXPSFilterLauncher::ResultFileName), {image->width, image->height, *result}))
        return 4;
    return 0;
}
