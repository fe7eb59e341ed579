// TiffPacker: finishes an exported file.
//   TiffPacker -cm <source> <output>   copies the source's metadata into the output
//   TiffPacker -z <path>               rewrites an RGB TIFF with Deflate compression
// Exits non-zero on any failure; the output is replaced only when the new one is whole.

#include "Platform/QXFileManager.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>

#include <cstdio>
#include <vector>

namespace {

// Takes the whole output file into memory, merges in the source's metadata and writes the result
// back. Returns 2 when the output cannot be read and 3 when it cannot be written.
int copyMetadata(const QString& source, const QString& output)
{
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray original = file.readAll();
    file.close();
    const QByteArray packed = QXImageDestination::withSourceMetadata(original, source);
    return qxfile::atomicWrite(output, packed) ? 0 : 3;
}

// Copies the image row by row into a compressed temporary file, then writes that over the
// original. Returns 2 when the input cannot be opened, 4 for a layout it does not handle, 5 when a
// row fails, and 3 when the temporary or final file fails.
int deflate(const QString& path)
{
    TIFF* in = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!in)
        return 2;
    // TIFFGetField leaves its variable alone when a tag is absent, so the zeros let the check
    // below catch a missing width or height.
    uint32_t width = 0, height = 0;
    uint16_t samples = 0, bits = 0, photometric = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // An absent tag yields the TIFF default of 1 bit, which is refused below.
    TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(in, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric);
    // The copy loop makes one pass over the rows, which suits interleaved samples; separate planes
    // would need a pass for each.
    if (width == 0 || height == 0 || planar != PLANARCONFIG_CONTIG || (bits != 8 && bits != 16)) {
        TIFFClose(in);
        return 4;
    }
    QTemporaryDir dir;
    const QString temporary = dir.filePath(QStringLiteral("packed.tiff"));
    TIFF* out = TIFFOpen(QFile::encodeName(temporary).constData(), "w");
    if (!out) {
        TIFFClose(in);
        return 3;
    }
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // Stores each sample as its difference from the same channel one pixel to the left: 100, 102,
    // 103 becomes 100, 2, 1, which Deflate packs better. Readers undo it, so no pixel value
    // changes.
    TIFFSetField(out, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // The default is worked out from the row size, so the width, sample and depth tags must be set
    // first.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(out, 0));
    float xResolution = 0, yResolution = 0;
    uint16_t unit = 0;
    if (TIFFGetField(in, TIFFTAG_XRESOLUTION, &xResolution) && TIFFGetField(in, TIFFTAG_YRESOLUTION, &yResolution)) {
        TIFFSetField(out, TIFFTAG_XRESOLUTION, xResolution);
        TIFFSetField(out, TIFFTAG_YRESOLUTION, yResolution);
        if (TIFFGetField(in, TIFFTAG_RESOLUTIONUNIT, &unit))
            TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, unit);
    }
    uint32_t iccLength = 0;
    void* icc = nullptr;
    // The profile's memory belongs to `in`, so it is copied across before `in` is closed and is
    // not freed here.
    if (TIFFGetField(in, TIFFTAG_ICCPROFILE, &iccLength, &icc))
        TIFFSetField(out, TIFFTAG_ICCPROFILE, iccLength, icc);
    // One row fits both files, as their width, samples and depth agree: 6000 RGB pixels at 16 bits
    // take 6000 * 3 * 2 = 36000 bytes.
    std::vector<unsigned char> row(size_t(TIFFScanlineSize(in)));
    bool ok = true;
    for (uint32_t y = 0; ok && y < height; ++y)
        ok = TIFFReadScanline(in, row.data(), y, 0) >= 0 && TIFFWriteScanline(out, row.data(), y, 0) >= 0;
    TIFFClose(in);
    // Closing writes out the remaining data and the directory, so it must come before the file is
    // read back.
    TIFFClose(out);
    if (!ok)
        return 5;
    QFile packed(temporary);
    if (!packed.open(QIODevice::ReadOnly))
        return 3;
    return qxfile::atomicWrite(path, packed.readAll()) ? 0 : 3;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 3 && arguments[0] == QStringLiteral("-cm"))
        return copyMetadata(arguments[1], arguments[2]);
    if (arguments.size() == 2 && arguments[0] == QStringLiteral("-z"))
        return deflate(arguments[1]);
    std::fprintf(stderr, "usage: TiffPacker -cm <source> <output> | -z <path>\n");
    // Code 1 stands for a wrong command line; the two jobs use 2 to 5.
    return 1;
}
