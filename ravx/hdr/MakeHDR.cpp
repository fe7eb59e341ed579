#include "ravx/hdr/MakeHDR.h"

#include "ravx/core/MatView.h"
#include "ravx/hdr/ColorNoiseReduction.h"
#include "ravx/hdr/LateralChromaticAberration.h"
#include "ravx/hdr/SingleImageToneMapping.h"
#include "ravx/io/ImageReader.h"
#include "ravx/hdr/ExposureSorting.h"
#include "ravx/render/ParallelFor.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <future>

namespace ravx {

namespace {

struct Bracket {
    RGBImageDataPtr pixels;
    float exposure = 1; // relative to the middle bracket
};

float maxChannel(const PixelRGB<float>& p) { return std::max(p.r, std::max(p.g, p.b)); }

float smoothstep(float from, float to, float v)
{
    const float t = std::clamp((v - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A bracket's confidence in a pixel, judged on the encoded value (a gamma of 2.2, close to
// what the camera wrote): nothing at black, nothing from well below the clipping point on.
// Clipped highlights are not flat 1.0 in a file: noise, compression and the camera's own
// roll-off leave them a little under it, and such a sample, divided by a bright frame's
// exposure, reads far too dark. The margin keeps them out with room to spare.
constexpr float kBlackEnd = 0.02f, kBlackFull = 0.12f; // encoded: about 0.0002 and 0.01 linear
constexpr float kClipFull = 0.80f, kClipEnd = 0.92f;   // encoded: about 0.61 and 0.83 linear
float confidence(float linear)
{
    const float t = std::pow(std::clamp(linear, 0.0f, 1.0f), 1.0f / 2.2f);
    return smoothstep(kBlackEnd, kBlackFull, t) * (1 - smoothstep(kClipFull, kClipEnd, t));
}

// An 8-bit perceptual view of a bracket's green channel, what the bitmaps need.
cv::Mat grey8(const RGBImageData& image)
{
    // The curve through a table of 4096 linear steps: exact enough for 8 bits.
    static const std::array<uint8_t, 4097> curve = [] {
        std::array<uint8_t, 4097> t {};
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = uint8_t(std::pow(double(i) / 4096.0, 1.0 / 2.2) * 255 + 0.5);
        return t;
    }();
    cv::Mat out(image.height(), image.width(), CV_8U);
    render::parallelFor(image.height(), [&](int y) {
        const auto* row = image.row(y);
        auto* o = out.ptr<uint8_t>(y);
        for (int x = 0; x < image.width(); ++x)
            o[x] = curve[size_t(std::clamp(row[x].g, 0.0f, 1.0f) * 4096.0f + 0.5f)];
    });
    return out;
}

void align(std::vector<Bracket>& brackets, size_t reference)
{
    // Each bitmap level halves the picture; stop while the smallest still has a few pixels.
    const int side = std::min(brackets[reference].pixels->width(), brackets[reference].pixels->height());
    const int levels = std::clamp(int(std::floor(std::log2(std::max(side, 1)))) - 2, 0, 6);
    const cv::Mat ref = grey8(*brackets[reference].pixels);
    // The search is mostly serial inside OpenCV; the brackets are searched side by side.
    std::vector<std::future<void>> searches;
    for (size_t i = 0; i < brackets.size(); ++i) {
        if (i == reference)
            continue;
        searches.push_back(std::async(std::launch::async, [&, i] {
            auto mtb = cv::createAlignMTB(levels);
            const cv::Point shift = mtb->calculateShift(ref, grey8(*brackets[i].pixels));
            if (shift == cv::Point(0, 0))
                return;
            auto shifted = std::make_shared<RGBImageData>(brackets[i].pixels->size(), brackets[i].pixels->colorProfile());
            cv::Mat out = matView(*shifted);
            mtb->shiftMat(matView(*brackets[i].pixels), out, shift);
            brackets[i].pixels = shifted;
        }));
    }
    for (auto& search : searches)
        search.get();
}

// Highlights above a knee roll off logarithmically so that the brightest radiance
// lands on 1, with the curve's slope 1 at the knee so that there is no visible
// seam; everything below the knee keeps the middle exposure's values.
class Shoulder {
public:
    static constexpr float knee = 0.6f;
    explicit Shoulder(float white)
        : m_xw((white - knee) / (1 - knee))
    {
        if (white <= 1)
            return;
        // Slope 1 at the knee: c = log(1 + c xw), which has a root above 0 for xw > 1.
        m_c = m_xw;
        for (int i = 0; i < 40; ++i)
            m_c = std::log1p(m_c * m_xw);
        m_norm = 1 / std::log1p(m_c * m_xw);
    }
    float operator()(float v) const
    {
        if (v <= knee || m_c == 0)
            return v;
        return knee + (1 - knee) * std::log1p(m_c * (v - knee) / (1 - knee)) * m_norm;
    }

private:
    float m_xw = 0, m_c = 0, m_norm = 1;
};

} // namespace

std::pair<ImagePtr, RGBImageDataPtr> make_HDR(const std::vector<std::string>& paths, const HDRSettings& settings,
                                              const _Size<int>& size, const HDRProgressFunction& progress)
{
    const auto report = [&](double f) {
        if (progress)
            progress(f);
    };
    if (paths.empty())
        return {};
    const auto sorted = getSortedPathsAndEVsFromPaths(paths);
    for (const auto& entry : sorted)
        if (std::isnan(entry.second))
            return {};
    // The brackets are decoded side by side: reading is most of a merge's time and each
    // read is mostly serial.
    std::vector<std::future<RGBImageDataPtr>> reads;
    for (const auto& entry : sorted)
        reads.push_back(std::async(std::launch::async, [path = entry.first, size] {
            return ImageReader::instance()->readImageData(path, size,
                                                          ImageReader::ReadFlagsBase | ImageReader::ReadFlagNewOpenMethod);
        }));
    std::vector<Bracket> brackets;
    bool complete = true;
    for (size_t i = 0; i < reads.size(); ++i) {
        auto pixels = reads[i].get();
        if (!pixels || pixels->isEmpty() || (!brackets.empty() && pixels->size() != brackets[0].pixels->size()))
            complete = false;
        if (complete)
            brackets.push_back({ std::move(pixels), std::exp2(sorted[i].second) });
        report(0.4 * double(i + 1) / double(sorted.size()));
    }
    if (!complete)
        return {};
    const size_t middle = brackets.size() / 2;
    const RGBImageDataPtr middleData = brackets[middle].pixels;

    if (settings.alignment && brackets.size() > 1)
        align(brackets, middle);
    report(0.5);

    const size_t reference = settings.ghostRefImageIdx >= 0 && size_t(settings.ghostRefImageIdx) < brackets.size()
        ? size_t(settings.ghostRefImageIdx)
        : middle;
    const bool deghost = settings.ghostReduction && brackets.size() > 1;
    // Disagreement tolerated, in stops: 2 at the weakest, a quarter stop at the strongest.
    const float amount = std::clamp(settings.ghostAmount == 0 ? 50 : settings.ghostAmount, 1, 100) / 100.0f;
    const float tolerance = 2.0f - 1.75f * amount;

    const int width = middleData->width(), height = middleData->height();
    auto radiance = std::make_shared<RGBImageData>(middleData->size(), middleData->colorProfile());
    std::vector<float> rowMax(size_t(height), 0.0f);
    render::parallelFor(height, [&](int y) {
        std::vector<float> seen(brackets.size()), w(brackets.size());
        for (int x = 0; x < width; ++x) {
            // Photon noise falls with exposure: of two frames that both saw a pixel well, the
            // brighter one's reading, divided by its exposure, is the quieter, so each weight is
            // the confidence times the exposure.
            float sum = 0, seenSum = 0;
            for (size_t i = 0; i < brackets.size(); ++i) {
                seenSum += (seen[i] = confidence(maxChannel(brackets[i].pixels->at(x, y))));
                sum += (w[i] = seen[i] * brackets[i].exposure);
            }
            if (deghost && seen[reference] > 0.05f) {
                // Only a bracket that saw the pixel well can contradict the reference.
                const auto& r = brackets[reference].pixels->at(x, y);
                const float refLum = std::max(r.r + r.g + r.b, 1e-6f) / brackets[reference].exposure;
                sum = 0;
                for (size_t i = 0; i < brackets.size(); ++i) {
                    if (i != reference && seen[i] > 0.05f) {
                        const auto& p = brackets[i].pixels->at(x, y);
                        const float lum = std::max(p.r + p.g + p.b, 1e-6f) / brackets[i].exposure;
                        const float d = std::abs(std::log2(lum / refLum)) / tolerance;
                        w[i] *= std::exp(-d * d * d * d);
                    }
                    sum += w[i];
                }
            }
            PixelRGB<float> out {};
            if (seenSum < 1e-4f || !(sum > 0)) {
                // Clipped or black in every bracket: the one that came closest decides.
                const size_t pick = maxChannel(brackets[middle].pixels->at(x, y)) > 0.5f ? 0 : brackets.size() - 1;
                const auto& p = brackets[pick].pixels->at(x, y);
                const float e = brackets[pick].exposure;
                out = { p.r / e, p.g / e, p.b / e };
            } else {
                for (size_t i = 0; i < brackets.size(); ++i) {
                    const auto& p = brackets[i].pixels->at(x, y);
                    const float k = w[i] / (sum * brackets[i].exposure);
                    out.r += k * p.r;
                    out.g += k * p.g;
                    out.b += k * p.b;
                }
            }
            radiance->at(x, y) = out;
        }
    });
    report(0.8);

    if (settings.chromaticAbberationReduction) {
        // Measured where the picture is best exposed, undone on the merged radiance.
        correctLateralChromaticAberration(*radiance, measureLateralChromaticAberration(*middleData));
    }
    report(0.85);
    // Colour noise is a RAW matter: JPEG and TIFF brackets come already cleaned by the
    // camera or converter, and the merge sheet offers the choice for RAW brackets only.
    if (settings.colorDenoise && ImageReader::isRawImageFile(paths.front()))
        reduceColorNoise(*radiance);
    report(0.9);

    if (!settings.radianceOutput) {
        if (settings.singleImageToneMapping && brackets.size() == 1)
            toneMapSingleImage(*radiance);
        render::parallelFor(height, [&](int y) {
            for (const auto* p = radiance->row(y); p != radiance->row(y) + width; ++p)
                rowMax[size_t(y)] = std::max(rowMax[size_t(y)], maxChannel(*p));
        });
        const Shoulder curve(*std::max_element(rowMax.begin(), rowMax.end()));
        render::parallelFor(height, [&](int y) {
            for (auto* p = radiance->row(y); p != radiance->row(y) + width; ++p) {
                const float m = maxChannel(*p);
                if (m > Shoulder::knee) {
                    const float k = std::min(curve(m), 1.0f) / m;
                    *p = { p->r * k, p->g * k, p->b * k };
                }
            }
        });
    }
    report(1.0);
    return { Image::create(radiance), middleData };
}

} // namespace ravx
