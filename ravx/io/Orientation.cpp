/*
 * Turns float RGB pixels upright for an EXIF orientation and reads that value from an EXIF block,
 * falling back to 1, which leaves the pixels untouched.
 */
#include "ravx/io/Orientation.h"

#include "ravx/format/TiffDirectory.h"

#include <opencv2/core.hpp>

namespace ravx {

namespace {
cv::Mat header(RGBImageData& d)
{
    return cv::Mat(d.height(), d.width(), CV_32FC3, d.data());
}
} // namespace

RGBImageData applyOrientation(RGBImageData&& data, int orientation)
{
    if (orientation < 2 || orientation > 8 || data.isEmpty())
        return std::move(data);
    RGBImageData out(orientedSize(data.size(), orientation), data.colorProfile());
    // OpenCV keeps a destination whose size and type already match, so the result lands in `out`.
    // That relies on orientedSize swapping the sides for 5 to 8.
    cv::Mat src = header(data);
    cv::Mat dst = header(out);
    switch (orientation) {
    case 2: cv::flip(src, dst, 1); break;
    case 3: cv::rotate(src, dst, cv::ROTATE_180); break;
    case 4: cv::flip(src, dst, 0); break;
    case 5: cv::transpose(src, dst); break;
    case 6: cv::rotate(src, dst, cv::ROTATE_90_CLOCKWISE); break;
    // Transpose plus half turn mirrors across the other diagonal: source (x, y) lands at
    // (height-1-y, width-1-x).
    case 7: {
        cv::Mat t;
        cv::transpose(src, t);
        cv::rotate(t, dst, cv::ROTATE_180);
        break;
    }
    case 8: cv::rotate(src, dst, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    }
    return out;
}

int orientationFromExifBlock(std::span<const uint8_t> tiffBlock)
{
    const auto ifd0 = TiffDirectory::first(tiffBlock, TiffDirectory::MagicTiff);
    if (!ifd0)
        return 1;
    const auto value = ifd0->unsignedValue(274);
    return value && *value >= 1 && *value <= 8 ? int(*value) : 1;
}

} // namespace ravx
