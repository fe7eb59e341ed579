/*
 * Tests how the processor turns a picked point or colour into a white balance, how its pixel
 * overlay switches reach the engine, and how a layer mask is copied and pasted. The fixture builds
 * a small grey picture with a warm patch, loads it as the initial layer and records history steps.
 * Engine state is read through jobs on the processing queue, so a test sees it after the work
 * queued before. The clipboard tests build on the same fixture with a 3 by 2 canvas and two masked
 * layers, and also write raw clipboard bytes to see which ones a paste accepts.
 */
#include "LayerTestSupport.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Masks/QXIPMask.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXMaskPasteboard.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "TestSupport.h"
#include "ravx/color/TemperatureTintPicker.h"
#include "ravx/core/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

using layertest::NotificationRecorder;
using layertest::RecordingHistory;

namespace {

constexpr int kWidth = 24, kHeight = 30;
const ravx::PixelRGB<float> kGrey { 0.3f, 0.3f, 0.3f };
const ravx::PixelRGB<float> kWarm { 0.5f, 0.35f, 0.2f };

// Grey, with a warm patch around column 10, row 20 (rows top down).
std::shared_ptr<ravx::RGBImageData> pictureWithPatch()
{
    auto pixels = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { kWidth, kHeight }, kGrey);
    // Both bounds are inclusive, so the patch is 5 by 5 and leaves two warm pixels on every side
    // of column 10, row 20.
    for (int y = 18; y <= 22; ++y)
        for (int x = 8; x <= 12; ++x)
            pixels->at(x, y) = kWarm;
    return pixels;
}

std::shared_ptr<QXIPImageLayer> imageLayer(std::shared_ptr<ravx::RGBImageData> pixels, ravx::ImageMetadata metadata = {})
{
    return std::make_shared<QXIPImageLayer>(
        std::make_shared<ravx::ImageLayer>(ravx::Image::create(std::move(pixels), std::move(metadata))));
}

class PickersTest : public testing::Test {
protected:
    // No image is loaded here: a test calls load() itself, and the picker test for a processor
    // without an image depends on that.
    void SetUp() override
    {
        layertest::useSourceResources();
        processor->setHistoryManager(history);
    }
    void load(std::shared_ptr<QXIPImageLayer> layer = imageLayer(pictureWithPatch()))
    {
        processor->setInitialLayer(layer);
    }
    // The empty job returns once the jobs queued before it are done, and the event loop then
    // handles what they posted. The second round covers queue work that this handling started.
    void drain()
    {
        for (int i = 0; i < 2; ++i) {
            processor->performOnImageProcessingQueue([] {}, true);
            testsupport::spinEventLoop(5);
        }
    }
    // Returns a copy of the layer's engine mask, or null when it has none. The copy is made on the
    // processing queue, so no job can change the raster while it is read.
    std::shared_ptr<ravx::MaskImage> engineMask(const std::shared_ptr<QXIPLayer>& layer)
    {
        drain();
        std::shared_ptr<ravx::MaskImage> copy;
        // Passing true waits for the job, which is what makes capturing the local by reference
        // valid.
        processor->performOnImageProcessingQueue(
            [&] {
                if (const auto raster = layer->cppLayer()->mask())
                    copy = std::make_shared<ravx::MaskImage>(*raster);
            },
            true);
        return copy;
    }

    std::shared_ptr<RecordingHistory> history = std::make_shared<RecordingHistory>();
    std::shared_ptr<QXRavxProcessor> processor = QXRavxProcessor::create();
};

} // namespace

// ---- picked white balance

TEST_F(PickersTest, APickedGreyAsksForNoChangeAndAPickedPointSamplesTheRowCountedFromTheTop)
{
    load();
    float temperature = 0, tint = 1;
    ASSERT_TRUE(processor->getTemperature(temperature, tint, QPointF(3, 5)));
    EXPECT_NEAR(temperature, 6500, 1); // a grey of a bitmap is already neutral
    EXPECT_NEAR(tint, 0, 1e-3);

    // The canvas's origin is at the bottom left: (10, H − 20.2) is column 10, row 20.
    float expectedTemperature = 0, expectedTint = 0;
    // The reference comes straight from the engine's picker, given the same picture, empty
    // metadata and a point counted from the top.
    ASSERT_TRUE(ravx::getTemperatureTintForPickedPoint(pictureWithPatch(), {}, { 10, 20 }, expectedTemperature,
                                                       expectedTint));
    // y is 30 − 20.2 = 9.8 from the bottom, which is 20.2 from the top and so row 20. Without the
    // flip the sample would fall on the grey near row 10.
    ASSERT_TRUE(processor->getTemperature(temperature, tint, QPointF(10, kHeight - 20.2)));
    EXPECT_FLOAT_EQ(temperature, expectedTemperature);
    EXPECT_FLOAT_EQ(tint, expectedTint);
    // If the patch were as neutral as the grey, the two comparisons above would hold for a wrong
    // row as well.
    EXPECT_GT(std::abs(temperature - 6500), 100); // the patch, not the grey around it
}

TEST_F(PickersTest, APickedGreyOfARawGivesItsAsShotBalance)
{
    ravx::ImageMetadata metadata;
    metadata.setEntry(ravx::ImageMetadata::kAsShotTemperatureKey, 5200.0);
    metadata.setEntry(ravx::ImageMetadata::kAsShotTintKey, 9.0);
    load(imageLayer(pictureWithPatch(), metadata));
    float temperature = 0, tint = 0;
    // Column 2 lies outside the patch, so the sampled pixel is neutral and the answer is the
    // balance stored in the metadata.
    ASSERT_TRUE(processor->getTemperature(temperature, tint, QPointF(2, 2)));
    EXPECT_NEAR(temperature, 5200, 1);
    EXPECT_NEAR(tint, 9, 1e-3);
    // A grey colour picked on it asks for the as-shot balance too.
    temperature = tint = 0;
    // Both outputs were reset first, so values left from the picked point cannot satisfy the
    // checks.
    ASSERT_TRUE(processor->getTemperature(temperature, tint, QColor::fromRgbF(0.4f, 0.4f, 0.4f)));
    EXPECT_NEAR(temperature, 5200, 1);
    EXPECT_NEAR(tint, 9, 1e-2);
}

TEST_F(PickersTest, ThePickerAnswersNoWithoutAnImageAndOutsideItLeavingTheOutputs)
{
    // The odd start values make any write to the outputs visible after a refusal.
    float temperature = 1234, tint = 56;
    EXPECT_FALSE(processor->getTemperature(temperature, tint, QPointF(3, 3)));
    EXPECT_FALSE(processor->getTemperature(temperature, tint, QColor(Qt::gray)));
    EXPECT_EQ(temperature, 1234);
    EXPECT_EQ(tint, 56);

    load();
    // 23.6 is below the width of 24 but nearest to column 24, one past the last, so it is refused.
    // Likewise 30.6 from the bottom lies 0.6 above the top row. NaN fails every ordered
    // comparison, so a range check has to be written to refuse it.
    const QPointF outside[] = {
        { kWidth + 1.0, 5 }, { kWidth - 0.4, 5 }, { -1, 5 }, { 5, kHeight + 0.6 }, { 5, -1 }, { qQNaN(), 5 },
    };
    for (const QPointF& point : outside) {
        EXPECT_FALSE(processor->getTemperature(temperature, tint, point)) << point.x() << "," << point.y();
        EXPECT_EQ(temperature, 1234);
        EXPECT_EQ(tint, 56);
    }
    // 0.6 from the bottom is 29.4 from the top, nearest to row 29, the last one.
    EXPECT_TRUE(processor->getTemperature(temperature, tint, QPointF(kWidth - 1, 0.6))); // last column, bottom row
}

// ---- pixel overlays

TEST_F(PickersTest, OverlaySwitchesReachTheEngineAndAnnounceOnlyRealChanges)
{
    load();
    // Created after load(), so what loading posts is not recorded.
    NotificationRecorder recorder({ QXRavxProcessor::kQXImageProcessorMaskVisibilityDidChange,
                                    QXRavxProcessor::kQXImageProcessorShowClippingDidChange });
    const QString before = processor->stateIDWithCropInfo(false);
    processor->setShowMask(true);
    processor->setShowMask(true);
    processor->setShowHotPixels(true);
    processor->setShowHotPixels(true);
    processor->setShowColdPixels(true);
    processor->setOverlayPixelsType(3);
    drain();
    // Repeating a switch with the same value posts nothing: one entry for the mask, one for hot
    // pixels and one for cold pixels. The overlay type adds neither of the two names.
    EXPECT_EQ(recorder.names(), (QStringList { QXRavxProcessor::kQXImageProcessorMaskVisibilityDidChange,
                                               QXRavxProcessor::kQXImageProcessorShowClippingDidChange,
                                               QXRavxProcessor::kQXImageProcessorShowClippingDidChange }));
    EXPECT_NE(processor->stateIDWithCropInfo(false), before);
    bool hot = false, cold = false;
    int type = -1;
    // The engine's fields are read on its own queue, after the setters' work, and copied into
    // locals for the checks.
    processor->performOnImageProcessingQueue(
        [&] {
            hot = processor->cppProcessor()->showHotPixels();
            cold = processor->cppProcessor()->showColdPixels();
            type = processor->cppProcessor()->overlayPixelsType();
        },
        true);
    EXPECT_TRUE(hot);
    EXPECT_TRUE(cold);
    EXPECT_EQ(type, 0); // 3 is no overlay of the engine's
    EXPECT_EQ(processor->overlayPixelsType(), 3u);
    // Going down from 2 makes each value differ from the one the engine held before, so a setter
    // that did nothing would fail on the first pass.
    for (quint64 wanted : { 2u, 1u, 0u }) {
        processor->setOverlayPixelsType(wanted);
        processor->performOnImageProcessingQueue([&] { type = processor->cppProcessor()->overlayPixelsType(); }, true);
        EXPECT_EQ(type, int(wanted));
    }
    EXPECT_EQ(processor->imageWidth(), 0); // nothing rendered yet
}

// ---- mask clipboard

namespace {

class MaskClipboardTest : public PickersTest {
protected:
    // Gives the source six different values and the target a flat 0.75, so a paste, a refusal and
    // a wrong sample order can all be told apart. The history is emptied last, leaving the tests
    // just their own steps.
    void SetUp() override
    {
        PickersTest::SetUp();
        load(imageLayer(std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 3, 2 }, kGrey)));
        processor->addLayer(source);
        processor->addLayer(target);
        std::vector<float> values { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 1.0f };
        ASSERT_TRUE(source->applyMask(std::make_shared<QXIPMask>(QSizeF(3, 2), values), nullptr));
        ASSERT_TRUE(target->applyMask(std::make_shared<QXIPMask>(QSizeF(3, 2), std::vector<float>(6, 0.75f)), nullptr));
        drain();
        history->steps.clear();
    }
    // A layer without a mask yields an empty vector, which cannot equal any of the expected six
    // values.
    std::vector<float> valuesOf(const std::shared_ptr<QXIPLayer>& layer)
    {
        const auto raster = engineMask(layer);
        return raster ? std::vector<float>(raster->data(), raster->data() + raster->pixelCount()) : std::vector<float> {};
    }
    // Builds the clipboard layout: width and height as 32-bit integers, then zeroed 4-byte
    // samples. The sample count is independent of the sides, so mismatched data can be made; 3 by
    // 2 with 6 values gives 8 + 24 = 32 bytes.
    static QByteArray clipboard(std::int32_t w, std::int32_t h, qsizetype values)
    {
        QByteArray data(8 + values * 4, '\0');
        std::memcpy(data.data(), &w, 4);
        std::memcpy(data.data() + 4, &h, 4);
        return data;
    }

    std::shared_ptr<QXIPLayer> source = layertest::namedLayer(QStringLiteral("Source"));
    std::shared_ptr<QXIPLayer> target = layertest::namedLayer(QStringLiteral("Target"));
};

} // namespace

TEST_F(MaskClipboardTest, ACopiedMaskPastesOntoAnotherLayerOfTheSameDocumentOnly)
{
    EXPECT_FALSE(processor->canReadMaskFromPasteboard());
    processor->copyMaskFromLayer(source);
    ASSERT_TRUE(processor->canReadMaskFromPasteboard());
    const auto data = QXMaskPasteboard::dataForType(processor->maskPasteboardName(),
                                                    QXMaskPasteboard::kQXPasteboardTypeImageAlphaData);
    ASSERT_TRUE(data);
    // Two 4-byte sides, then 3 × 2 samples of 4 bytes.
    EXPECT_EQ(data->size(), 8 + 24);
    EXPECT_TRUE(history->steps.isEmpty()); // copying is no step

    // Later strokes on the source do not change what was copied.
    ASSERT_TRUE(source->applyMask(std::make_shared<QXIPMask>(QSizeF(3, 2), std::vector<float>(6, 0.0f)), nullptr));
    drain();
    history->steps.clear();

    ASSERT_TRUE(processor->pasteMaskToLayer(target));
    // The source is all zero by now, so these values can come only from the copy taken earlier.
    EXPECT_EQ(valuesOf(target), (std::vector<float> { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 1.0f }));
    EXPECT_EQ(history->steps, QStringList { QStringLiteral("Target: Mask Pasted") });
    EXPECT_TRUE(target->hasMask());
    EXPECT_TRUE(target->mask()->brushStack().isEmpty());

    // Another document has a clipboard of its own.
    auto other = QXRavxProcessor::create();
    other->setHistoryManager(std::make_shared<RecordingHistory>());
    // The first processor's mask is still on its own pasteboard at this point, so a shared one
    // would answer yes.
    EXPECT_FALSE(other->canReadMaskFromPasteboard());
    EXPECT_FALSE(other->pasteMask());
}

TEST_F(MaskClipboardTest, ShortLongOrMismatchedClipboardDataIsRefusedWithTheMaskUnchanged)
{
    const QString maskName = target->mask()->historyMaskName();
    const std::vector<float> before = valuesOf(target);
    ASSERT_EQ(before, std::vector<float>(6, 0.75f));
    struct Case {
        const char* what;
        QByteArray data;
    };
    // Some cases get past a simple length check. 2 by 3 has the right six samples but the wrong
    // sides, −3 × −2 is also 6, and 65536 × 65536 is 2^32, which wraps to 0 in 32 bits and would
    // match an empty body.
    const Case cases[] = {
        { "empty", QByteArray() },
        { "shorter than the header", clipboard(3, 2, 0).left(7) },
        { "header only", clipboard(3, 2, 0) },
        { "one value short", clipboard(3, 2, 5) },
        { "one value too many", clipboard(3, 2, 7) },
        { "a partial value", clipboard(3, 2, 6).left(8 + 23) },
        { "another size than the canvas", clipboard(2, 3, 6) },
        { "zero width", clipboard(0, 2, 0) },
        { "negative sides", clipboard(-3, -2, 6) },
        { "sides whose product overflows 32 bits", clipboard(65536, 65536, 0) },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QXMaskPasteboard::setData(processor->maskPasteboardName(), c.data,
                                              QXMaskPasteboard::kQXPasteboardTypeImageAlphaData));
        // A refusal must leave no trace: no history step, the same samples and the same history
        // mask name.
        EXPECT_FALSE(processor->pasteMaskToLayer(target)) << c.what;
        EXPECT_TRUE(history->steps.isEmpty()) << c.what;
        EXPECT_EQ(valuesOf(target), before) << c.what;
        EXPECT_EQ(target->mask()->historyMaskName(), maskName) << c.what;
    }
    // Nothing on the clipboard at all.
    QXMaskPasteboard::clearContents(processor->maskPasteboardName());
    EXPECT_FALSE(processor->canReadMaskFromPasteboard());
    EXPECT_FALSE(processor->pasteMaskToLayer(target));
    EXPECT_EQ(valuesOf(target), before);
}

TEST_F(MaskClipboardTest, PastedSamplesAreClampedAndNotANumberReadsAsNoneInOneStep)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    QByteArray data = clipboard(3, 2, 6);
    // Expected in order: −1 becomes 0, 2 becomes 1, NaN becomes 0, the infinities go to the nearer
    // end and 0.25 stays. NaN needs care because it compares false with both limits.
    const float samples[6] = { -1.0f, 2.0f, nan, -inf, inf, 0.25f };
    std::memcpy(data.data() + 8, samples, sizeof(samples));
    ASSERT_TRUE(QXMaskPasteboard::setData(processor->maskPasteboardName(), data,
                                          QXMaskPasteboard::kQXPasteboardTypeImageAlphaData));
    ASSERT_TRUE(processor->pasteMaskToLayer(target));
    EXPECT_EQ(valuesOf(target), (std::vector<float> { 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.25f }));
    EXPECT_EQ(history->steps, QStringList { QStringLiteral("Target: Mask Pasted") });
}

TEST_F(MaskClipboardTest, CopyAndPasteDefaultToTheActiveLayerAndALayerWithoutMaskCopiesNothing)
{
    const auto bare = layertest::namedLayer(QStringLiteral("Bare"));
    processor->addLayer(bare);
    processor->copyMaskFromLayer(bare);
    EXPECT_FALSE(processor->canReadMaskFromPasteboard());

    processor->setActiveLayer(source);
    processor->copyMask();
    ASSERT_TRUE(processor->canReadMaskFromPasteboard());
    // The active layer changes between copy and paste, so each default is checked on its own. This
    // layer has no mask yet, so the paste has to create one.
    processor->setActiveLayer(bare);
    history->steps.clear();
    ASSERT_TRUE(processor->pasteMask());
    EXPECT_EQ(valuesOf(bare), (std::vector<float> { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 1.0f }));
    EXPECT_EQ(history->steps, QStringList { QStringLiteral("Bare: Mask Pasted") });
}
