// filter-host <bundle> <output> [--width N] [--height N] [--depth 8|16|32] [--planes 3|4]
//             [--tile N] [--title T] [--dialogs-off]
// Runs the filter bundle over a gradient, like a host with no Qt of its own, then
// writes the host image (planes one after the other) to <output> and prints the
// filter's answer as "result <code>".
#include "QXStandInFilterHost.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: filter-host <bundle> <output> [options]\n");
        return 2;
    }
    QXStandInFilterHost::Options options;
    for (int i = 3; i < argc; ++i) {
        const char* option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (!std::strcmp(option, "--width"))
            options.width = std::atoi(value), ++i;
        else if (!std::strcmp(option, "--height"))
            options.height = std::atoi(value), ++i;
        else if (!std::strcmp(option, "--depth"))
            options.depth = std::atoi(value), ++i;
        else if (!std::strcmp(option, "--planes"))
            options.planes = std::atoi(value), ++i;
        else if (!std::strcmp(option, "--tile"))
            options.tileWidth = options.tileHeight = std::atoi(value), ++i;
        else if (!std::strcmp(option, "--title"))
            options.title = QByteArray(value), ++i;
        else if (!std::strcmp(option, "--dialogs-off"))
            options.playInfo = plugInDialogDontDisplay;
    }
    if (options.depth == 16)
        options.imageMode = plugInModeRGB48;
    QXStandInFilterHost host(options);
    const uint32_t top = options.depth == 16 ? 32768 : 255;
    for (int p = 0; p < options.planes; ++p)
        for (int y = 0; y < options.height; ++y)
            for (int x = 0; x < options.width; ++x)
                host.setSample(p, x, y, uint32_t(uint64_t(top) * (x + y + p) / (options.width + options.height + 2)));
    const auto run = host.run(QString::fromLocal8Bit(argv[1]));
    if (!run.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", run.error.toLocal8Bit().constData());
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(host.planesBytes()) < 0)
        return 1;
    std::printf("result %d\n", run.result);
    return 0;
}
