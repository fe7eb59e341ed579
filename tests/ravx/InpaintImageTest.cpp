#include "ravx/inpaint/InpaintImage.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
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

// Held to 1, 2 and 8 CPUs (each in a fresh process of its own, before the engine's pool
// exists, so the pool takes that many threads) and on all: the same bytes every time.
TEST(InpaintImage, ThePatchSearchGivesTheSameResultOnOneCoreAsOnAll)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const auto path = [](int cpus) { return testing::TempDir() + "inpaint-" + std::to_string(cpus) + "-cpus.bin"; };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int cpus : { 1, 2, 8 }) {
        const std::string file = path(cpus);
        EXPECT_EXIT(
            {
                // The first `cpus` of the CPUs this test may use (fewer when it has fewer).
                cpu_set_t some;
                CPU_ZERO(&some);
                for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < cpus; ++c)
                    if (CPU_ISSET(c, &allowed)) {
                        CPU_SET(c, &some);
                        ++taken;
                    }
                sched_setaffinity(0, sizeof some, &some);
                const std::vector<float> result = patchFilled();
                FILE* out = std::fopen(file.c_str(), "wb");
                const bool written = out && !result.empty()
                    && std::fwrite(result.data(), sizeof(float), result.size(), out) == result.size();
                if (out)
                    std::fclose(out);
                std::exit(written ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << cpus << " CPUs";
    }
    const std::vector<float> onAll = patchFilled();
    ASSERT_FALSE(onAll.empty());
    for (const int cpus : { 1, 2, 8 }) {
        SCOPED_TRACE(std::to_string(cpus) + " CPUs");
        std::vector<float> single(onAll.size());
        FILE* file = std::fopen(path(cpus).c_str(), "rb");
        ASSERT_TRUE(file);
        const size_t read = std::fread(single.data(), sizeof(float), single.size(), file);
        std::fclose(file);
        std::remove(path(cpus).c_str());
        ASSERT_EQ(read, single.size());
        EXPECT_TRUE(single == onAll) << "the fill depends on the number of threads";
    }
}

namespace {

// Noise over a gentle ramp and a sine weave, the kind of ground an object is removed from;
// a fixed generator so every run sees the same picture.
std::shared_ptr<RGBImageData> texturedGround(int side)
{
    auto image = std::make_shared<RGBImageData>(_Size<int> { side, side });
    uint32_t state = 12345;
    const auto noise = [&] {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24) - 0.5f;
    };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float weave = 0.08f * std::sin(float(x) * 0.5f) * std::cos(float(y) * 0.33f);
            const float v = 0.35f + 0.1f * float(x) / float(side) + weave;
            image->at(x, y) = { v + 0.1f * noise(), v * 0.8f + 0.1f * noise(), 0.3f + 0.1f * noise() };
        }
    return image;
}

struct Statistics {
    double mean = 0, spread = 0;
};
// Green's mean and spread over the pixels whose distance from the centre lies in [from, to).
Statistics statisticsOf(const RGBImageData& image, float cx, float cy, float from, float to)
{
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            if (d < from || d >= to)
                continue;
            sum += image.at(x, y).g;
            squares += double(image.at(x, y).g) * image.at(x, y).g;
            ++n;
        }
    const double mean = sum / n;
    return { mean, std::sqrt(std::max(0.0, squares / n - mean * mean)) };
}

} // namespace

// A bright round object on textured ground is removed without a trace: the filled area
// has its surround's level and keeps a good part of its grain, and nothing of the object.
TEST(InpaintImage, ARemovedObjectLeavesNoHole)
{
    constexpr int side = 192;
    const float cx = 101.5f, cy = 90.5f, radius = 30;
    const auto ground = texturedGround(side);
    auto withObject = std::make_shared<RGBImageData>(*ground);
    auto mask = std::make_shared<MaskImage>(_Size<int> { side, side });
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            if (d <= radius - 2)
                withObject->at(x, y) = { 0.95f, 0.9f, 0.1f };
            if (d <= radius)
                mask->at(x, y) = 1.0f;
        }
    for (const int method : { InpaintMethodAutomatic, InpaintMethodPatches }) {
        SCOPED_TRACE(method);
        auto out = std::make_shared<RGBImageData>(withObject->size());
        ASSERT_EQ(inpaint_image(withObject, out, mask, method, 0.5f, nullptr, nullptr, nullptr, nullptr),
                  InpaintResultSuccess);
        const Statistics fill = statisticsOf(*out, cx, cy, 0, radius);
        const Statistics ring = statisticsOf(*out, cx, cy, radius + 1, 1.4f * radius);
        EXPECT_NEAR(fill.mean, ring.mean, 0.02);
        EXPECT_GT(fill.spread, 0.5 * ring.spread);
        EXPECT_LT(fill.spread, 1.5 * ring.spread);
        float brightest = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (mask->at(x, y) > 0)
                    brightest = std::max(brightest, out->at(x, y).r);
        EXPECT_LT(brightest, 0.7f) << "the object shows through";
    }
}

// Holes against the picture's edges and corners, and one that leaves only a rim to copy
// from: every pixel filled with a value of the ground's range, the rest untouched.
TEST(InpaintImage, HolesAtTheEdgesAndLargeHolesFill)
{
    constexpr int side = 120;
    const auto ground = texturedGround(side);
    struct Case {
        const char* name;
        _Rect<int> area;
    };
    for (const Case& c : { Case { "top-left corner", { 0, 0, 30, 26 } }, Case { "bottom-right corner", { 88, 95, 32, 25 } },
                           Case { "across the top", { 0, 0, side, 14 } }, Case { "down the right side", { 100, 0, 20, side } },
                           Case { "all but a rim", { 9, 9, side - 18, side - 18 } } }) {
        SCOPED_TRACE(c.name);
        auto mask = std::make_shared<MaskImage>(_Size<int> { side, side });
        mask->fill(1.0f, c.area);
        auto out = std::make_shared<RGBImageData>(ground->size());
        ASSERT_EQ(inpaint_image(ground, out, mask, InpaintMethodPatches, 0.5f, nullptr, nullptr, nullptr, nullptr),
                  InpaintResultSuccess);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const bool inHole = c.area.contains(_Rect<int> { x, y, 1, 1 });
                if (!inHole) {
                    ASSERT_EQ(out->at(x, y), ground->at(x, y)) << x << "," << y;
                    continue;
                }
                const auto& p = out->at(x, y);
                ASSERT_TRUE(std::isfinite(p.r) && std::isfinite(p.g) && std::isfinite(p.b)) << x << "," << y;
                ASSERT_GT(p.g, 0.1f) << x << "," << y;
                ASSERT_LT(p.g, 0.7f) << x << "," << y;
            }
    }
}

// The destination may be the source itself: the fill in place gives the same pixels as a fill
// into another picture, with a soft mask edge (blended over the source's own values), an
// empty mask, and either road.
TEST(InpaintImage, AFillInPlaceGivesTheSamePixels)
{
    constexpr int side = 96;
    const auto ground = texturedGround(side);
    auto soft = std::make_shared<MaskImage>(_Size<int> { side, side });
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            soft->at(x, y) = std::clamp(14.0f - std::hypot(float(x) - 40.5f, float(y) - 52.5f), 0.0f, 4.0f) / 4;
    struct Case {
        const char* name;
        std::shared_ptr<MaskImage> mask;
        int method;
    };
    for (const Case& c : { Case { "patches, soft edge", soft, InpaintMethodPatches },
                           Case { "diffusion, soft edge", soft, InpaintMethodFast },
                           Case { "empty mask", std::make_shared<MaskImage>(_Size<int> { side, side }), InpaintMethodAutomatic } }) {
        SCOPED_TRACE(c.name);
        auto apart = std::make_shared<RGBImageData>(ground->size());
        ASSERT_EQ(inpaint_image(ground, apart, c.mask, c.method, 0.5f, nullptr, nullptr, nullptr, nullptr),
                  InpaintResultSuccess);
        auto inPlace = std::make_shared<RGBImageData>(*ground);
        ASSERT_EQ(inpaint_image(inPlace, inPlace, c.mask, c.method, 0.5f, nullptr, nullptr, nullptr, nullptr),
                  InpaintResultSuccess);
        EXPECT_TRUE(*inPlace == *apart);
    }
}
