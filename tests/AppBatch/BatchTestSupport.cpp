/*
 * Points the file manager at a container directory that belongs to one test, and writes small
 * gradient images into that test's folder. A writer returns the full path even when writing fails;
 * the failure is recorded as a non-fatal expectation and the test runs on. A fixture that
 * overrides SetUp or TearDown has to call these versions as well.
 */
#include "BatchTestSupport.h"

#include "Platform/QXFileManager.h"

#include <tiffio.h>

#include <vector>

namespace batchtest {

void BatchTest::SetUp()
{
    qxfile::setContainerDirectory(container.path());
}

void BatchTest::TearDown()
{
    // Runs while the container member still exists; its directory is removed later, when gtest
    // destroys the fixture.
    qxfile::setContainerDirectory({});
}

QString BatchTest::writeJpeg(const QString& name, int width, int height, const fixtures::Exif& exif)
{
    const QString path = file(name);
    EXPECT_TRUE(fixtures::writeJpeg(path.toStdString(), width, height, fixtures::gradient(width, height), exif));
    return path;
}

QString BatchTest::writePng(const QString& name, int width, int height)
{
    const QString path = file(name);
    EXPECT_TRUE(fixtures::writePng(path.toStdString(), width, height, fixtures::gradient(width, height)));
    return path;
}

QString BatchTest::writeTiff(const QString& name, int width, int height, int depth)
{
    const QString path = file(name);
    EXPECT_TRUE(fixtures::writeTiff(path.toStdString(), width, height, fixtures::gradient(width, height), depth));
    return path;
}

QString BatchTest::writeDng(const QString& name, int width, int height)
{
    const QString path = file(name);
    EXPECT_TRUE(fixtures::writeDng(path.toStdString(), width, height, fixtures::gradient(width, height)));
    return path;
}

QString BatchTest::writeCmykTiff(const QString& name, int width, int height)
{
    const QString path = file(name);
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
    EXPECT_NE(tiff, nullptr);
    // EXPECT_NE does not leave the function, so a null handle has to return before libtiff uses
    // it.
    if (!tiff)
        return path;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_SEPARATED));
    TIFFSetField(tiff, TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    // Four interleaved bytes per pixel, so an 80 pixel row takes 320 bytes. The same row serves
    // each scanline.
    std::vector<uint8_t> row(size_t(width) * 4, 40);
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
    TIFFClose(tiff);
    return path;
}

} // namespace batchtest
