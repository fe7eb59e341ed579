#pragma once

#include "ravx/core/Geometry.h"

#include <cstddef>
#include <vector>

namespace ravx {

// Where each pixel of a lens-corrected image finds its red, green and blue in the
// uncorrected image, and the gain that undoes the lens's vignetting there. Sampled on
// nodes `step` image pixels apart (image coordinates: pixel centres at i + 0.5) and
// interpolated between them; lens corrections are smooth, so a coarse grid is exact
// to a small fraction of a pixel and far cheaper than asking the lens model per pixel.
class LensCorrectionGrid {
public:
    struct Node {
        float rx, ry, gx, gy, bx, by; // source positions, image coordinates
        float gain;                   // vignetting correction at the green source position
    };

    LensCorrectionGrid(const _Size<int>& imageSize, int step);

    const _Size<int>& imageSize() const { return m_size; }
    int step() const { return m_step; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    // Node (i, j) lies at image point (i · step, j · step).
    Node& node(int i, int j) { return m_nodes[std::size_t(j) * std::size_t(m_columns) + std::size_t(i)]; }
    const Node& node(int i, int j) const { return m_nodes[std::size_t(j) * std::size_t(m_columns) + std::size_t(i)]; }

    // The correction at image point (x, y), bilinear between nodes, clamped to the grid.
    Node at(float x, float y) const;
    // The farthest any channel's source lies from its output position, in image pixels.
    float maxDisplacement() const;

private:
    _Size<int> m_size;
    int m_step;
    int m_columns, m_rows;
    std::vector<Node> m_nodes;
};

} // namespace ravx
