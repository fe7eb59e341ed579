#pragma once

#include "ravx/core/Image.h"
#include "ravx/core/ImageData.h"

#include <memory>
#include <mutex>
#include <vector>

namespace ravx::render {

// The levels of an engine image the renderer samples: the image's own pyramid of 2×
// area-reduced levels (level 0 is its current data), limited to levels of at least 16
// pixels on the short side.
class ImagePyramid {
public:
    explicit ImagePyramid(std::shared_ptr<Image> image);

    const std::shared_ptr<Image>& image() const { return m_image; }
    std::shared_ptr<const RGBImageData> source() const;
    std::shared_ptr<const RGBImageData> level(int k) const;
    int maxLevel() const;
    // Level 0's rows straight from the file while the image is streamed (see ImageSource); null
    // otherwise. Level 0 itself (level(0), source()) is then the whole picture, decoded once.
    std::shared_ptr<StreamedPixels> streamedPixels() const;

private:
    std::shared_ptr<Image> m_image;
};

// The same for a single-channel raster that changes (a mask): levels are refreshed
// only inside the rectangle that changed.
class MaskPyramid {
public:
    explicit MaskPyramid(std::shared_ptr<const FloatImageData> source);

    const std::shared_ptr<const FloatImageData>& source() const { return m_source; }
    std::shared_ptr<const FloatImageData> level(int k);
    int maxLevel() const { return m_maxLevel; }
    // The source changed inside `rect` (source pixels): levels made so far are updated there.
    void update(const _Rect<int>& rect);

private:
    std::mutex m_mutex;
    std::shared_ptr<const FloatImageData> m_source;
    std::vector<std::shared_ptr<FloatImageData>> m_levels; // levels 1..
    int m_maxLevel = 0;
};

// Area 2× downscale of `targetRect` of the target (odd edges repeat their last pixel).
void halveInto(const FloatImageData& source, FloatImageData& target, const _Rect<int>& targetRect);
int pyramidLevels(const _Size<int>& size);

} // namespace ravx::render
