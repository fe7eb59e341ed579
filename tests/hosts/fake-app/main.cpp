// Stands in for the application in plug-in mode. Told by the environment:
//   FAKE_APP_LOG     file to write: one argument per line, then "preset <hex>" or "preset none"
//   FAKE_APP_MODE    replace (FAKE_APP_SOURCE's bytes over the image), same (the image's own
//                    bytes written again), reencode (the same pixels in a new file), leave
//   FAKE_APP_SOURCE  the file "replace" copies
//   FAKE_APP_KEEP    where a copy of the image as received goes
//   FAKE_APP_PRESET  bytes written to the -QXPresetPath path, as the application does on apply
//   FAKE_APP_DELAY_MS  a wait before anything happens
//   FAKE_APP_TRACE   file to append to: "start <pid> <ms>", "arg <argument>" per argument,
//                    then "end <pid> <ms>" (ms since the epoch), so launches and lifetimes show
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QThread>

#include <tiffio.h>

#include <vector>

#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The same pixels, profile and resolution in a freshly written file (its bytes differ).
bool reencode(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray copy = name + ".fake";
    TIFF* in = TIFFOpen(name.constData(), "r");
    if (!in)
        return false;
    TIFF* out = TIFFOpen(copy.constData(), "w");
    uint32_t width = 0, height = 0;
    uint16_t bits = 8, samples = 3;
    TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_SOFTWARE, "fake-app");
    uint32_t iccLength = 0;
    void* icc = nullptr;
    if (TIFFGetField(in, TIFFTAG_ICCPROFILE, &iccLength, &icc))
        TIFFSetField(out, TIFFTAG_ICCPROFILE, iccLength, icc);
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(in)));
    bool ok = true;
    for (uint32_t y = 0; ok && y < height; ++y)
        ok = TIFFReadScanline(in, row.data(), y, 0) >= 0 && TIFFWriteScanline(out, row.data(), y, 0) >= 0;
    TIFFClose(in);
    TIFFClose(out);
    return ok && QFile::remove(path) && QFile::rename(QString::fromLocal8Bit(copy), path);
}

void trace(const QByteArray& line)
{
    const QByteArray path = qgetenv("FAKE_APP_TRACE");
    if (path.isEmpty())
        return;
    QFile file(QString::fromLocal8Bit(path));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line + '\n');
}

QByteArray stamp(const char* event)
{
    return QByteArray(event) + ' ' + QByteArray::number(qint64(getpid())) + ' '
        + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
}

} // namespace

int main(int argc, char** argv)
{
    QString image, preset;
    QByteArray log;
    trace(stamp("start"));
    for (int i = 1; i < argc; ++i)
        trace(QByteArray("arg ") + argv[i]);
    for (int i = 1; i < argc; ++i) {
        log += QByteArray(argv[i]) + '\n';
        if (i == 1)
            image = QString::fromLocal8Bit(argv[i]);
        if (QByteArray(argv[i]) == "-QXPresetPath" && i + 1 < argc)
            preset = QString::fromLocal8Bit(argv[i + 1]);
    }
    log += QFile::exists(preset) ? "preset " + readAll(preset).toHex() + '\n' : QByteArray("preset none\n");
    if (const QByteArray path = qgetenv("FAKE_APP_LOG"); !path.isEmpty())
        writeAll(QString::fromLocal8Bit(path), log);
    if (const QByteArray keep = qgetenv("FAKE_APP_KEEP"); !keep.isEmpty())
        writeAll(QString::fromLocal8Bit(keep), readAll(image));
    if (const int delay = qEnvironmentVariableIntValue("FAKE_APP_DELAY_MS"); delay > 0)
        QThread::msleep(ulong(delay));

    const QByteArray mode = qgetenv("FAKE_APP_MODE");
    bool ok = true;
    if (mode == "replace")
        ok = writeAll(image, readAll(qEnvironmentVariable("FAKE_APP_SOURCE")));
    else if (mode == "same")
        ok = writeAll(image, readAll(image));
    else if (mode == "reencode")
        ok = reencode(image);
    if (qEnvironmentVariableIsSet("FAKE_APP_PRESET"))
        ok = writeAll(preset, qgetenv("FAKE_APP_PRESET")) && ok;
    trace(stamp("end"));
    return ok ? 0 : 1;
}
