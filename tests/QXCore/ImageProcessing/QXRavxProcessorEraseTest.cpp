/*
 * Follows erase and denoise from the request to the new layer in the list, on a picture of 8 by 8
 * pixels. An erase test writes mask values straight into the edited layer's engine layer and calls
 * the fixture's erase(), which returns after one of the two callbacks has come and the processing
 * counter is back at zero. Painting needs an edited layer, so makeNewEraseLayer() or
 * clearEraseLayer() comes before it. The denoise fixture keeps this set-up and passes applyDenoise
 * a second processor with a plain grey picture. Results are judged by the layer list, the active
 * and edited layer, the notifications and the pixels.
 */
#include "Frameworks/QXServices/QXSLocalization.h"
#include "LayerTestSupport.h"
#include "Platform/QXDispatch.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Masks/QXIPMask.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "TestSupport.h"
#include "ravx/core/Image.h"

#include <gtest/gtest.h>

using layertest::namedLayer;
using layertest::NotificationRecorder;

namespace {

constexpr int kSide = 8;
const ravx::PixelRGB<float> kBackground { 0.4f, 0.5f, 0.6f };
// Differs from the background by 0.5 in red and 0.4 in green, far beyond the 0.02 the erase test
// allows, so a remnant of the object would be noticed.
const ravx::PixelRGB<float> kObject { 0.9f, 0.1f, 0.1f };

// A flat background with a red object in columns 2…3, rows 2…3 (top down).
std::shared_ptr<ravx::RGBImageData> pictureWithObject()
{
    auto pixels = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { kSide, kSide }, kBackground);
    for (int y = 2; y <= 3; ++y)
        for (int x = 2; x <= 3; ++x)
            pixels->at(x, y) = kObject;
    return pixels;
}

std::shared_ptr<QXIPImageLayer> imageLayer(std::shared_ptr<ravx::RGBImageData> pixels)
{
    return std::make_shared<QXIPImageLayer>(std::make_shared<ravx::ImageLayer>(ravx::Image::create(std::move(pixels))));
}

// Counts the progress reports the processor gets.
class ProgressProcessor : public QXRavxProcessor {
public:
    // Keeps the fractions in the order they arrive. The erase test asks only that some came, not
    // how many or which.
    void updateProgress(float fraction) override
    {
        EXPECT_TRUE(qxdispatch::isMainThread());
        progress.push_back(fraction);
    }
    std::vector<float> progress;

private:
    // Opens the private constructor to QXRavxProcessor, whose create<ProgressProcessor>() makes
    // the fixture's processor.
    friend class QXRavxProcessor;
    ProgressProcessor() = default;
};

// Filled by one of two callbacks: layer belongs to a completion, title and message to an error.
// The two counters tell which of them ran.
struct EraseOutcome {
    std::shared_ptr<QXIPLayer> layer;
    QString title, message;
    int completions = 0, errors = 0;
};

class EraseTest : public testing::Test {
protected:
    void SetUp() override
    {
        layertest::useSourceResources();
        // In this class the initial layer is not part of layers(), so a test starts with an empty
        // list and the first layer added gets index 0.
        processor->setInitialLayer(imageLayer(pictureWithObject()));
    }
    // Paints the engine mask of the erase layer: `painted` pixels in reading order (top down).
    void paint(int painted)
    {
        // With eight pixels to a row, paint(4) covers columns 0 to 3 of the top row and paint(32)
        // the upper four rows. More than 64 would write past the end.
        std::vector<float> values(size_t(kSide * kSide), 0.0f);
        for (int i = 0; i < painted; ++i)
            values[size_t(i)] = 1.0f;
        paintValues(std::move(values));
    }
    // Needs exactly 64 values, since the mask is built from a bare pointer and a size of 8 by 8.
    // An ASSERT that fails in here ends this helper but not the test that called it.
    void paintValues(std::vector<float> values)
    {
        const auto erase = processor->editedLayer();
        ASSERT_TRUE(erase);
        // The call waits for the block, which keeps the captured locals alive while it runs and
        // makes sure that an erase started afterwards finds the new mask.
        processor->performOnImageProcessingQueue(
            [&] {
                erase->cppLayer()->setMask(std::make_shared<ravx::MaskImage>(values.data(), ravx::_Size<int> { kSide, kSide }));
            },
            true);
    }
    // The callbacks write into a local, so this must not return before an answer has come.
    EraseOutcome erase()
    {
        EraseOutcome outcome;
        processor->applyErase(
            [&](std::shared_ptr<QXIPLayer> layer) {
                EXPECT_TRUE(qxdispatch::isMainThread());
                outcome.layer = std::move(layer);
                ++outcome.completions;
            },
            [&](const QString& title, const QString& message) {
                EXPECT_TRUE(qxdispatch::isMainThread());
                outcome.title = title;
                outcome.message = message;
                ++outcome.errors;
            });
        EXPECT_TRUE(testsupport::waitUntil([&] { return outcome.completions + outcome.errors > 0; }, 20000));
        EXPECT_TRUE(testsupport::waitUntil([&] { return processor->processingCounter() == 0; }));
        // One more turn of the loop while outcome still exists: a second callback would be counted
        // here and make the sum 2.
        testsupport::spinEventLoop(10);
        EXPECT_EQ(outcome.completions + outcome.errors, 1);
        return outcome;
    }
    std::shared_ptr<const ravx::RGBImageData> pixelsOf(const std::shared_ptr<QXIPLayer>& layer)
    {
        return layertest::sourcePixels(*processor, *layer);
    }
    // Names and messages are compared with the translation of their key, so the tests do not
    // depend on the language in use.
    static QString localized(const QString& key) { return QXSLocalization::localizedStringForKey(key); }

    std::shared_ptr<ProgressProcessor> processor = QXRavxProcessor::create<ProgressProcessor>();
};

} // namespace

TEST_F(EraseTest, TheNewEraseLayerIsOnTopWithAnEmptyMaskReadyToPaint)
{
    // With a layer already in the list, being on top differs from being the first.
    processor->addLayer(namedLayer(QStringLiteral("below")));
    processor->makeNewEraseLayer();
    const auto erase = processor->layers().last();
    EXPECT_EQ(erase->name(), localized(QXRavxProcessor::kEraseLayerNameKey));
    EXPECT_EQ(processor->editedLayer(), erase);
    EXPECT_EQ(processor->activeIPLayer(), erase);
    EXPECT_TRUE(processor->showMask());
    EXPECT_TRUE(erase->mask()->brushController());
    EXPECT_TRUE(erase->isMaskEmpty());
}

TEST_F(EraseTest, UpToHalfThePicturePaintedIsErasedAndMoreIsRefused)
{
    // 64 pixels: W×H / unpainted must not exceed 2.
    struct Case {
        int painted;
        bool accepted;
    };
    // The quotient is 64 / 32 = 2 for 32 painted pixels, which is still allowed, and 64 / 31,
    // about 2.06, for 33. With all 64 painted nothing is left to divide by, and that has to be
    // refused as well.
    for (const auto& [painted, accepted] : { Case { 0, true }, Case { 1, true }, Case { 32, true }, Case { 33, false },
                                             Case { 63, false }, Case { 64, false } }) {
        SCOPED_TRACE(painted);
        processor->makeNewEraseLayer();
        paint(painted);
        // Taken anew in each round, because the erase layers and results of the earlier rounds are
        // still in the list.
        const auto before = processor->layers();
        const auto outcome = erase();
        EXPECT_EQ(outcome.completions, accepted ? 1 : 0);
        EXPECT_EQ(outcome.errors, accepted ? 0 : 1);
        if (accepted) {
            EXPECT_EQ(processor->layers().size(), before.size() + 1);
        } else {
            EXPECT_EQ(processor->layers(), before);
            EXPECT_EQ(outcome.title, localized(QXRavxProcessor::kEraseCantBeDoneTitleKey));
            EXPECT_EQ(outcome.message, localized(QXRavxProcessor::kEraseAreaTooLargeMessageKey));
            EXPECT_EQ(processor->editedLayer(), before.last()) << "the painting stays to be corrected";
        }
    }
}

TEST_F(EraseTest, TheErasedPictureGoesDirectlyBelowTheEraseLayerAndIsAnnouncedOnce)
{
    processor->addLayer(namedLayer(QStringLiteral("below")));
    processor->makeNewEraseLayer();
    const auto eraseLayer = processor->editedLayer();
    // The object, and a pixel of margin round it.
    std::vector<float> values(size_t(kSide * kSide), 0.0f);
    // Columns and rows 1 to 4 make 16 painted pixels, and 64 / 48 is about 1.33, well within the
    // limit.
    for (int y = 1; y <= 4; ++y)
        for (int x = 1; x <= 4; ++x)
            values[size_t(y * kSide + x)] = 1.0f;
    paintValues(values);
    // Lets the notifications of the two layers added above go out first, so that the recorder sees
    // those of the erase alone.
    processor->forcePostStateNotifications();
    testsupport::spinEventLoop(10);
    NotificationRecorder recorder({ QXRavxProcessor::kQXImageProcessorLayersListDidChange });

    const auto outcome = erase();
    ASSERT_EQ(outcome.completions, 1);
    const auto layer = outcome.layer;
    ASSERT_TRUE(std::dynamic_pointer_cast<QXIPImageLayer>(layer));
    EXPECT_EQ(layer->name(), localized(QXRavxProcessor::kErasedImageLayerNameKey));
    // The list is now "below", the erased picture, the erase layer: the result slips in under the
    // layer that was painted on, which moves from 1 to 2.
    EXPECT_EQ(processor->indexOfLayer(layer), 1);
    EXPECT_EQ(processor->indexOfLayer(eraseLayer), 2);
    EXPECT_EQ(processor->activeIPLayer(), layer);
    EXPECT_EQ(processor->editedLayer(), layer);
    ASSERT_EQ(recorder.entries.size(), 1);
    EXPECT_EQ(layertest::indexes(recorder.entries[0].userInfo.value(QXRavxProcessor::kQXImageProcessorAddedLayersIndexes)),
              QList<qint64> { 1 });
    EXPECT_FALSE(processor->progress.empty());

    // The object is gone: the fill comes from the flat background round it.
    const auto pixels = pixelsOf(layer);
    ASSERT_TRUE(pixels);
    ASSERT_EQ(pixels->size(), (ravx::_Size<int> { kSide, kSide }));
    // The whole picture is compared, so the fill must match the background and the pixels outside
    // the painted area must have kept it.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            EXPECT_NEAR(pixels->at(x, y).r, kBackground.r, 0.02) << x << "," << y;
            EXPECT_NEAR(pixels->at(x, y).g, kBackground.g, 0.02) << x << "," << y;
        }

    // Clearing works on the top layer, whatever is active.
    processor->clearEraseLayer();
    EXPECT_EQ(processor->activeIPLayer(), eraseLayer);
    EXPECT_EQ(processor->editedLayer(), eraseLayer);
    EXPECT_TRUE(eraseLayer->isMaskEmpty());
}

TEST_F(EraseTest, WithNotificationsOffTheEraseAnnouncesNothing)
{
    processor->makeNewEraseLayer();
    paint(4);
    processor->setNotify(false);
    NotificationRecorder recorder({ QXRavxProcessor::kQXImageProcessorLayersListDidChange,
                                    QXRavxProcessor::kQXImageProcessorStateDidChange });
    const auto outcome = erase();
    EXPECT_EQ(outcome.completions, 1);
    // Long enough for a notification that is posted with a delay to show up in the recorder.
    testsupport::spinEventLoop(60);
    EXPECT_TRUE(recorder.entries.isEmpty());
    // If an erase switches notifications for its own work, it has to put back the value it found,
    // not simply true.
    EXPECT_FALSE(processor->notify());
}

TEST_F(EraseTest, ACroppedEraseWorksOnTheCropAndAFillWithNothingToFillFromIsNoResult)
{
    processor->makeNewEraseLayer();
    // The crop (origin bottom left) is the engine's rows 2…5, columns 2…5.
    QXTCropDescription crop;
    // Of the eight rows, 2 lie below the crop and 8 - 2 - 4 = 2 above it, so the rectangle is the
    // same counted from either edge.
    crop.setCropRect(QRectF(2, 2, 4, 4));
    processor->setCropDescription(crop);
    paint(4); // the top row, outside the crop
    const auto erased = erase();
    ASSERT_EQ(erased.completions, 1);
    EXPECT_EQ(erased.layer->textureScaleMode(), 1u);
    const auto pixels = pixelsOf(erased.layer);
    ASSERT_TRUE(pixels);
    // The new layer has the size of the crop, not that of the 8 by 8 canvas.
    EXPECT_EQ(pixels->size(), (ravx::_Size<int> { 4, 4 }));

    // Painting the whole crop passes the check on the canvas mask but leaves the fill nothing.
    processor->clearEraseLayer();
    // On the canvas 16 of 64 pixels are painted and 64 / 48 passes. Inside the crop it is 16 of
    // 16, with no pixel left to fill from, so the refusal has to come from the fill itself.
    std::vector<float> values(size_t(kSide * kSide), 0.0f);
    for (int y = 2; y <= 5; ++y)
        for (int x = 2; x <= 5; ++x)
            values[size_t(y * kSide + x)] = 1.0f;
    paintValues(values);
    const auto before = processor->layers();
    const auto refused = erase();
    EXPECT_EQ(refused.errors, 1);
    EXPECT_EQ(processor->layers(), before);
}

TEST_F(EraseTest, AnEraseWithoutAPaintedLayerIsRefused)
{
    // No erase layer was made, so there is no mask to work from. The error callback must still
    // come, or erase() would wait in vain.
    const auto outcome = erase();
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_TRUE(processor->layers().isEmpty());
}

// ---- denoise

class DenoiseTest : public EraseTest {
protected:
    // done is kept apart from the layer because the completion may deliver null. That ends the
    // wait as well, and the callers assert the layer.
    std::shared_ptr<QXIPLayer> denoise(const std::shared_ptr<QXRavxProcessor>& source)
    {
        std::shared_ptr<QXIPLayer> result;
        bool done = false;
        processor->applyDenoise(source, [&](std::shared_ptr<QXIPLayer> layer) {
            EXPECT_TRUE(qxdispatch::isMainThread());
            result = std::move(layer);
            done = true;
        });
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }));
        return result;
    }
    // The grey of 0.25 occurs nowhere in the fixture's own picture, so the pixels of the result
    // tell which processor was rendered.
    std::shared_ptr<QXRavxProcessor> source()
    {
        auto denoised = QXRavxProcessor::create();
        denoised->setInitialLayer(imageLayer(std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { kSide, kSide },
                                                                                  ravx::PixelRGB<float> { 0.25f, 0.25f, 0.25f })));
        return denoised;
    }
};

TEST_F(DenoiseTest, TheDenoiseLayerGoesJustAboveTheActiveLayerAndBecomesActive)
{
    for (const char* name : { "A", "B", "C" })
        processor->addLayer(namedLayer(QString::fromLatin1(name)));
    processor->setActiveLayer(processor->layers()[1]);
    processor->forcePostStateNotifications();
    testsupport::spinEventLoop(10);
    NotificationRecorder recorder({ QXRavxProcessor::kQXImageProcessorLayersListDidChange,
                                    QXRavxProcessor::kQXImageProcessorActiveLayerDidChange });
    const auto layer = denoise(source());
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->name(), localized(QXRavxProcessor::kDenoiseLayerNameKey));
    // B at index 1 was active, so the new layer takes index 2 and C moves up to 3.
    EXPECT_EQ(processor->indexOfLayer(layer), 2);
    EXPECT_EQ(processor->activeIPLayer(), layer);
    EXPECT_EQ(processor->editedLayer(), layer);
    testsupport::spinEventLoop(10);
    // The list change is announced first, so whoever hears that the active layer changed has
    // already been told of the new layer.
    ASSERT_EQ(recorder.names(), (QStringList { QXRavxProcessor::kQXImageProcessorLayersListDidChange,
                                               QXRavxProcessor::kQXImageProcessorActiveLayerDidChange }));
    EXPECT_EQ(layertest::indexes(recorder.entries[0].userInfo.value(QXRavxProcessor::kQXImageProcessorAddedLayersIndexes)),
              QList<qint64> { 2 });
    const auto pixels = pixelsOf(layer);
    ASSERT_TRUE(pixels);
    EXPECT_NEAR(pixels->at(3, 3).r, 0.25f, 1e-3);
}

TEST_F(DenoiseTest, WithoutAnActiveLayerTheDenoiseLayerGoesOnTop)
{
    processor->addLayer(namedLayer(QStringLiteral("A")));
    processor->addLayer(namedLayer(QStringLiteral("B")));
    // Adding layers makes none of them active. Without this the test would repeat the one before.
    ASSERT_FALSE(processor->activeIPLayer());
    const auto layer = denoise(source());
    ASSERT_TRUE(layer);
    EXPECT_EQ(processor->indexOfLayer(layer), 2);
    EXPECT_EQ(processor->activeIPLayer(), layer);
}

TEST_F(DenoiseTest, ACroppedSourceIsRenderedAtItsCropSize)
{
    const auto cropped = source();
    QXTCropDescription crop;
    crop.setCropRect(QRectF(1, 1, 5, 3));
    cropped->setCropDescription(crop);
    const auto layer = denoise(cropped);
    ASSERT_TRUE(layer);
    const auto pixels = pixelsOf(layer);
    ASSERT_TRUE(pixels);
    // The crop belongs to the source processor. Its size decides, although the document that
    // receives the layer is 8 by 8.
    EXPECT_EQ(pixels->size(), (ravx::_Size<int> { 5, 3 }));
}
