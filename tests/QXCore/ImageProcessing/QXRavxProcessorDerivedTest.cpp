/*
 * Exercises what a processor derives from itself: a rasterized processor, a luminosity mask, free
 * and synchronised copies, a preview and background pair, and a clone processor. The fixture puts
 * a 16 by 12 picture into a QXZivezor18Processor; a test makes a request and runs the main loop
 * until the callback has stored its answer in a Result. Engine flags and layers are read in blocks
 * given to performOnImageProcessingQueue with true, which have finished when the call returns, so
 * they can fill locals by reference. Where no answer may come, the loop is spun for a while and
 * the call count must stay at zero.
 */
#include "LayerTestSupport.h"
#include "Platform/QXDispatch.h"
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessor.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Masks/QXIPMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXZivezor18Processor.h"
#include "TestSupport.h"
#include "ravx/core/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using layertest::namedLayer;

namespace {

// The sides differ, so a result with width and height swapped fails the size checks.
constexpr int kWidth = 16, kHeight = 12;

// Builds the engine image and engine layer first and wraps them in the layer type a processor
// takes. The pointer comes by value, so a caller can hand over its reference or keep one, as the
// luminosity test does.
std::shared_ptr<QXIPImageLayer> imageLayer(std::shared_ptr<ravx::RGBImageData> pixels)
{
    return std::make_shared<QXIPImageLayer>(std::make_shared<ravx::ImageLayer>(ravx::Image::create(std::move(pixels))));
}

// Left half clipped white, right half a dark grey: the hot-pixel overlay would turn the left half red.
std::shared_ptr<ravx::RGBImageData> halfWhitePicture()
{
    // Everything starts grey and columns 0 to 7 are then overwritten, so column 8 is the first to
    // keep 0.2.
    auto pixels = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { kWidth, kHeight }, ravx::PixelRGB<float> { 0.2f, 0.2f, 0.2f });
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth / 2; ++x)
            pixels->at(x, y) = { 1.0f, 1.0f, 1.0f };
    return pixels;
}

// Collects one asynchronous answer. The callback captures this, so a Result must stay where it is
// until its answer has come or can no longer come. Calls are counted, not flagged, so that a test
// can also prove that no answer came, or just one.
template <typename T> class Result {
public:
    std::function<void(T)> callback()
    {
        return [this](T value) {
            EXPECT_TRUE(qxdispatch::isMainThread());
            this->value = std::move(value);
            ++calls;
        };
    }
    // When this gives false, value is still default constructed, so callers assert it before they
    // look at the answer.
    bool wait() { return testsupport::waitUntil([this] { return calls > 0; }); }
    T value {};
    int calls = 0;
};

class DerivedProcessorsTest : public testing::Test {
protected:
    void SetUp() override
    {
        layertest::useSourceResources();
        // Created as the derived class, so that the tests can tell whether a result keeps the
        // class of its source or is a plain QXRavxProcessor.
        processor = QXRavxProcessor::create<QXZivezor18Processor>();
        processor->setInitialLayer(imageLayer(halfWhitePicture()));
    }
    void addLayers(int count)
    {
        for (int i = 0; i < count; ++i)
            processor->addLayer(namedLayer(QStringLiteral("L%1").arg(i)));
    }
    // Takes the processor as an argument because the picture wanted is that of a result, not of
    // the fixture. The processor must have an initial layer. The answer is null when the engine
    // layer behind it is not an image layer, so callers assert it before reading pixels.
    static std::shared_ptr<const ravx::RGBImageData> pixelsOfInitialLayer(QXRavxProcessor& p)
    {
        std::shared_ptr<const ravx::RGBImageData> pixels;
        p.performOnImageProcessingQueue(
            [&] {
                if (const auto layer = std::dynamic_pointer_cast<ravx::ImageLayer>(p.initialLayer()->cppLayer()))
                    pixels = layer->sourcePixels();
            },
            true);
        return pixels;
    }

    std::shared_ptr<QXRavxProcessor> processor;
};

} // namespace

TEST_F(DerivedProcessorsTest, TheRasterizedProcessorHoldsThePictureWithoutOverlaysAndKeepsThemOn)
{
    // Both overlays are on before the request, so a render that included them would show in the
    // pixels compared below.
    processor->setShowHotPixels(true);
    processor->setShowColdPixels(true);
    Result<std::shared_ptr<QXRavxProcessor>> result;
    processor->obtainProcessorWithRasterizedImage(result.callback());
    ASSERT_TRUE(result.wait());
    const auto rasterized = result.value;
    ASSERT_TRUE(rasterized);
    EXPECT_TRUE(std::dynamic_pointer_cast<QXZivezor18Processor>(rasterized)) << "the same class as the source";
    EXPECT_TRUE(rasterized->layers().size() == 1 && rasterized->layers().first() == rasterized->initialLayer())
        << "only its initial layer";
    EXPECT_FALSE(rasterized->historyManager());
    EXPECT_EQ(rasterized->canvasSize(), QSizeF(kWidth, kHeight));

    const auto pixels = pixelsOfInitialLayer(*rasterized);
    ASSERT_TRUE(pixels);
    // Column 7 is the last white one and column 8 the first grey one, so a picture shifted by a
    // single column either way fails too.
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 7, 11 }, { 8, 0 }, { 15, 11 } }) {
        const auto p = pixels->at(x, y);
        const float expected = x < kWidth / 2 ? 1.0f : 0.2f;
        EXPECT_NEAR(p.r, expected, 1e-3) << x << "," << y;
        EXPECT_NEAR(p.g, expected, 1e-3) << x << "," << y;
        EXPECT_NEAR(p.b, expected, 1e-3) << x << "," << y;
    }
    // Read from the source after the answer has come: leaving the overlays out of the render must
    // not leave them switched off.
    bool hot = false, cold = false;
    processor->performOnImageProcessingQueue(
        [&] {
            hot = processor->cppProcessor()->showHotPixels();
            cold = processor->cppProcessor()->showColdPixels();
        },
        true);
    EXPECT_TRUE(hot);
    EXPECT_TRUE(cold);
    // Waited for instead of compared once, so it does not matter whether the counter drops before
    // or after the callback.
    EXPECT_TRUE(testsupport::waitUntil([&] { return processor->processingCounter() == 0; }));
}

// Renders are of the picture as stored; the rasterized processor is shown turned as its source.
TEST_F(DerivedProcessorsTest, TheRasterizedPictureOfATurnedDocumentIsTurnedTheSameWay)
{
    processor->setOrientation(6);
    const QSizeF stored(kWidth, kHeight);
    // Orientation 6 leaves the canvas size at 16 by 12. The checks on the result rest on this,
    // hence the assertion before the request.
    ASSERT_EQ(processor->canvasSize(), stored);
    Result<std::shared_ptr<QXRavxProcessor>> result;
    processor->obtainProcessorWithRasterizedImage(result.callback());
    ASSERT_TRUE(result.wait());
    ASSERT_TRUE(result.value);
    EXPECT_EQ(result.value->orientation(), 6u);
    EXPECT_EQ(result.value->canvasSize(), stored);
    const auto pixels = pixelsOfInitialLayer(*result.value);
    ASSERT_TRUE(pixels);
    // The turn travels as the orientation value alone. Pixels that had already been turned on
    // their side would measure 12 by 16 and would be turned a second time when shown.
    EXPECT_EQ(QSizeF(pixels->width(), pixels->height()), stored);
}

TEST_F(DerivedProcessorsTest, TheRasterizedProcessorOfACroppedPictureIsTheCrop)
{
    QXTCropDescription crop;
    crop.setCropRect(QRectF(2, 3, 10, 6));
    processor->setCropDescription(crop);
    Result<std::shared_ptr<QXRavxProcessor>> result;
    processor->obtainProcessorWithRasterizedImage(result.callback());
    ASSERT_TRUE(result.wait());
    ASSERT_TRUE(result.value);
    EXPECT_EQ(result.value->canvasSize(), QSizeF(10, 6));
    // The crop is already in the pixels. If the description came along as well, the 10 by 6
    // picture would be cut again.
    EXPECT_FALSE(result.value->cropDescription());
}

TEST_F(DerivedProcessorsTest, LuminosityFollowsTheWeightsAndStaysWithinZeroAndOne)
{
    struct Case {
        ravx::PixelRGB<float> pixel;
        float luminosity;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The three pure colours give the weights themselves, which add up to 1, so a grey keeps its
    // value. The next two cases leave the range: (3, 2, 4) weighs 0.6378 + 1.4304 + 0.2888 = 2.357
    // and is held at 1, and (-1, -0.5, 0.2) weighs about -0.556 and is held at 0. NaN has to come
    // out as 0.
    const std::vector<Case> cases = {
        { { 1.0f, 1.0f, 1.0f }, 1.0f },      { { 0.0f, 0.0f, 0.0f }, 0.0f },
        { { 0.5f, 0.5f, 0.5f }, 0.5f },      { { 1.0f, 0.0f, 0.0f }, 0.2126f },
        { { 0.0f, 1.0f, 0.0f }, 0.7152f },   { { 0.0f, 0.0f, 1.0f }, 0.0722f },
        { { 3.0f, 2.0f, 4.0f }, 1.0f },      { { -1.0f, -0.5f, 0.2f }, 0.0f },
        { { nan, nan, nan }, 0.0f },
    };
    // One column for each of the nine cases. Both rows hold the same values, so the index y *
    // width + x is tried beyond the first row, but nothing here tells which row the buffer starts
    // with.
    const int width = int(cases.size()), height = 2;
    auto pixels = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { width, height });
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            pixels->at(x, y) = cases[size_t(x)].pixel;
    processor->setInitialLayer(imageLayer(pixels));
    // Uncropped: the mask covers the whole canvas whatever the crop.
    QXTCropDescription crop;
    crop.setCropRect(QRectF(1, 0, 3, 1));
    processor->setCropDescription(crop);

    Result<std::shared_ptr<QXIPMask>> result;
    processor->obtainLuminosityMask(result.callback());
    ASSERT_TRUE(result.wait());
    const auto mask = result.value;
    ASSERT_TRUE(mask);
    // 9 by 2, where a mask that followed the crop would be 3 by 1.
    ASSERT_EQ(mask->size(), QSizeF(width, height));
    ASSERT_TRUE(mask->hasCompleteBuffer());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_NEAR((*mask->buffer())[size_t(y * width + x)], cases[size_t(x)].luminosity, 1e-4) << "case " << x;
}

TEST_F(DerivedProcessorsTest, ANewLuminosityRequestReplacesTheOneBefore)
{
    // Both wait behind held work, so the first is still waiting when the second comes.
    std::atomic<bool> release { false };
    // The block holds the queue until release is no longer false. This call must not wait for it,
    // since release is set further down on this same thread. Until then use EXPECT, not ASSERT:
    // leaving the test early would leave the block waiting on a local that is gone.
    processor->performOnImageProcessingQueue([&] { release.wait(false); }, false);
    Result<std::shared_ptr<QXIPMask>> first, second;
    processor->obtainLuminosityMask(first.callback());
    const auto firstOperation = processor->obtainLuminosityMaskOperation();
    processor->obtainLuminosityMask(second.callback());
    EXPECT_NE(processor->obtainLuminosityMaskOperation(), firstOperation);
    release = true;
    // The value is stored first and then announced; a thread already blocked in wait() needs the
    // notification to look again.
    release.notify_all();
    ASSERT_TRUE(second.wait());
    // The second answer is in. The extra time would let a late callback of the first request
    // arrive and be counted.
    testsupport::spinEventLoop(30);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);
}

TEST_F(DerivedProcessorsTest, ACopyRebuildsTheLayersAndKeepsTheActivePosition)
{
    addLayers(4);
    // Neither the first nor the last layer, so a copy that fell back to either end of its list
    // fails.
    processor->setActiveLayer(processor->layers()[2]);
    processor->setOrientation(6);
    Result<std::shared_ptr<QXRavxProcessor>> result;
    // This combination of flags goes with the expectations below: cache off and work in the
    // background. The shorter overload in the next test yields a copy with its cache on.
    processor->obtainCopyAndDisableShowMask(true, false, true, result.callback(), false);
    ASSERT_TRUE(result.wait());
    const auto copy = result.value;
    ASSERT_TRUE(copy);
    EXPECT_TRUE(std::dynamic_pointer_cast<QXZivezor18Processor>(copy));
    ASSERT_EQ(copy->layers().size(), processor->layers().size());
    EXPECT_EQ(copy->indexOfLayer(copy->activeIPLayer()), 2);
    EXPECT_NE(copy->cppProcessor(), processor->cppProcessor());
    EXPECT_EQ(copy->orientation(), 6u);
    EXPECT_EQ(copy->canvasSize(), processor->canvasSize());
    EXPECT_FALSE(copy->isProcessorCacheEnabled());
    EXPECT_TRUE(copy->workInBackground());
    // The copy's engine list is its own and follows its own tree.
    std::vector<std::shared_ptr<ravx::BaseLayer>> engineLayers;
    // The lists are compared by pointer and in order, against what the copy's own layers call for.
    copy->performOnImageProcessingQueue([&] { engineLayers = copy->cppProcessor()->layers(); }, true);
    EXPECT_EQ(engineLayers, QXRavxLayersValidation::expectedEngineLayers(copy->initialLayer(), copy->layers()));
}

TEST_F(DerivedProcessorsTest, AWaitedCopyIsTakenBeforeTheCallReturnsAndDropsTheShownMask)
{
    addLayers(2);
    const auto shown = processor->layers()[1]->cppLayer();
    // Set on the engine itself and waited for, so the source is showing a mask when the copy is
    // taken.
    processor->performOnImageProcessingQueue([&] { processor->cppProcessor()->setShowMaskLayer(shown); }, true);
    const qsizetype count = processor->layers().size();
    Result<std::shared_ptr<QXRavxProcessor>> result;
    processor->obtainCopyAndDisableShowMask(true, result.callback(), true);
    // Changed after the call: the copy was taken before.
    processor->addLayer(namedLayer(QStringLiteral("later")));
    ASSERT_TRUE(result.wait());
    ASSERT_TRUE(result.value);
    EXPECT_EQ(result.value->layers().size(), count);
    EXPECT_TRUE(result.value->isProcessorCacheEnabled());
    std::shared_ptr<ravx::BaseLayer> copyShown;
    result.value->performOnImageProcessingQueue([&] { copyShown = result.value->cppProcessor()->getShowMaskLayer(); },
                                                true);
    EXPECT_FALSE(copyShown);
}

TEST_F(DerivedProcessorsTest, ASynchronisedCopyForExportFollowsItsSourceWithoutCaches)
{
    addLayers(3);
    processor->setActiveLayer(processor->layers()[1]);
    Result<std::shared_ptr<QXRavxProcessor>> result;
    processor->obtainSyncronizedCopyForExport(result.callback());
    ASSERT_TRUE(result.wait());
    const auto copy = result.value;
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->isProcessorCacheEnabled());
    EXPECT_FALSE(copy->workInBackground());
    EXPECT_TRUE(copy->isLocalCacheDisabled());
    EXPECT_EQ(copy->indexOfLayer(copy->activeIPLayer()), 1);
    // Paired: a change of the source reaches the copy.
    processor->layers()[2]->setEnabled(false);
    // Waited for, because the change need not have reached the copy when setEnabled() returns.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !copy->layers()[2]->isEnabled(); }));
}

TEST_F(DerivedProcessorsTest, NoCopyIsMadeOfAProcessorWithoutAPicture)
{
    const auto empty = QXRavxProcessor::create();
    Result<std::shared_ptr<QXRavxProcessor>> result;
    // Such a request is dropped without a callback. Code that waits for the completion needs
    // another way out, which is why the test spins for a limited time.
    empty->obtainCopyAndDisableShowMask(false, result.callback(), true);
    testsupport::spinEventLoop(30);
    EXPECT_EQ(result.calls, 0);
}

TEST_F(DerivedProcessorsTest, PreviewAndBackgroundProcessorsComeOnlyForImageLayers)
{
    addLayers(1);
    int calls = 0;
    std::shared_ptr<QXRavxProcessor> preview, background;
    // Shared by three requests, so calls reaching 1 further down counts across all of them.
    const auto completion = [&](std::shared_ptr<QXRavxProcessor> p, std::shared_ptr<QXRavxProcessor> b) {
        preview = std::move(p);
        background = std::move(b);
        ++calls;
    };
    // The last layer has a name but no picture. This request and the one for a null layer end
    // without a callback.
    processor->obtainImageLayerPreviewAndBackgroundProcessors(completion, processor->layers().last());
    processor->obtainImageLayerPreviewAndBackgroundProcessors(completion, nullptr);
    testsupport::spinEventLoop(30);
    EXPECT_EQ(calls, 0);

    const auto picture = imageLayer(halfWhitePicture());
    processor->addLayer(picture);
    processor->obtainImageLayerPreviewAndBackgroundProcessors(completion, picture);
    ASSERT_TRUE(testsupport::waitUntil([&] { return calls == 1; }));
    ASSERT_TRUE(preview && background);
    EXPECT_TRUE(preview->isLowResMode());
    EXPECT_TRUE(background->isLowResMode());
    EXPECT_FALSE(std::dynamic_pointer_cast<QXZivezor18Processor>(preview)) << "the plain class";
    EXPECT_NE(preview->cppProcessor(), background->cppProcessor());
}

TEST_F(DerivedProcessorsTest, TheCloneProcessorPaintsOnTheWholeRenderedPicture)
{
    QXTCropDescription crop;
    crop.setCropRect(QRectF(0, 0, 12, 8));
    processor->setCropDescription(crop);
    Result<std::shared_ptr<QXCloneAndStampProcessor>> result;
    processor->obtainCloneAndStampProcessor(result.callback());
    ASSERT_TRUE(result.wait());
    ASSERT_TRUE(result.value);
    // The crop cuts four columns and four rows off the 16 by 12 picture, and the clone processor's
    // canvas is what remains: the picture as rendered, not as stored.
    EXPECT_EQ(result.value->canvasSize(), QSizeF(12, 8));
    EXPECT_TRUE(testsupport::waitUntil([&] { return processor->processingCounter() == 0; }));
}
