#pragma once

#include <QColor>

// Four edge distances (top, left, bottom, right), as menus and popovers give
// insets and offsets.
struct QXEdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const QXEdgeInsets&) const = default;
};

// A drop shadow: offset, blur radius and opacity of its darkest part (0…1).
struct QXShadowSettings {
    double offsetX = 0, offsetY = 0, blurRadius = 0, opacity = 0;
    bool operator==(const QXShadowSettings&) const = default;
};

// Where a popover sits relative to its anchor. Any other value places it below.
namespace qxarrow {
constexpr quint64 kRight = 2; // beside the anchor's right edge
constexpr quint64 kLeft = 4; // beside its left edge
constexpr quint64 kAbove = 16; // over its top edge
constexpr quint64 kBelow = 128;
} // namespace qxarrow
