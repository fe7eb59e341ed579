#pragma once

#include "ravx/core/ImageData.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace ravx {

// What a stroke needs to remember of the pixels it paints over: the value each touched
// pixel had when the stroke began and the highest coverage any dab of the stroke gave
// it, kept in 64 × 64 blocks taken on first touch. A stroke then covers each pixel once,
// at its strongest dab, and can be taken back whole.
template <typename P> class StrokeSnapshot {
public:
    static constexpr int kBlock = 64;

    struct Block {
        std::vector<P> original;
        std::vector<float> coverage;
        P& originalAt(int x, int y) { return original[size_t((y % kBlock) * kBlock + x % kBlock)]; }
        const P& originalAt(int x, int y) const { return original[size_t((y % kBlock) * kBlock + x % kBlock)]; }
        float& coverageAt(int x, int y) { return coverage[size_t((y % kBlock) * kBlock + x % kBlock)]; }
    };

    void clear()
    {
        for (int index : m_touched)
            m_blocks[size_t(index)].reset();
        m_touched.clear();
        m_rect = {};
    }
    bool isEmpty() const { return m_touched.empty(); }
    // Bounding box of the blocks taken so far.
    _Rect<int> rect() const { return m_rect; }

    // The block holding pixel (x, y) of `image`, taken from it on first touch. Not for
    // parallel loops: take the blocks first with touch(image, rect).
    Block& touch(const _ImageData<P>& image, int x, int y)
    {
        fitTo(image.size());
        const int bx = x / kBlock, by = y / kBlock;
        auto& slot = m_blocks[size_t(by * m_columns + bx)];
        if (!slot) {
            slot = std::make_unique<Block>();
            slot->original.assign(size_t(kBlock * kBlock), P {});
            slot->coverage.assign(size_t(kBlock * kBlock), 0.0f);
            const int x0 = bx * kBlock, y0 = by * kBlock;
            const int w = std::min(kBlock, image.width() - x0), h = std::min(kBlock, image.height() - y0);
            for (int row = 0; row < h; ++row)
                std::copy(image.row(y0 + row) + x0, image.row(y0 + row) + x0 + w, slot->original.data() + row * kBlock);
            m_touched.push_back(by * m_columns + bx);
            m_rect = m_rect.united({ x0, y0, w, h });
        }
        return *slot;
    }
    // Takes every block that `rect` (inside the image) overlaps.
    void touch(const _ImageData<P>& image, const _Rect<int>& rect)
    {
        if (rect.isEmpty())
            return;
        for (int by = rect.y / kBlock; by <= (rect.bottom() - 1) / kBlock; ++by)
            for (int bx = rect.x / kBlock; bx <= (rect.right() - 1) / kBlock; ++bx)
                touch(image, bx * kBlock, by * kBlock);
    }
    // The taken block of pixel (x, y), or null. Safe in parallel loops.
    Block* find(int x, int y) const
    {
        if (m_blocks.empty())
            return nullptr;
        return m_blocks[size_t((y / kBlock) * m_columns + x / kBlock)].get();
    }
    // The pixel as the stroke found it.
    const P& original(const _ImageData<P>& image, int x, int y) const
    {
        const Block* b = find(x, y);
        return b ? b->originalAt(x, y) : image.at(x, y);
    }

    // Puts every taken pixel back; answers whether that changed any.
    bool restore(_ImageData<P>& image) const
    {
        if (image.size() != m_size)
            return false;
        bool changed = false;
        for (int index : m_touched) {
            const Block& b = *m_blocks[size_t(index)];
            const int x0 = (index % m_columns) * kBlock, y0 = (index / m_columns) * kBlock;
            const int w = std::min(kBlock, image.width() - x0), h = std::min(kBlock, image.height() - y0);
            for (int row = 0; row < h; ++row) {
                const P* from = b.original.data() + row * kBlock;
                P* to = image.row(y0 + row) + x0;
                changed |= !std::equal(from, from + w, to);
                std::copy(from, from + w, to);
            }
        }
        return changed;
    }

private:
    void fitTo(const _Size<int>& size)
    {
        if (size == m_size && !m_blocks.empty())
            return;
        m_touched.clear();
        m_rect = {};
        m_size = size;
        m_columns = (size.width + kBlock - 1) / kBlock;
        m_blocks.clear();
        m_blocks.resize(size_t(m_columns) * size_t((size.height + kBlock - 1) / kBlock));
    }

    _Size<int> m_size {};
    int m_columns = 0;
    std::vector<std::unique_ptr<Block>> m_blocks;
    std::vector<int> m_touched;
    _Rect<int> m_rect {};
};

} // namespace ravx
