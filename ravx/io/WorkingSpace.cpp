#include "ravx/io/WorkingSpace.h"

#include <lcms2.h>

#include <opencv2/core.hpp>

#include <memory>
#include <mutex>

namespace ravx {

namespace {

struct ProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
struct TransformDeleter {
    void operator()(void* t) const { cmsDeleteTransform(t); }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;
using TransformPtr = std::unique_ptr<void, TransformDeleter>;

const cmsCIExyY kD65 { 0.3127, 0.3290, 1.0 };
const cmsCIExyY kD50 { 0.3457, 0.3585, 1.0 };

void setDescription(cmsHPROFILE profile, const char* text)
{
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    if (!mlu)
        return;
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
}

ProfilePtr makeRGBProfile(const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve,
                          const char* description)
{
    if (!curve)
        return {};
    cmsToneCurve* curves[3] = { curve, curve, curve };
    ProfilePtr profile(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    if (profile)
        setDescription(profile.get(), description);
    return profile;
}

ProfilePtr makeWorkingProfile()
{
    const cmsCIExyYTRIPLE rec2020 { { 0.708, 0.292, 1 }, { 0.170, 0.797, 1 }, { 0.131, 0.046, 1 } };
    return makeRGBProfile(kD65, rec2020, cmsBuildGamma(nullptr, 1.0), "Linear Rec. 2020");
}

ProfilePtr makeProfile(ImageDataColorProfileType type)
{
    switch (type) {
    case ColorProfileSRGB: {
        ProfilePtr p(cmsCreate_sRGBProfile());
        if (p)
            setDescription(p.get(), "sRGB");
        return p;
    }
    case ColorProfileWorking:
        return makeWorkingProfile();
    case ColorProfileProPhoto: {
        const cmsCIExyYTRIPLE prophoto { { 0.7347, 0.2653, 1 }, { 0.1596, 0.8404, 1 }, { 0.0366, 0.0001, 1 } };
        return makeRGBProfile(kD50, prophoto, cmsBuildGamma(nullptr, 1.8), "ProPhoto RGB");
    }
    case ColorProfileAdobeRGB: {
        const cmsCIExyYTRIPLE adobe { { 0.64, 0.33, 1 }, { 0.21, 0.71, 1 }, { 0.15, 0.06, 1 } };
        return makeRGBProfile(kD65, adobe, cmsBuildGamma(nullptr, 563.0 / 256.0), "Adobe RGB (1998)");
    }
    case ColorProfileP3: {
        const cmsCIExyYTRIPLE p3 { { 0.680, 0.320, 1 }, { 0.265, 0.690, 1 }, { 0.150, 0.060, 1 } };
        const double srgbCurve[5] = { 2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045 };
        return makeRGBProfile(kD65, p3, cmsBuildParametricToneCurve(nullptr, 4, srgbCurve), "Display P3");
    }
    }
    return {};
}

// Transforms from plain sRGB are by far the most common; made once and shared
// (a transform made with no cache may be used from several threads).
TransformPtr makeTransform(cmsHPROFILE source)
{
    ProfilePtr working = makeWorkingProfile();
    if (!source || !working)
        return {};
    return TransformPtr(cmsCreateTransform(source, TYPE_RGB_FLT, working.get(), TYPE_RGB_FLT,
                                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE));
}

void* sharedSRGBTransform()
{
    static TransformPtr transform = [] {
        ProfilePtr srgb(cmsCreate_sRGBProfile());
        return makeTransform(srgb.get());
    }();
    return transform.get();
}

void runTransform(void* transform, RGBImageData& data)
{
    const int width = data.width();
    cv::parallel_for_(cv::Range(0, data.height()), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y)
            cmsDoTransform(transform, data.row(y), data.row(y), cmsUInt32Number(width));
    });
}

} // namespace

bool convertToWorkingSpace(RGBImageData& data, std::span<const uint8_t> iccProfile)
{
    data.setColorProfile(ColorProfileWorking);
    if (data.isEmpty())
        return true;
    if (!iccProfile.empty()) {
        ProfilePtr source(cmsOpenProfileFromMem(iccProfile.data(), cmsUInt32Number(iccProfile.size())));
        if (source && cmsGetColorSpace(source.get()) == cmsSigRgbData) {
            if (TransformPtr transform = makeTransform(source.get())) {
                runTransform(transform.get(), data);
                return true;
            }
        }
    }
    void* srgb = sharedSRGBTransform();
    if (!srgb)
        return false;
    runTransform(srgb, data);
    return true;
}

const float (&linearSRGBToWorkingMatrix())[3][3]
{
    static const float matrix[3][3] = {
        { 0.627403896f, 0.329283039f, 0.043313065f },
        { 0.069097289f, 0.919540395f, 0.011362316f },
        { 0.016391439f, 0.088013308f, 0.895595253f },
    };
    return matrix;
}

std::vector<uint8_t> iccProfileForColorProfileType(ImageDataColorProfileType type)
{
    ProfilePtr profile = makeProfile(type);
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0)
        return {};
    std::vector<uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size))
        return {};
    bytes.resize(size);
    return bytes;
}

} // namespace ravx
