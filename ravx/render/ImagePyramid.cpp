/*
 * Supplies progressively halved versions of a picture or a mask for sampling at reduced scale.
 * ImagePyramid keeps no levels itself and passes requests on to its Image, while MaskPyramid
 * builds its levels on first request, each from the one before. Once the mask's source has
 * changed, update must run for the levels already built to follow it. Building and updating both
 * go through halveInto and exclude each other by one mutex.
 */
#include "ravx/render/ImagePyramid.h"

#include "ravx/render/ParallelFor.h"
#include "ravx/render/PlanarImage.h"

#include <algorithm>

namespace ravx::render {

// Counts halvings while the short side is at least 32, so the smallest level keeps 16 or more:
// 100×40 becomes 50×20 and stops with 1 level.
int pyramidLevels(const _Size<int>& size)
{
    int levels = 0;
    int w = size.width, h = size.height;
    while (std::min(w, h) >= 32) {
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        ++levels;
    }
    return levels;
}

void halveInto(const FloatImageData& src, FloatImageData& dst, const _Rect<int>& r)
{
    const int sw = src.width(), sh = src.height();
    for (int y = r.y; y < r.bottom(); ++y) {
        // The second sample is clamped for odd sizes: a source 5 wide gives 3 columns, and column
        // 2 reads source column 4 twice.
        const int sy0 = 2 * y, sy1 = std::min(2 * y + 1, sh - 1);
        const float* a = src.row(sy0);
        const float* b = src.row(sy1);
        float* o = dst.row(y);
        for (int x = r.x; x < r.right(); ++x) {
            const int sx0 = 2 * x, sx1 = std::min(2 * x + 1, sw - 1);
            o[x] = 0.25f * (a[sx0] + a[sx1] + b[sx0] + b[sx1]);
        }
    }
}

ImagePyramid::ImagePyramid(std::shared_ptr<Image> image) : m_image(std::move(image)) { }

std::shared_ptr<const RGBImageData> ImagePyramid::source() const
{
    return m_image ? m_image->source()->imageData() : nullptr;
}

int ImagePyramid::maxLevel() const
{
    if (!m_image)
        return 0;
    // A streamed image's full size is its data's, known without decoding it.
    if (const auto stream = streamedPixels())
        return pyramidLevels(stream->size());
    return pyramidLevels(source()->size());
}

std::shared_ptr<StreamedPixels> ImagePyramid::streamedPixels() const
{
    return m_image ? m_image->source()->streamedPixels() : nullptr;
}

std::shared_ptr<const RGBImageData> ImagePyramid::level(int k) const
{
    return m_image->pyramidLevel(std::clamp(k, 0, maxLevel()));
}

MaskPyramid::MaskPyramid(std::shared_ptr<const FloatImageData> source) : m_source(std::move(source))
{
    m_maxLevel = m_source ? pyramidLevels(m_source->size()) : 0;
}

std::shared_ptr<const FloatImageData> MaskPyramid::level(int k)
{
    std::lock_guard lock(m_mutex);
    k = std::clamp(k, 0, m_maxLevel);
    // A null source has m_maxLevel 0, so it leaves here and is not dereferenced below.
    if (k == 0)
        return m_source;
    while (int(m_levels.size()) < k) {
        const FloatImageData& prev = m_levels.empty() ? *m_source : *m_levels.back();
        auto next = std::make_shared<FloatImageData>(_Size<int> { (prev.width() + 1) / 2, (prev.height() + 1) / 2 });
        const int h = next->height();
        const int bands = std::min(h, 32);
        parallelFor(bands, [&](int band) {
            halveInto(prev, *next, { 0, h * band / bands, next->width(), h * (band + 1) / bands - h * band / bands });
        });
        m_levels.push_back(std::move(next));
    }
    return m_levels[size_t(k) - 1];
}

void MaskPyramid::update(const _Rect<int>& rect)
{
    std::lock_guard lock(m_mutex);
    _Rect<int> r = rect;
    const FloatImageData* prev = m_source.get();
    // Each level reads the one refreshed just before it, so the order matters. Pixels are
    // rewritten in place: whoever holds a level's pointer sees the change.
    for (auto& level : m_levels) {
        // Source pixels [x0, x1) land in level pixels [x0/2, ceil(x1/2)).
        const int x0 = std::max(0, r.x / 2), y0 = std::max(0, r.y / 2);
        const int x1 = std::min(level->width(), (r.right() + 1) / 2);
        const int y1 = std::min(level->height(), (r.bottom() + 1) / 2);
        // A change that misses this level cannot reach the smaller ones made from it.
        if (x1 <= x0 || y1 <= y0)
            return;
        r = { x0, y0, x1 - x0, y1 - y0 };
        // Small edits stay in one band, and 200 rows make 3.
        const int bands = std::clamp(r.height / 64, 1, 32);
        parallelFor(bands, [&](int band) {
            const int b0 = r.y + r.height * band / bands, b1 = r.y + r.height * (band + 1) / bands;
            halveInto(*prev, *level, { r.x, b0, r.width, b1 - b0 });
        });
        prev = level.get();
    }
}

} // namespace ravx::render
