#pragma once

#include "ravx/core/ImageData.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <memory>

namespace ravx {

// The renderer's tile form: one float plane per channel, each row starting on a 64-byte
// boundary, so kernels run over contiguous floats of one channel and OpenCV can work on a
// plane through planeMat() without a copy. Converted from and to the interleaved
// interface data only at the renderer's edges.
class PlanarImage {
public:
    static constexpr size_t kAlignment = 64;

    PlanarImage() = default;
    // Zero-filled; non-positive sizes give an empty image.
    PlanarImage(int width, int height, int channels);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int channels() const { return m_channels; }
    bool isEmpty() const { return !m_buffer; }
    // Floats from one row's start to the next row's (a multiple of 16).
    size_t stride() const { return m_stride; }

    float* plane(int c) { return m_buffer.get() + size_t(c) * m_stride * size_t(m_height); }
    const float* plane(int c) const { return m_buffer.get() + size_t(c) * m_stride * size_t(m_height); }
    float* row(int c, int y) { return plane(c) + size_t(y) * m_stride; }
    const float* row(int c, int y) const { return plane(c) + size_t(y) * m_stride; }
    cv::Mat planeMat(int c) { return cv::Mat(m_height, m_width, CV_32FC1, plane(c), m_stride * sizeof(float)); }

    // `rect` of interleaved data (RGB: 3 planes, mask: 1), zero where it lies outside.
    static PlanarImage fromInterleaved(const RGBImageData& data, const _Rect<int>& rect);
    static PlanarImage fromInterleaved(const MaskImage& data, const _Rect<int>& rect);
    // Writes this image into `target` with its top left at (x, y), clipped to the target.
    // RGB needs 3 planes, a mask 1.
    void toInterleaved(RGBImageData& target, int x, int y) const;
    void toInterleaved(MaskImage& target, int x, int y) const;

private:
    struct Free {
        void operator()(float* p) const;
    };
    int m_width = 0, m_height = 0, m_channels = 0;
    size_t m_stride = 0;
    std::unique_ptr<float[], Free> m_buffer;
};

} // namespace ravx
