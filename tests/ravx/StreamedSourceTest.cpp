// A TIFF source read from its file band by band as the render asks for it gives exactly the
// export of the same file decoded whole; its chunk cache keeps to its bound; a file cut short
// after the open fails the export cleanly.
#include <gtest/gtest.h>

#include "EffectFixtures.h"

#include "fixtures/Fixtures.h"
#include "ravx/core/ColorTransform.h"
#include "ravx/effects/EffectFactory.h"
#include "ravx/io/ImageReader.h"
#include "ravx/io/ImageWriter.h"
#include "ravx/io/TiffStream.h"
#include "ravx/processor/ImageProcessor.h"
#include "ravx/render/Sampler.h"

#include <filesystem>

using namespace ravx;
namespace effects = ravxtest::effects;

namespace {

constexpr int W = 61, H = 203;

// Values over the whole range that change from pixel to pixel, so a row from the wrong place shows.
fixtures::Pattern noisy()
{
    return [](int x, int y) {
        const auto v = [&](int c) { return float((x * 37 + y * 101 + c * 59 + (x * y) % 31) % 256) / 255.0f; };
        return PixelRGB<float> { v(0), v(1), v(2) };
    };
}

// A point effect and a neighbourhood one (its halo reaches across band and chunk edges).
std::unique_ptr<ImageProcessor> document(const ImagePtr& image, const CropDescription& crop)
{
    auto p = std::make_unique<ImageProcessor>();
    p->addLayer(std::make_shared<ImageLayer>(image));
    auto adjust = std::make_shared<AdjustmentLayer>();
    adjust->addEffect(effects::make("RAVXExposureEffect", { { "Exposure", 0.4f } }));
    adjust->addEffect(effects::make("RAVXSharpenEffect", { { "Amount", 80 }, { "Radius", 60 } }));
    p->addLayer(adjust);
    p->setCropDescription(crop);
    p->setTileSize(16);
    return p;
}

ImagePtr wholeRead(const std::string& path)
{
    return ImageReader::instance()->readImage(path, {}, ImageReader::ReadFlagsBase, {});
}

// Chunks of about 20 rows, so a small picture has several.
ImagePtr streamed(const std::string& path)
{
    auto stream = openTiffStream(path, nullptr, size_t(W) * sizeof(PixelRGB<float>) * 20);
    return stream ? std::make_shared<Image>(std::make_shared<ImageSource>(std::move(stream), ImageMetadata {})) : nullptr;
}

} // namespace

TEST(StreamedSource, ExportEqualsTheExportOfTheWholeDecodedFile)
{
    struct Layout {
        const char* name;
        int depth, rowsPerStrip, compression;
        bool profile = false;
    };
    const Layout layouts[] = {
        { "8-bit, a row a strip", 8, 1, 1 },
        { "8-bit, strips of 5", 8, 5, 1 },
        { "8-bit, one strip", 8, 0, 1 },
        { "8-bit LZW, strips of 4", 8, 4, 5 },
        { "8-bit deflate, strips of 7", 8, 7, 8 },
        { "8-bit deflate, strips of 64", 8, 64, 8 },
        { "16-bit, strips of 5", 16, 5, 1 },
        { "16-bit deflate, strips of 3", 16, 3, 8 },
        { "8-bit with an Adobe RGB profile", 8, 8, 1, true },
    };
    struct Export {
        const char* name;
        CropDescription crop;
        _Size<int> fit;  // zero: the crop's own size
        _Size<int> size; // resized to
        int bandRows;    // cuts strips and chunks mid-way
    };
    const Export exports[] = {
        { "whole, halved", CropDescriptionNone, {}, { 31, 102 }, 13 },
        { "a crop, same size", { 0.0f, { 5, 17, 43, 150 } }, {}, { 43, 150 }, 9 },
        { "a turned crop, resized", { 0.12f, { 8, 30, 40, 120 } }, {}, { 29, 87 }, 7 },
        { "fitted smaller, one band", CropDescriptionNone, { 50, 170 }, { 50, 166 }, 100000 },
    };
    fixtures::TempFolder folder;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        const std::string path = folder.file("source.tif");
        const std::vector<uint8_t> icc = l.profile ? iccProfileData(ColorProfileAdobeRGB) : std::vector<uint8_t> {};
        ASSERT_TRUE(fixtures::writeTiff(path, W, H, noisy(), l.depth, icc, 0, false, l.rowsPerStrip, l.compression));
        const ImagePtr whole = wholeRead(path);
        ASSERT_TRUE(whole);
        for (const Export& e : exports) {
            SCOPED_TRACE(e.name);
            const ImagePtr image = streamed(path);
            ASSERT_TRUE(image);
            const auto stream = image->source()->streamedPixels();
            ASSERT_TRUE(stream);
            stream->setCacheByteLimit(0); // two chunks: the tiles evict and read chunks again
            ImageProcessorSettings s;
            s.applyCrop = !(e.crop == CropDescriptionNone);
            s.fitSize = e.fit;
            const auto expected = document(whole, e.crop)->exportResized(s, e.size, e.bandRows);
            const auto got = document(image, e.crop)->exportResized(s, e.size, e.bandRows);
            ASSERT_TRUE(expected);
            ASSERT_TRUE(got);
            EXPECT_EQ(*got, *expected);
            // The export read rows from the file, not one whole decode.
            EXPECT_TRUE(image->source()->streamedPixels());
            EXPECT_GT(stream->chunksRead(), 0u);
        }
        // What needs the whole picture still gets it: the same pixels as the whole read.
        const ImagePtr image = streamed(path);
        EXPECT_EQ(*image->source()->imageData(), *whole->source()->imageData());
        EXPECT_FALSE(image->source()->streamedPixels());
    }
}

// The sampler reads a streamed 8-bit file's samples straight into its planes, and converts
// what its interpolating roads reach: every road gives what it gives the whole decoded picture.
TEST(StreamedSource, EverySamplingRoadGivesTheWholeDecodesValues)
{
    struct Case {
        const char* name;
        _Size<int> out;
        CropDescription crop;
        _Rect<int> area;
    };
    const Case cases[] = {
        { "1:1, past the left and top edges", { W, H }, CropDescriptionNone, { -5, -3, 30, 40 } },
        { "1:1, past the right edge", { W, H }, CropDescriptionNone, { 40, 100, 30, 20 } },
        { "enlarged, a band across chunks", { 83, 276 }, CropDescriptionNone, { 7, 20, 60, 90 } },
        { "slightly smaller", { 50, 166 }, CropDescriptionNone, { 0, 0, 50, 166 } },
        { "a turned crop", { 40, 120 }, { 0.12f, { 8, 30, 40, 120 } }, { -2, 10, 44, 70 } },
    };
    fixtures::TempFolder folder;
    const std::string path = folder.file("sampled.tif");
    ASSERT_TRUE(fixtures::writeTiff(path, W, H, noisy(), 8, {}, 0, false, 5, 1));
    render::ImagePyramid whole(wholeRead(path));
    const ImagePtr image = streamed(path);
    ASSERT_TRUE(image);
    render::ImagePyramid pyramid(image);
    render::Placement place;
    place.textureSize = { W, H };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const _Rect<float> roi { 0, 0, float(c.crop == CropDescriptionNone ? W : c.crop.rect.width),
                                 float(c.crop == CropDescriptionNone ? H : c.crop.rect.height) };
        const auto mapping = render::makeMapping(roi, c.out, { W, H }, c.crop);
        render::PlanarImage want(c.area, 4), got(c.area, 4);
        render::sampleImage(whole, place, mapping, want, c.area);
        render::sampleImage(pyramid, place, mapping, got, c.area);
        int differ = 0;
        for (int p = 0; p < 4; ++p)
            for (int y = c.area.y; y < c.area.bottom(); ++y)
                for (int x = c.area.x; x < c.area.right(); ++x)
                    differ += *want.at(p, x, y) != *got.at(p, x, y);
        EXPECT_EQ(differ, 0);
    }
    EXPECT_TRUE(image->source()->streamedPixels());
    EXPECT_GT(image->source()->streamedPixels()->chunksRead(), 0u);
}

// Rows asked for top to bottom, as bands are: each chunk is read once, the cache keeps to its
// bound by giving up what lies above, and rows asked for again are read again, the same.
TEST(StreamedSource, TheChunkCacheKeepsToItsBound)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("bound.tif");
    ASSERT_TRUE(fixtures::writeTiff(path, W, H, noisy(), 16, {}, 0, false, 5, 8));
    const ImagePtr image = streamed(path);
    const auto stream = image->source()->streamedPixels();
    const size_t chunk = size_t(W) * size_t(stream->chunkRows()) * sizeof(PixelRGB<float>);
    const int chunks = (H + stream->chunkRows() - 1) / stream->chunkRows();
    ASSERT_GE(chunks, 5);
    stream->setCacheByteLimit(3 * chunk);
    const auto whole = wholeRead(path)->source()->imageData();
    const auto sameRows = [&](const StreamedPixels::Rows& rows) {
        std::vector<PixelRGB<float>> row(W);
        for (int y = rows.first(); y < rows.last(); ++y) {
            rows.toWorking(y, 0, W, row.data());
            for (int x = 0; x < W; ++x)
                if (!(row[size_t(x)] == whole->row(y)[x]))
                    return false;
        }
        return true;
    };
    StreamedPixels::Rows rows;
    for (int y = 0; y < H; y += 25) {
        ASSERT_TRUE(stream->rows(y - 3, y + 28, rows)); // a band with its halo
        EXPECT_EQ(rows.first(), std::max(0, y - 3));
        EXPECT_EQ(rows.last(), std::min(H, y + 28));
        EXPECT_TRUE(sameRows(rows)) << "rows from " << y;
        EXPECT_LE(stream->cachedBytes(), stream->cacheByteLimit());
    }
    EXPECT_EQ(stream->chunksRead(), size_t(chunks));
    EXPECT_LE(stream->peakCachedBytes(), 3 * chunk);
    ASSERT_TRUE(stream->rows(0, 10, rows));
    EXPECT_EQ(stream->chunksRead(), size_t(chunks) + 1);
    EXPECT_TRUE(sameRows(rows));
}

// The read flag streams what can stream and reads everything else whole, with the same pixels.
TEST(StreamedSource, TheReadFlagStreamsUprightStripTiffsOnly)
{
    struct Case {
        const char* name;
        int orientation;
        bool tiled;
        int compression;
        bool streams;
    };
    const Case cases[] = {
        { "strips, upright", 0, false, 1, true },
        { "turned by its orientation tag", 6, false, 1, false },
        { "tiled", 0, true, 1, false },
        { "JPEG strips", 0, false, 7, false },
    };
    fixtures::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("flag.tif");
        ASSERT_TRUE(fixtures::writeTiff(path, W, H, noisy(), 8, {}, c.orientation, c.tiled, 8, c.compression));
        const ImagePtr image = ImageReader::instance()->readImage(
            path, {}, ImageReader::ReadFlagsBase | ImageReader::ReadFlagStreamFromFile, {});
        ASSERT_TRUE(image);
        EXPECT_EQ(bool(image->source()->streamedPixels()), c.streams);
        EXPECT_EQ(image->getLoadState(), ImageLoadStateFull);
        EXPECT_EQ(image->metadata().number(ImageMetadata::kBitsPerSampleKey), wholeRead(path)->metadata().number(ImageMetadata::kBitsPerSampleKey));
        EXPECT_EQ(*image->source()->imageData(), *wholeRead(path)->source()->imageData());
    }
    // Not a TIFF: read as before.
    const std::string png = folder.file("flag.png");
    ASSERT_TRUE(fixtures::writePng(png, W, H, noisy()));
    const ImagePtr image
        = ImageReader::instance()->readImage(png, {}, ImageReader::ReadFlagsBase | ImageReader::ReadFlagStreamFromFile, {});
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->source()->streamedPixels());
}

// The file cut short after the open: the export fails, writes nothing, and nothing crashes.
TEST(StreamedSource, AFileCutShortAfterTheOpenFailsTheExport)
{
    fixtures::TempFolder folder;
    for (const int compression : { 1, 8 }) {
        SCOPED_TRACE(compression == 1 ? "uncompressed" : "deflate");
        const std::string path = folder.file("cut.tif"), out = folder.file("out.tif");
        ASSERT_TRUE(fixtures::writeTiff(path, W, H, noisy(), 8, {}, 0, false, 8, compression));
        const ImagePtr image = streamed(path);
        ASSERT_TRUE(image);
        ASSERT_TRUE(fixtures::truncateFile(path, 0.6));
        auto processor = document(image, CropDescriptionNone);
        const _Size<int> half { (W + 1) / 2, (H + 1) / 2 };
        std::string error;
        EXPECT_FALSE(ImageWriter::writeTiffBands(
            out, half, ColorProfileWorking,
            [&](const ImageWriter::BandSink& sink) { return processor->exportResizedBands({}, half, sink, 16); }, 8,
            ColorProfileSRGB, true, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_TRUE(image->source()->readFailed());
        // Later renders and the whole picture fail too, rather than show what the file no longer holds.
        EXPECT_FALSE(processor->exportResized({}, half));
        EXPECT_TRUE(image->source()->imageData()->isEmpty());
        EXPECT_FALSE(processor->startProcessing({}));
    }
}
