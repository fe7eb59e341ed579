#include "ravx/inpaint/InpaintImage.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace ravx;

namespace {

constexpr int kSide = 96;

std::shared_ptr<RGBImageData> gradient()
{
    auto image = std::make_shared<RGBImageData>(_Size<int> { kSide, kSide });
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            image->at(x, y) = { float(x) / kSide, float(y) / kSide, 0.2f + 0.3f * float(x + y) / (2 * kSide) };
    return image;
}

std::shared_ptr<MaskImage> maskOf(const _Rect<int>& area)
{
    auto mask = std::make_shared<MaskImage>(_Size<int> { kSide, kSide });
    mask->fill(1.0f, area);
    return mask;
}

struct Errors {
    double mean = 0, max = 0;
};
Errors errorsIn(const RGBImageData& a, const RGBImageData& b, const _Rect<int>& area)
{
    Errors e;
    int n = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            for (const auto d : { a.at(x, y).r - b.at(x, y).r, a.at(x, y).g - b.at(x, y).g, a.at(x, y).b - b.at(x, y).b }) {
                e.mean += std::abs(d);
                e.max = std::max(e.max, double(std::abs(d)));
                ++n;
            }
    e.mean /= n;
    return e;
}

void record(double fraction, void* context) { static_cast<std::vector<double>*>(context)->push_back(fraction); }

} // namespace

// A hole in a smooth gradient comes back within 1 % mean and 3 % worst error of the
// 0…1 range, whichever road fills it; pixels outside the hole are kept exactly.
TEST(InpaintImage, HoleInAGradientComesBack)
{
    struct Case {
        const char* name;
        int method;
        _Rect<int> area;
    };
    for (const Case& c : { Case { "large, automatic", InpaintMethodAutomatic, { 34, 30, 26, 30 } },
                           Case { "large, patches", InpaintMethodPatches, { 34, 30, 26, 30 } },
                           Case { "thin line, automatic", InpaintMethodAutomatic, { 10, 47, 70, 3 } },
                           Case { "thin line, fast", InpaintMethodFast, { 10, 47, 70, 3 } } }) {
        SCOPED_TRACE(c.name);
        const auto source = gradient();
        auto destination = std::make_shared<RGBImageData>(source->size());
        std::vector<double> progress;
        int status = -1;
        ASSERT_EQ(inpaint_image(source, destination, maskOf(c.area), c.method, 0.5f, nullptr, record, &status, &progress),
                  InpaintResultSuccess);
        EXPECT_EQ(status, InpaintResultSuccess);
        ASSERT_FALSE(progress.empty());
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_DOUBLE_EQ(progress.back(), 1.0);
        const Errors e = errorsIn(*destination, *source, c.area);
        EXPECT_LT(e.mean, 0.01);
        EXPECT_LT(e.max, 0.03);
        EXPECT_EQ(destination->at(2, 2), source->at(2, 2));
        EXPECT_EQ(destination->at(kSide - 1, kSide - 1), source->at(kSide - 1, kSide - 1));
    }
}

TEST(InpaintImage, EveryFailureIsAFailureCode)
{
    const auto source = gradient();
    auto destination = std::make_shared<RGBImageData>(source->size());
    const auto mask = maskOf({ 30, 30, 30, 30 });
    int status = -1;
    EXPECT_EQ(inpaint_image(nullptr, destination, mask, 1, 0.5f, nullptr, nullptr, &status, nullptr),
              InpaintResultInvalidArguments);
    EXPECT_EQ(status, InpaintResultInvalidArguments);
    EXPECT_EQ(inpaint_image(source, std::make_shared<RGBImageData>(_Size<int> { 8, 8 }), mask, 1, 0.5f, nullptr,
                            nullptr, nullptr, nullptr),
              InpaintResultInvalidArguments);
    EXPECT_EQ(inpaint_image(source, destination, mask, 7, 0.5f, nullptr, nullptr, nullptr, nullptr),
              InpaintResultInvalidArguments);
    // Nothing left to fill from.
    EXPECT_EQ(inpaint_image(source, destination, maskOf(RectZero), 1, 0.5f, nullptr, nullptr, &status, nullptr),
              InpaintResultFailed);
    EXPECT_EQ(status, InpaintResultFailed);
    // Raised before or during the run.
    std::atomic<uint8_t> cancel { 1 };
    EXPECT_EQ(inpaint_image(source, destination, mask, 2, 0.5f, &cancel, nullptr, &status, nullptr),
              InpaintResultCancelled);
    EXPECT_EQ(status, InpaintResultCancelled);
    cancel = 0;
    struct Context {
        std::atomic<uint8_t>* cancel;
    } context { &cancel };
    EXPECT_EQ(inpaint_image(source, destination, mask, 2, 0.5f, &cancel,
                            [](double f, void* c) {
                                if (f > 0.2)
                                    static_cast<Context*>(c)->cancel->store(1);
                            },
                            &status, &context),
              InpaintResultCancelled);
    EXPECT_EQ(status, InpaintResultCancelled);
}

TEST(InpaintImage, AnEmptyMaskCopiesTheSource)
{
    const auto source = gradient();
    auto destination = std::make_shared<RGBImageData>(source->size());
    EXPECT_EQ(inpaint_image(source, destination, std::make_shared<MaskImage>(source->size()), 1, 0.5f, nullptr, nullptr,
                            nullptr, nullptr),
              InpaintResultSuccess);
    EXPECT_EQ(*destination, *source);
}

// Stripes across a large hole come back from the patches, which diffusion alone
// would smear to their mean.
TEST(InpaintImage, PatchesCarryAPeriodicTextureAcrossALargeHole)
{
    auto source = std::make_shared<RGBImageData>(_Size<int> { kSide, kSide });
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float v = 0.5f + 0.3f * std::sin(float(x) * 2 * float(M_PI) / 8);
            source->at(x, y) = { v, v, v };
        }
    const _Rect<int> area { 36, 36, 22, 22 };
    auto patched = std::make_shared<RGBImageData>(source->size());
    auto diffused = std::make_shared<RGBImageData>(source->size());
    ASSERT_EQ(inpaint_image(source, patched, maskOf(area), InpaintMethodAutomatic, 0.5f, nullptr, nullptr, nullptr, nullptr),
              InpaintResultSuccess);
    ASSERT_EQ(inpaint_image(source, diffused, maskOf(area), InpaintMethodFast, 0.5f, nullptr, nullptr, nullptr, nullptr),
              InpaintResultSuccess);
    const Errors p = errorsIn(*patched, *source, area), d = errorsIn(*diffused, *source, area);
    EXPECT_LT(p.mean, 0.04);
    EXPECT_LT(p.mean, 0.5 * d.mean);
}

namespace {

// A textured picture with a large hole, filled by the patch search; the result's bytes.
std::vector<float> patchFilled()
{
    constexpr int side = 160;
    auto source = std::make_shared<RGBImageData>(_Size<int> { side, side });
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float v = 0.5f + 0.3f * std::sin(float(x) * 0.7f) * std::cos(float(y) * 0.45f);
            source->at(x, y) = { v, 0.8f - v * 0.5f, float((x * 7 + y * 13) % 17) / 17.0f };
        }
    auto mask = std::make_shared<MaskImage>(_Size<int> { side, side });
    mask->fill(1.0f, _Rect<int> { 50, 40, 48, 64 });
    auto out = std::make_shared<RGBImageData>(source->size());
    if (inpaint_image(source, out, mask, InpaintMethodAutomatic, 1.0f, nullptr, nullptr, nullptr, nullptr)
        != InpaintResultSuccess)
        return {};
    const float* f = &out->data()->r;
    return std::vector<float>(f, f + size_t(side) * side * 3);
}

} // namespace

TEST(InpaintImage, ThePatchSearchGivesTheSameResultOnOneCoreAsOnAll)
{
    const std::string onOneCore = testing::TempDir() + "inpaint-one-core.bin";
    // In a fresh process of its own, held to one CPU before the engine's pool exists.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(0, &one);
            sched_setaffinity(0, sizeof one, &one);
            const std::vector<float> result = patchFilled();
            FILE* file = std::fopen(onOneCore.c_str(), "wb");
            const bool written = file && !result.empty()
                && std::fwrite(result.data(), sizeof(float), result.size(), file) == result.size();
            if (file)
                std::fclose(file);
            std::exit(written ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    const std::vector<float> onAll = patchFilled();
    ASSERT_FALSE(onAll.empty());
    std::vector<float> single(onAll.size());
    FILE* file = std::fopen(onOneCore.c_str(), "rb");
    ASSERT_TRUE(file);
    const size_t read = std::fread(single.data(), sizeof(float), single.size(), file);
    std::fclose(file);
    std::remove(onOneCore.c_str());
    ASSERT_EQ(read, single.size());
    EXPECT_TRUE(single == onAll) << "the fill depends on the number of threads";
}
