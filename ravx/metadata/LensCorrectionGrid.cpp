/*
 * Builds a regular mesh of source positions and gains over an image and reads it back at arbitrary
 * points. A new grid is the identity mapping with gain 1, so a node that nobody fills in corrects
 * nothing. at() blends the four nodes around a point, while maxDisplacement() looks at the nodes
 * alone.
 */
#include "ravx/metadata/LensCorrectionGrid.h"

#include <algorithm>
#include <cmath>

namespace ravx {

// The division rounds up and a closing node is added, so the last node lies on or past the far
// edge: width 101 with step 4 gives 26 cells and 27 columns, the last at 104.
LensCorrectionGrid::LensCorrectionGrid(const _Size<int>& imageSize, int step)
    : m_size(imageSize)
    , m_step(std::max(1, step))
    , m_columns((std::max(1, imageSize.width) + m_step - 1) / m_step + 1)
    , m_rows((std::max(1, imageSize.height) + m_step - 1) / m_step + 1)
    , m_nodes(size_t(m_columns) * size_t(m_rows))
{
    for (int j = 0; j < m_rows; ++j)
        for (int i = 0; i < m_columns; ++i) {
            const float x = float(i * m_step), y = float(j * m_step);
            node(i, j) = { x, y, x, y, x, y, 1.0f };
        }
}

LensCorrectionGrid::Node LensCorrectionGrid::at(float x, float y) const
{
    const float inv = 1.0f / float(m_step);
    const float fx = std::clamp(x * inv, 0.0f, float(m_columns - 1));
    const float fy = std::clamp(y * inv, 0.0f, float(m_rows - 1));
    // Stopping at the last cell keeps a point on the far edge inside the grid: there u becomes 1
    // and the right-hand nodes take all the weight.
    const int i = std::min(int(fx), std::max(0, m_columns - 2));
    const int j = std::min(int(fy), std::max(0, m_rows - 2));
    const int i1 = std::min(i + 1, m_columns - 1), j1 = std::min(j + 1, m_rows - 1);
    const float u = fx - float(i), v = fy - float(j);
    const float w[4] = { (1 - u) * (1 - v), u * (1 - v), (1 - u) * v, u * v };
    const Node* n[4] = { &node(i, j), &node(i1, j), &node(i, j1), &node(i1, j1) };
    const float nx[4] = { float(i * m_step), float(i1 * m_step), float(i * m_step), float(i1 * m_step) };
    const float ny[4] = { float(j * m_step), float(j * m_step), float(j1 * m_step), float(j1 * m_step) };
    // Offsets from the nodes interpolate, so that a point beyond the outer nodes keeps
    // the outer correction instead of snapping onto the grid's edge.
    Node out { x, y, x, y, x, y, 0.0f };
    // The weights add up to 1, so gain can start at 0 and become a plain average, while positions
    // start at the point itself and collect offsets.
    for (int k = 0; k < 4; ++k) {
        out.rx += w[k] * (n[k]->rx - nx[k]);
        out.gx += w[k] * (n[k]->gx - nx[k]);
        out.bx += w[k] * (n[k]->bx - nx[k]);
        out.ry += w[k] * (n[k]->ry - ny[k]);
        out.gy += w[k] * (n[k]->gy - ny[k]);
        out.by += w[k] * (n[k]->by - ny[k]);
        out.gain += w[k] * n[k]->gain;
    }
    return out;
}

float LensCorrectionGrid::maxDisplacement() const
{
    float m = 0;
    for (int j = 0; j < m_rows; ++j)
        for (int i = 0; i < m_columns; ++i) {
            const Node& n = node(i, j);
            const float x = float(i * m_step), y = float(j * m_step);
            for (const auto& [sx, sy] : { std::pair { n.rx, n.ry }, std::pair { n.gx, n.gy }, std::pair { n.bx, n.by } })
                m = std::max(m, std::hypot(sx - x, sy - y));
        }
    return m;
}

} // namespace ravx
