/*
 * Serves pixels of a source at a wanted size, region or transform, reading a reduced pyramid level
 * where that is enough. Each operation takes the source's current data once and works on that
 * buffer, whose size may differ from the image's while a preview is loaded; rectangles and
 * transforms are then rescaled from image to data pixels. Levels and the sky answer are cached for
 * one buffer at a time under m_mutex, through derivedFor and levelOf.
 */
#include "ravx/core/Image.h"

#include <cmath>

namespace ravx {

namespace {

// Rounds outward so that partly covered pixels are kept: x 1 and width 3 at factor 0.5 span 0.5 to
// 2, giving x 0 and width 2.
_Rect<int> scaledRect(const _Rect<int>& r, double fx, double fy)
{
    const int x0 = int(std::floor(r.x * fx)), y0 = int(std::floor(r.y * fy));
    const int x1 = int(std::ceil(r.right() * fx)), y1 = int(std::ceil(r.bottom() * fy));
    return { x0, y0, x1 - x0, y1 - y0 };
}

} // namespace

// A null source is replaced by an empty one, so the methods use m_source without checking it.
Image::Image(std::shared_ptr<ImageSource> source) : m_source(source ? std::move(source) : std::make_shared<ImageSource>())
{
}

std::shared_ptr<Image> Image::create(std::shared_ptr<const RGBImageData> data, ImageMetadata metadata)
{
    return std::make_shared<Image>(std::make_shared<ImageSource>(std::move(data), std::move(metadata)));
}

std::shared_ptr<const RGBImageData> Image::imageData(const _Size<int>& size, const _Rect<int>& rect, bool highQuality) const
{
    const auto data = m_source->imageData();
    const _Rect<int> full = rect == RectZero ? this->rect() : rect;
    if (size == SizeZero && (rect == RectZero || full == this->rect()) && data->size() == this->size())
        return data;
    if (size == SizeZero && data->size() != this->size()) {
        if (rect == RectZero)
            return data; // a preview stands for the whole image
        // Data pixels per image pixel: a preview 1000 wide for an image of 4000 gives 0.25, so x
        // 400 and width 800 become 100 and 200.
        const double fx = this->size().isEmpty() ? 1.0 : double(data->width()) / width();
        const double fy = this->size().isEmpty() ? 1.0 : double(data->height()) / height();
        return data->copy(scaledRect(full, fx, fy));
    }
    return resize(size, rect, highQuality);
}

std::shared_ptr<RGBImageData> Image::resize(const _Size<int>& size, const _Rect<int>& rect, bool highQuality) const
{
    const auto data = m_source->imageData();
    const _Rect<int> full = rect == RectZero ? this->rect() : rect;
    const _Size<int> target = size == SizeZero ? full.size() : size;
    if (data->size() != this->size() && !this->size().isEmpty()) {
        const double fx = double(data->width()) / width(), fy = double(data->height()) / height();
        return data->resize(target, rect == RectZero ? RectZero : scaledRect(full, fx, fy), highQuality);
    }
    // Whole-image reductions start from the smallest pyramid level still at least as large.
    if (highQuality && full == this->rect() && !target.isEmpty()) {
        int level = 0;
        for (;;) {
            // Past the end levelOf repeats the last level, which the size comparison catches. For
            // 1000 pixels reduced to 300 the levels are 500 and 250; 250 is too small, so level 1
            // is used.
            const auto next = levelOf(data, level + 1);
            if (next->width() < target.width || next->height() < target.height || next->size() == levelOf(data, level)->size())
                break;
            ++level;
        }
        if (level > 0)
            return levelOf(data, level)->resize(target, RectZero, true);
    }
    return data->resize(target, rect, highQuality);
}

void Image::copyAffineTransformedTo(RGBImageData& target, const _Rect<float>& roi, const AffineTransform& transform,
                                    const _Rect<int>& targetRect) const
{
    const auto data = m_source->imageData();
    if (data->isEmpty() || this->size().isEmpty()) {
        data->copyAffineTransformedTo(target, roi, transform, targetRect);
        return;
    }
    // Target pixels per source pixel: pick the level whose pixels are about one target pixel.
    const double sx = roi.isEmpty() ? 1.0 : target.width() / double(roi.width);
    const double sy = roi.isEmpty() ? 1.0 : target.height() / double(roi.height);
    // ... per pixel of the data, which is smaller than the image while only a preview is loaded.
    const double dataScale = double(width()) / data->width();
    // The axis that shrinks least decides, so neither axis is read from too coarse a level.
    const double stretch
        = std::max(std::hypot(transform.m11, transform.m12) * sx, std::hypot(transform.m21, transform.m22) * sy) * dataScale;
    int level = 0;
    // At stretch 0.25 the products are 0.5, 1 and 2, so level 2 is chosen. The cap of 30 keeps the
    // shift within int.
    if (std::isfinite(stretch) && stretch > 0)
        while (level < 30 && stretch * double(1 << (level + 1)) <= double(kLevelMagnificationTolerance))
            ++level;
    auto source = data;
    if (data->size() != this->size() || level > 0) {
        source = levelOf(data, level);
        // Compose the level's scale in front of the transform: level pixel → full pixel.
        AffineTransform toFull;
        // Taken from the level's real size, not from a power of two, because odd sides round up
        // and levelOf may stop at an earlier level than asked.
        toFull.m11 = float(double(width()) / source->width());
        toFull.m22 = float(double(height()) / source->height());
        toFull.append(transform);
        source->copyAffineTransformedTo(target, roi, toFull, targetRect);
        return;
    }
    data->copyAffineTransformedTo(target, roi, transform, targetRect);
}

Image::Derived& Image::derivedFor(const std::shared_ptr<const RGBImageData>& data) const
{
    // Holding the buffer in m_derived keeps its address from being reused, so comparing pointers
    // is enough to notice new data.
    if (m_derived.data != data) {
        m_derived = {};
        m_derived.data = data;
        m_derived.levels.push_back(data);
    }
    return m_derived;
}

std::shared_ptr<const RGBImageData> Image::levelOf(const std::shared_ptr<const RGBImageData>& data, int level) const
{
    // Held while levels are built, so two threads never make the same level side by side. The
    // returned pointer stays valid even if the cache is started afresh later.
    std::lock_guard lock(m_mutex);
    Derived& d = derivedFor(data);
    level = std::max(level, 0);
    while (int(d.levels.size()) <= level) {
        const auto& last = d.levels.back();
        if (last->width() <= 1 && last->height() <= 1)
            return last;
        const _Size<int> half((last->width() + 1) / 2, (last->height() + 1) / 2);
        d.levels.push_back(last->resize(half, RectZero, ResizeFilter::Area));
    }
    return d.levels[size_t(level)];
}

std::shared_ptr<const RGBImageData> Image::pyramidLevel(int level) const
{
    return levelOf(m_source->imageData(), level);
}

bool Image::hasSky() const
{
    const auto data = m_source->imageData();
    {
        // This scope must end before levelOf is called: it takes the same mutex, which is not
        // recursive.
        std::lock_guard lock(m_mutex);
        const Derived& d = derivedFor(data);
        if (d.sky)
            return *d.sky;
    }
    // About 128 pixels across is plenty to judge the sky and cheap to scan.
    int level = 0;
    // A width of 4000 goes through 2000, 1000, 500 and 250; the next would be 125, so the scan
    // reads the level 250 wide.
    while (levelOf(data, level + 1)->width() >= 128 && levelOf(data, level + 1)->size() != levelOf(data, level)->size())
        ++level;
    const auto small = levelOf(data, level);
    bool sky = false;
    const int w = small->width(), h = small->height() * 2 / 5; // the upper two fifths
    // Fewer than 4 columns or 10 rows leave too little to judge, and the answer is false.
    if (w >= 4 && h >= 4) {
        size_t skyLike = 0, total = 0;
        for (int y = 1; y < h; ++y) {
            const PixelRGB<float>* row = small->row(y);
            const PixelRGB<float>* above = small->row(y - 1);
            for (int x = 1; x < w; ++x) {
                const auto& p = row[x];
                const float lum = 0.2627f * p.r + 0.6780f * p.g + 0.0593f * p.b;
                // Luminance change against the left and upper neighbours, which is why both loops
                // start at 1.
                const float grad = std::fabs(lum - (0.2627f * row[x - 1].r + 0.6780f * row[x - 1].g + 0.0593f * row[x - 1].b))
                    + std::fabs(lum - (0.2627f * above[x].r + 0.6780f * above[x].g + 0.0593f * above[x].b));
                const float maxc = std::max({ p.r, p.g, p.b }), minc = std::min({ p.r, p.g, p.b });
                // The allowance grows with brightness: 0.024 at luminance 0.5, and 0.006 at 0.05
                // or darker.
                const bool smooth = grad < 0.04f * std::max(lum, 0.05f) + 0.004f;
                const bool blue = p.b > p.r * 1.1f && p.b >= p.g * 0.9f && lum > 0.08f;
                // Nearly grey: with a largest channel of 0.5, the channels may spread by less than
                // 0.06.
                const bool overcast = lum > 0.35f && maxc - minc < 0.12f * maxc;
                skyLike += (smooth && (blue || overcast)) ? 1 : 0;
                ++total;
            }
        }
        sky = total > 0 && double(skyLike) / double(total) > 0.3;
    }
    std::lock_guard lock(m_mutex);
    // Looked up again because the lock was released during the scan and another thread may have
    // switched the cache to other data.
    Derived& d = derivedFor(data);
    d.sky = sky;
    return sky;
}

} // namespace ravx
