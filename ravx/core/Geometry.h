#pragma once

// Value types passed across the engine interface, fields in interface order.

namespace ravx {

template <typename T> struct _Size {
    T width {};
    T height {};
    constexpr _Size() = default;
    constexpr _Size(T w, T h) : width(w), height(h) { }
    constexpr bool operator==(const _Size&) const = default;
    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
};

template <typename T> struct _Point {
    T x {};
    T y {};
    constexpr _Point() = default;
    constexpr _Point(T px, T py) : x(px), y(py) { }
    constexpr bool operator==(const _Point&) const = default;
};

template <typename T> struct _Rect {
    T x {};
    T y {};
    T width {};
    T height {};
    constexpr _Rect() = default;
    constexpr _Rect(T px, T py, T w, T h) : x(px), y(py), width(w), height(h) { }
    constexpr bool operator==(const _Rect&) const = default;
    constexpr T right() const { return x + width; }
    constexpr T bottom() const { return y + height; }
    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
    constexpr _Size<T> size() const { return { width, height }; }
    constexpr bool contains(const _Rect& r) const
    {
        return r.x >= x && r.y >= y && r.right() <= right() && r.bottom() <= bottom();
    }
    // The common part, or the zero rectangle when there is none.
    constexpr _Rect intersected(const _Rect& r) const
    {
        const T l = x > r.x ? x : r.x, t = y > r.y ? y : r.y;
        const T rr = right() < r.right() ? right() : r.right(), b = bottom() < r.bottom() ? bottom() : r.bottom();
        if (rr <= l || b <= t)
            return {};
        return { l, t, rr - l, b - t };
    }
    // The bounding box of both; an empty rectangle adds nothing.
    constexpr _Rect united(const _Rect& r) const
    {
        if (r.isEmpty())
            return *this;
        if (isEmpty())
            return r;
        const T l = x < r.x ? x : r.x, t = y < r.y ? y : r.y;
        const T rr = right() > r.right() ? right() : r.right(), b = bottom() > r.bottom() ? bottom() : r.bottom();
        return { l, t, rr - l, b - t };
    }
};

// Zero values: "the whole image" where an operation takes a target region.
inline constexpr _Size<int> SizeZero {};
inline constexpr _Point<float> PointZero {};
inline constexpr _Rect<int> RectZero {};

// Region helpers between the model's relative rectangles (origin bottom left,
// 0..1) and the engine's pixel rectangles (origin top left).
struct RelativeRect {
    double x = 0, y = 0, width = 0, height = 0;
};
_Rect<float> rectRoiFromCGRect(const RelativeRect& rect, const _Size<int>& reference);
RelativeRect cgRectFromRectROI(const _Rect<float>& roi, const _Size<int>& reference);

// Six floats in interface order m11, m21, m12, m22, tX, tY:
// x' = m11·x + m21·y + tX, y' = m12·x + m22·y + tY.
struct AffineTransform {
    float m11 = 1, m21 = 0, m12 = 0, m22 = 1, tX = 0, tY = 0;

    static AffineTransform makeIdentity() { return {}; }
    bool isIdentity() const { return *this == AffineTransform {}; }
    // Applies `other` after this transform.
    void append(const AffineTransform& other);
    AffineTransform inverted() const;
    _Point<float> apply(const _Point<float>& p) const;
    bool operator==(const AffineTransform&) const = default;
};

// Float equality the interface defines for regions and angles: only identical
// single-precision values compare equal, with the zero and subnormal cases spelt out.
bool floatEqual(float a, float b);

// The crop of a canvas: a rectangle in canvas pixels (origin top left) turned about its
// centre by `angle` radians (positive turns the frame clockwise on screen). The cropped
// canvas is that frame's content, upright, of the rectangle's size.
struct CropDescription {
    float angle = 0.0f; // radians
    _Rect<int> rect {};

    // Maps canvas pixels to cropped-canvas pixels; the identity for no crop. Appended to a
    // layer's texture-to-canvas transform it maps texture pixels to the cropped canvas.
    AffineTransform getAffineTransform() const;
    // The inverse: cropped-canvas pixels to canvas pixels.
    AffineTransform cropToCanvasTransform() const { return getAffineTransform().inverted(); }
    // Bounding box, in cropped-canvas pixels, of a rectangle given in canvas pixels.
    _Rect<float> roiForWorkingRoi(const _Rect<float>& rect) const;
    bool operator==(const CropDescription& other) const;
    bool operator!=(const CropDescription& other) const { return !(*this == other); }
};
inline const CropDescription CropDescriptionNone {};

// EXIF orientations 5..8 turn the picture by a quarter: width and height swap.
inline bool orientationSwapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// The size a stored size shows at once the orientation is applied.
inline _Size<int> orientedSize(const _Size<int>& stored, int orientation)
{
    return orientationSwapsSides(orientation) ? _Size<int>(stored.height, stored.width) : stored;
}

} // namespace ravx
