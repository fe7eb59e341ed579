/*
 * Converts between interleaved pixels and tiles with one float plane per channel. fromInterleaved
 * allocates a zeroed tile, and gather copies in the part of the rectangle that the data covers;
 * toInterleaved goes through scatter to write a tile back, clipped to the target. Both templates
 * serve RGB with three channels and masks with one.
 */
#include "ravx/core/PlanarImage.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace ravx {

namespace {

// Rows and columns of out count from the rectangle's corner: with rect.x = -2, data column 0 lands
// in tile column 2, and columns 0 and 1 keep the constructor's zeros.
template <typename P, int C>
void gather(const _ImageData<P>& data, const _Rect<int>& rect, PlanarImage& out)
{
    const _Rect<int> inside = rect.intersected(data.rect());
    for (int y = inside.y; y < inside.bottom(); ++y) {
        const float* in = reinterpret_cast<const float*>(data.row(y) + inside.x);
        float* planes[C];
        for (int c = 0; c < C; ++c)
            planes[c] = out.row(c, y - rect.y) + (inside.x - rect.x);
        for (int x = 0; x < inside.width; ++x)
            for (int c = 0; c < C; ++c)
                planes[c][x] = in[size_t(x) * C + c];
    }
}

template <typename P, int C>
void scatter(const PlanarImage& image, _ImageData<P>& target, int ox, int oy)
{
    // A tile with another channel count leaves the target untouched; an empty one, with 0
    // channels, also ends here before its null buffer is used.
    if (image.channels() != C)
        return;
    const _Rect<int> area = _Rect<int>(ox, oy, image.width(), image.height()).intersected(target.rect());
    for (int y = area.y; y < area.bottom(); ++y) {
        float* out = reinterpret_cast<float*>(target.row(y) + area.x);
        const float* planes[C];
        for (int c = 0; c < C; ++c)
            planes[c] = image.row(c, y - oy) + (area.x - ox);
        for (int x = 0; x < area.width; ++x)
            for (int c = 0; c < C; ++c)
                out[size_t(x) * C + c] = planes[c][x];
    }
}

} // namespace

void PlanarImage::Free::operator()(float* p) const { std::free(p); }

PlanarImage::PlanarImage(int width, int height, int channels)
{
    if (width <= 0 || height <= 0 || channels <= 0)
        return;
    constexpr size_t floatsPerLine = kAlignment / sizeof(float);
    // Rounds up to whole 64-byte lines of 16 floats: width 100 gives a stride of 112. This also
    // makes bytes a multiple of the alignment, as aligned_alloc asks.
    m_stride = (size_t(width) + floatsPerLine - 1) / floatsPerLine * floatsPerLine;
    const size_t bytes = m_stride * size_t(height) * size_t(channels) * sizeof(float);
    float* p = static_cast<float*>(std::aligned_alloc(kAlignment, bytes));
    if (!p)
        throw std::bad_alloc();
    std::memset(p, 0, bytes);
    m_buffer.reset(p);
    m_width = width;
    m_height = height;
    m_channels = channels;
}

PlanarImage PlanarImage::fromInterleaved(const RGBImageData& data, const _Rect<int>& rect)
{
    PlanarImage out(rect.width, rect.height, 3);
    if (!out.isEmpty())
        gather<PixelRGB<float>, 3>(data, rect, out);
    return out;
}

PlanarImage PlanarImage::fromInterleaved(const MaskImage& data, const _Rect<int>& rect)
{
    PlanarImage out(rect.width, rect.height, 1);
    if (!out.isEmpty())
        gather<float, 1>(data, rect, out);
    return out;
}

void PlanarImage::toInterleaved(RGBImageData& target, int x, int y) const { scatter<PixelRGB<float>, 3>(*this, target, x, y); }

void PlanarImage::toInterleaved(MaskImage& target, int x, int y) const { scatter<float, 1>(*this, target, x, y); }

} // namespace ravx
