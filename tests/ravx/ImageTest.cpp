/*
 * Checks images built from ready pixels or from a source that fills in later, then the start-up
 * context and the memory manager's cleaners. The image tests mostly paint a picture whose pixel
 * values follow from a formula, read it back as a region, a resize, a pyramid level or an affine
 * render, and compare with the formula or a direct reduction. The last test works on process-wide
 * state instead, so whatever it registers has to be removed again before it ends.
 */
#include <gtest/gtest.h>

#include "ravx/core/Image.h"
#include "ravx/core/MemoryManager.h"
#include "ravx/core/RavxContext.h"

#include <atomic>
#include <random>

using namespace ravx;

namespace {

// Red encodes the column and green the row, so a sampled value tells where it came from. Division
// is by the side, not side - 1: at width 64 red ends at 63/64 and never reaches 1.
std::shared_ptr<RGBImageData> gradient(int w, int h)
{
    auto d = std::make_shared<RGBImageData>(_Size<int> { w, h });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            d->at(x, y) = { float(x) / w, float(y) / h, 0.5f };
    return d;
}

} // namespace

TEST(Image, FullDataIsSharedAndRegionsAreCopied)
{
    const auto data = gradient(64, 48);
    const auto image = Image::create(data);
    EXPECT_EQ(image->size(), (_Size<int> { 64, 48 }));
    EXPECT_EQ(image->getLoadState(), ImageLoadStateFull);
    // An empty size and rect ask for the whole picture at its own size; comparing pointers proves
    // that no copy was made.
    EXPECT_EQ(image->imageData(SizeZero, RectZero, true).get(), data.get());
    const auto part = image->imageData(SizeZero, { 10, 5, 4, 3 }, true);
    EXPECT_EQ(part->at(0, 0), data->at(10, 5));
    EXPECT_EQ(image->imageData({ 16, 12 }, RectZero, true)->size(), (_Size<int> { 16, 12 }));
}

TEST(Image, PyramidReductionsMatchDirectOnes)
{
    const auto data = gradient(256, 128);
    const auto image = Image::create(data);
    EXPECT_EQ(image->pyramidLevel(1)->size(), (_Size<int> { 128, 64 }));
    // A level past the end clamps to the smallest one instead of failing.
    EXPECT_EQ(image->pyramidLevel(100)->size(), (_Size<int> { 1, 1 }));
    const auto viaPyramid = image->resize({ 30, 15 }, RectZero, true);
    const auto direct = data->resize({ 30, 15 }, RectZero, true);
    for (size_t i = 0; i < direct->pixelCount(); ++i)
        EXPECT_NEAR(viaPyramid->data()[i].r, direct->data()[i].r, 2e-3);

    // An affine render at 1/8 scale reads a level but shows the same picture.
    RGBImageData small({ 32, 16 });
    image->copyAffineTransformedTo(small, { 0, 0, 256, 128 }, AffineTransform {}, RectZero);
    // Output pixel x averages source columns 8x to 8x + 7, whose mean red is (8x + 3.5) / 256. The
    // expected (8x + 4) / 256 is 0.002 higher, inside the tolerance. Two columns at each side are
    // left out.
    for (int x = 2; x < 30; ++x)
        EXPECT_NEAR(small.at(x, 8).r, (x + 0.5f) * 8 / 256.0f, 4e-3) << x;
}

// Half of an odd side rounds up (301 of 601 pixels): the affine copy still averages, so a
// one-pixel checker comes out an even grey rather than single pixels of it.
TEST(Image, AnAffineCopyAtHalfAnOddSizeAverages)
{
    auto data = std::make_shared<RGBImageData>(_Size<int> { 601, 401 });
    for (int y = 0; y < 401; ++y)
        for (int x = 0; x < 601; ++x) {
            const float v = (x + y) % 2 ? 0.8f : 0.2f;
            data->at(x, y) = { v, v, v };
        }
    const auto image = Image::create(data);
    RGBImageData half({ 301, 201 });
    image->copyAffineTransformedTo(half, { 0, 0, 601, 401 }, AffineTransform {}, RectZero);
    float worst = 0;
    for (int y = 2; y < 199; ++y)
        for (int x = 2; x < 299; ++x)
            worst = std::max(worst, std::fabs(half.at(x, y).g - 0.5f));
    // A render that picked single pixels would be off by 0.3, as they are 0.2 or 0.8.
    EXPECT_LT(worst, 0.02f);
}

TEST(Image, ProgressiveSourceScalesAndCallsBack)
{
    auto source = std::make_shared<ImageSource>(_Size<int> { 400, 200 }, ImageMetadata {});
    Image image(source);
    std::atomic<int> calls { 0 };
    image.setUpdateCallback(makeListener([&](const _Rect<int>&) { ++calls; }));
    EXPECT_EQ(image.getLoadState(), ImageLoadStateNone);
    source->setImageData(gradient(100, 50), ImageLoadStatePreview);
    // The count is read straight away, so the callback must have run before setImageData returns.
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(image.size(), (_Size<int> { 400, 200 }));
    // A full-coordinate rect maps onto the quarter-size preview.
    EXPECT_EQ(image.imageData(SizeZero, { 0, 0, 200, 100 }, true)->size(), (_Size<int> { 50, 25 }));
    // Affine renders work in full coordinates too: the whole image at 100 × 50 is the preview.
    RGBImageData view({ 100, 50 });
    image.copyAffineTransformedTo(view, { 0, 0, 400, 200 }, AffineTransform {}, RectZero);
    // The view is as large as the preview, so column x must hold the preview's own x / 100.
    for (int x = 1; x < 99; x += 7)
        EXPECT_NEAR(view.at(x, 20).r, x / 100.0f, 1e-3) << x;
    source->setImageData(gradient(400, 200), ImageLoadStateFull);
    EXPECT_EQ(image.getLoadState(), ImageLoadStateFull);
    EXPECT_EQ(image.imageData(SizeZero, RectZero, true)->size(), (_Size<int> { 400, 200 }));
    EXPECT_EQ(calls.load(), 2);
}

TEST(Image, SkyIsFoundInABlueSmoothTopOnly)
{
    auto sky = std::make_shared<RGBImageData>(_Size<int> { 300, 200 });
    // The blue of the top half rises slowly from 0.7 to 0.799, a smooth gradient rather than a
    // flat colour.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            sky->at(x, y) = y < 100 ? PixelRGB<float> { 0.15f, 0.3f, 0.7f + y * 0.001f } : PixelRGB<float> { 0.1f, 0.2f, 0.05f };
    EXPECT_TRUE(Image::create(sky)->hasSky());

    auto noise = std::make_shared<RGBImageData>(_Size<int> { 300, 200 });
    // A fixed seed repeats the same noise on each run.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0, 1);
    for (size_t i = 0; i < noise->pixelCount(); ++i)
        noise->data()[i] = { u(rng), u(rng), u(rng) };
    EXPECT_FALSE(Image::create(noise)->hasSky());
}

TEST(EngineContext, StartUpStoresTheContextAndMemoryCleansRegisteredCaches)
{
    SRavxContext context;
    context.supportFolder = "/tmp/support";
    context.cameraProfilesPaths.bundledProfilesFolder = "/r/CameraProfiles";
    context.applicationContext = ApplicationContextZevrane;
    ravxInit(context);
    EXPECT_TRUE(ravxIsInitialized());
    EXPECT_EQ(ravxContext().logFolder(), "/tmp/support/Logs");
    EXPECT_EQ(ravxContext().applicationContext, ApplicationContextZevrane);

    int cleaned = 0;
    auto* memory = MemoryManager::instance();
    EXPECT_EQ(memory, MemoryManager::instance());
    const auto id = memory->addCleaner([&] { ++cleaned; });
    memory->clean();
    memory->removeCleaner(id);
    memory->clean();
    EXPECT_EQ(cleaned, 1);
    // A cleaner that removes the next one: that one does not run.
    int second = 0;
    // Declared before the first cleaner because that lambda captures it by reference and reads the
    // id assigned below only when clean() runs.
    MemoryManager::CleanerId next = 0;
    const auto first = memory->addCleaner([&] { memory->removeCleaner(next); });
    next = memory->addCleaner([&] { ++second; });
    memory->clean();
    // The manager outlives this test, and a cleaner left registered would refer to dead locals.
    // The other one was already removed during clean().
    memory->removeCleaner(first);
    EXPECT_EQ(second, 0);
    EXPECT_GE(memory->cacheBudget(), size_t(256) << 20);
}
