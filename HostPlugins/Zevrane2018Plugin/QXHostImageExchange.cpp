/*
 * Moves pixels between the host's planes and a QImage. CreateImage walks the filter area tile by
 * tile and plane by plane, tags the image with the document's colour space and sets a fourth RGB
 * plane aside in the side buffer. UpdateImage goes the other way: it has the returned image
 * converted to packed floats in the document's space, then writes them plane by plane and restores
 * the fourth plane from the side buffer. Both set rectangles and planes first and then call
 * advance, which makes the host supply the matching buffers.
 */
#include "HostPlugins/Zevrane2018Plugin/QXHostImageExchange.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "ravx/core/ColorProfile.h"
#include "ravx/core/ColorTransform.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace qxhostfilter {

namespace {

constexpr int32_t FixedOne = 65536; // 1.0 in the host's 16.16 fixed point
constexpr int ColorPlanes = 3;

bool isRGBMode(int16_t mode)
{
    return mode == plugInModeRGBColor || mode == plugInModeRGB48;
}

// The host's call: stored in the result cell, true when it succeeded.
bool advance()
{
    *gResult = gFilterRecord->advanceState ? gFilterRecord->advanceState() : OSErr(filterBadParameters);
    return *gResult == noErr;
}

// Input and output are limited to the same single plane, so inData and outData hold that plane's
// samples side by side with no interleaving. Must be set before advance, which acts on these
// fields.
void setPlanes(int16_t plane)
{
    gFilterRecord->inLoPlane = gFilterRecord->inHiPlane = plane;
    gFilterRecord->outLoPlane = gFilterRecord->outHiPlane = plane;
}

void progress(int32_t done, int32_t total)
{
    if (gFilterRecord->progressProc)
        gFilterRecord->progressProc(done, total);
}

// Also stores the cancellation in the result cell, so callers only have to return.
bool aborted()
{
    if (gFilterRecord->abortProc && gFilterRecord->abortProc()) {
        *gResult = userCanceledErr;
        return true;
    }
    return false;
}

// r must be the rectangle last given to setMaskRect, as the mask starts at its corner. With r at
// left 20, top 10 and 64 mask bytes per row, x 23 and y 12 read byte 2 * 64 + 3 = 131. Only a
// value of 0 excludes a pixel; partly selected ones count as selected, and without a mask nothing
// is excluded.
bool maskedOut(const VRect& r, int32_t x, int32_t y)
{
    const auto* mask = static_cast<const uint8_t*>(gFilterRecord->maskData);
    return mask && mask[int64_t(y - r.top) * gFilterRecord->maskRowBytes + (x - r.left)] == 0;
}

// unique_ptr skips the deleter for null, so a profile that failed to open needs no special care.
struct ProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

Profile openProfile(const QByteArray& icc)
{
    if (icc.isEmpty())
        return Profile(cmsCreate_sRGBProfile()); // the device's RGB
    return Profile(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
}

// Some RGB profiles, such as those of input devices, describe only the way from device to colour
// and cannot be the target of a transform.
bool servesAsOutput(cmsHPROFILE profile)
{
    return profile && cmsGetColorSpace(profile) == cmsSigRgbData
        && cmsIsIntentSupported(profile, INTENT_RELATIVE_COLORIMETRIC, LCMS_USED_AS_OUTPUT);
}

// Converts packed float RGB in place; false when no transform can be made.
bool convert(std::vector<float>& rgb, const QByteArray& from, const QByteArray& to)
{
    Profile source = openProfile(from);
    Profile target = openProfile(to);
    // An unusable target is replaced by Adobe RGB, while an unusable source makes the conversion
    // fail below.
    if (!servesAsOutput(target.get())) {
        const auto& adobe = ravx::iccProfileData(ravx::ColorProfileAdobeRGB);
        target.reset(cmsOpenProfileFromMem(adobe.data(), cmsUInt32Number(adobe.size())));
    }
    if (!source || !target || cmsGetColorSpace(source.get()) != cmsSigRgbData)
        return false;
    cmsHTRANSFORM transform = cmsCreateTransform(
        source.get(), TYPE_RGB_FLT, target.get(), TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    if (!transform)
        return false;
    // The count is in pixels, hence the division by three. Source and destination may be the same
    // buffer because both use the same packed format.
    cmsDoTransform(transform, rgb.data(), rgb.data(), cmsUInt32Number(rgb.size() / 3));
    cmsDeleteTransform(transform);
    return true;
}

int bytesPerComponent(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB888:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
        return 1;
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return 2;
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return 4;
    default:
        // Zero marks a format that is not taken, for instance greyscale or premultiplied 8-bit
        // ARGB; the bitmap is then refused.
        return 0;
    }
}

} // namespace

// Serves both directions, so the returned image is converted to the very space the outgoing one
// was tagged with. An invalid space means no usable profile, which openProfile later treats as
// sRGB.
QColorSpace exchangeColorSpace()
{
    const auto& r = *gFilterRecord;
    if (r.canUseICCProfiles && r.iCCprofileData && r.iCCprofileSize > 0) {
        const QColorSpace space = QColorSpace::fromIccProfile(
            QByteArray(static_cast<const char*>(r.iCCprofileData), r.iCCprofileSize));
        if (space.isValid())
            return space;
    }
    return {};
}

// The host keeps the resolution in 16.16 fixed point: 4718592 / 65536 gives 72 dpi.
QVariantMap imagePropertiesFromFilterRecord(const FilterRecord& record)
{
    return {{qximageproperty::DPIWidth, double(record.imageHRes) / FixedOne},
        {qximageproperty::DPIHeight, double(record.imageVRes) / FixedOne}};
}

QImage CreateImage(SideBuffer* sideBuffer)
{
    auto& r = *gFilterRecord;
    const VRect filter = filterRect();
    const int32_t w = width(filter), h = height(filter);
    const int planes = r.planes;
    const int b = r.depth / 8;
    // The loops below rely on this: at least three planes to fill red, green and blue, and b being
    // exactly 1 or 2.
    if (w <= 0 || h <= 0 || planes < ColorPlanes || (r.depth != 8 && r.depth != 16)) {
        *gResult = filterBadParameters;
        return {};
    }
    // RGBX64 has four 16-bit components per pixel and RGB888 three bytes, which is where the steps
    // px * 4 and px * 3 below come from.
    QImage image(w, h, r.depth == 16 ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    if (image.isNull())
        return {}; // out of memory: no image, no error (the host's own state is unharmed)
    image.fill(Qt::black); // masked-out samples stay 0
    // Only an RGB document with exactly four planes has its last plane saved; with more planes,
    // those past the third are read but not kept.
    const bool keepsAlpha = isRGBMode(r.imageMode) && planes == 4;
    if (keepsAlpha) {
        sideBuffer->samples = QByteArray(qsizetype(w) * h * b, 0);
        if (sideBuffer->samples.isEmpty())
            return {};
    }

    // Both sizes are divisors below, so zero must be turned away first.
    const int32_t th = r.outTileHeight, tw = r.outTileWidth;
    if (th <= 0 || tw <= 0) {
        *gResult = filterBadParameters;
        return {};
    }
    r.inputRate = r.maskRate = FixedOne;
    // Rounded up to cover a remainder: a width of 600 with tiles of 256 gives (600 + 255) / 256 =
    // 3 columns, the last one cut by the min below to 88 pixels.
    const int32_t rows = (h + th - 1) / th, columns = (w + tw - 1) / tw;
    const int32_t total = rows * columns;
    int32_t done = 0;
    for (int32_t v = 0; v < rows; ++v) {
        for (int32_t u = 0; u < columns; ++u) {
            VRect tile;
            tile.top = filter.top + v * th;
            tile.left = filter.left + u * tw;
            tile.bottom = std::min(tile.top + th, filter.bottom);
            tile.right = std::min(tile.left + tw, filter.right);
            setInRect(tile);
            if (r.haveMask)
                setMaskRect(tile);
            for (int k = 0; k < planes; ++k) {
                setPlanes(int16_t(k));
                // On failure the host's error is already in the result cell, and the null image
                // makes DoStart stop.
                if (!advance())
                    return {};
                // Fetched anew after each advance, since the host may supply a different buffer.
                // With no data the plane keeps its zeros.
                const auto* in = static_cast<const uint8_t*>(r.inData);
                if (!in)
                    continue;
                for (int32_t x = tile.left; x < tile.right; ++x) {
                    for (int32_t y = tile.top; y < tile.bottom; ++y) {
                        if (r.haveMask && maskedOut(tile, x, y))
                            continue;
                        // Rows are inRowBytes apart, which can be more than the tile's width times
                        // b.
                        const uint8_t* sample = in + int64_t(y - tile.top) * r.inRowBytes + int64_t(x - tile.left) * b;
                        const int32_t px = x - filter.left, py = y - filter.top;
                        // The side buffer covers the whole filter area without row padding: with w
                        // 600 and b 2, the pixel at px 3, py 1 starts at byte (600 + 3) * 2 =
                        // 1206.
                        if (k == 3 && keepsAlpha)
                            std::memcpy(sideBuffer->samples.data() + (int64_t(py) * w + px) * b, sample, size_t(b));
                        if (k >= ColorPlanes)
                            continue;
                        if (b == 2) {
                            uint16_t host;
                            // Copied rather than cast, so the sample's address need not be
                            // aligned. As an example, 16384 becomes 32768, while 32768 doubles to
                            // 65536 and is capped at 65535.
                            std::memcpy(&host, sample, 2);
                            // The host's 0…32768 becomes 0…65535.
                            const auto value = uint16_t(std::min(float(host) * 2.0f, 65535.0f));
                            reinterpret_cast<uint16_t*>(image.scanLine(py))[px * 4 + k] = value;
                        } else {
                            image.scanLine(py)[px * 3 + k] = *sample;
                        }
                    }
                }
            }
            // A tile counts as done once all its planes are read, and cancelling is checked at the
            // same pace.
            progress(++done, total);
            if (aborted())
                return {};
        }
    }
    // Only tags the image; the sample values stay as the host gave them.
    image.setColorSpace(exchangeColorSpace());
    return image;
}

std::optional<BitmapData> CreateBitmapDataForImageInColorSpace(const QImage& image, const QColorSpace& colorSpace)
{
    if (image.isNull())
        return std::nullopt;
    const int c = bytesPerComponent(image);
    QXLOG(QStringLiteral("Depth: %1").arg(c));
    if (c == 0) {
        QXLOG(QStringLiteral("Unsupported depth : %1").arg(c));
        return std::nullopt;
    }
    BitmapData bitmap;
    bitmap.width = image.width();
    bitmap.height = image.height();
    // Widened to size_t before multiplying, so a large image cannot overflow int.
    bitmap.rgb.resize(size_t(bitmap.width) * bitmap.height * 3);
    if (bitmap.rgb.empty()) {
        QXLOG(QStringLiteral("Unable to allocate result buffer"));
        return std::nullopt;
    }
    // Read at the image's own depth: a 16-bit value is v / 65535, a byte v / 255.
    const QImage plain = image.convertToFormat(
        c == 1 ? QImage::Format_RGB888 : c == 2 ? QImage::Format_RGBX64 : QImage::Format_RGBX32FPx4);
    // Rows are reached through constScanLine because QImage may pad them, whereas the float buffer
    // is packed.
    for (int y = 0; y < bitmap.height; ++y) {
        float* row = bitmap.rgb.data() + size_t(y) * bitmap.width * 3;
        for (int x = 0; x < bitmap.width; ++x)
            for (int k = 0; k < 3; ++k) {
                float v;
                if (c == 1)
                    v = plain.constScanLine(y)[x * 3 + k] / 255.0f;
                else if (c == 2)
                    v = reinterpret_cast<const uint16_t*>(plain.constScanLine(y))[x * 4 + k] / 65535.0f;
                else
                    v = reinterpret_cast<const float*>(plain.constScanLine(y))[x * 4 + k];
                row[x * 3 + k] = v;
            }
    }
    // An untagged image yields an empty profile, which stands for sRGB in convert.
    const QByteArray from = image.colorSpace().isValid() ? image.colorSpace().iccProfile() : QByteArray();
    const QByteArray to = colorSpace.isValid() ? colorSpace.iccProfile() : QByteArray();
    // The same space (or both the device's) needs no transform, which keeps values exact.
    if (from != to && !convert(bitmap.rgb, from, to)) {
        QXLOG(QStringLiteral("Unable to create bitmap context."));
        return std::nullopt;
    }
    // Float samples and transforms can leave the range 0 to 1, and the integer casts in
    // UpdateImage depend on it: 1.2 * 255 = 306 would wrap to 50 in a byte.
    for (float& v : bitmap.rgb)
        v = std::clamp(v, 0.0f, 1.0f);
    return bitmap;
}

void UpdateImage(const QImage& image, const SideBuffer& sideBuffer)
{
    auto& r = *gFilterRecord;
    const VRect filter = filterRect();
    const auto bitmap = CreateBitmapDataForImageInColorSpace(image, exchangeColorSpace());
    if (!bitmap) {
        QXLOG(QStringLiteral("Unable to create bitmap data."));
        *gResult = readErr; // the host must not record a run that changed nothing as done
        return;
    }
    // Pixels are matched by position, so an image of another size, for example a cropped one, is
    // refused before anything is written.
    if (bitmap->width != width(filter) || bitmap->height != height(filter)) {
        QXLOG(QStringLiteral("The returned image is %1 × %2, the selection %3 × %4")
                  .arg(bitmap->width)
                  .arg(bitmap->height)
                  .arg(width(filter))
                  .arg(height(filter)));
        *gResult = readErr;
        return;
    }
    const int b = r.depth / 8;
    if (r.depth != 8 && r.depth != 16) {
        *gResult = filterBadParameters;
        return;
    }
    r.inputRate = r.maskRate = FixedOne;
    // Unlike CreateImage, this asks for the whole filter area at once, so offsets below count from
    // the filter's corner.
    setInRect(filter);
    setOutRect(filter);
    if (r.haveMask)
        setMaskRect(filter);
    // Outside the RGB modes no colour plane is written. The side buffer is empty there as well, so
    // the planes are stepped through unchanged.
    const int colorPlanes = isRGBMode(r.imageMode) ? ColorPlanes : 0;
    // Without a parameters block the selection is honoured.
    const bool honoursSelection = !gParams || gParams->ignoreSelection == 0;
    for (int i = 0; i < r.planes; ++i) {
        setPlanes(int16_t(i));
        if (!advance())
            return;
        auto* out = static_cast<uint8_t*>(r.outData);
        // The fourth plane is restored byte for byte, with no colour conversion or rounding.
        const bool fromSide = i == 3 && !sideBuffer.isEmpty();
        if (out && (i < colorPlanes || fromSide)) {
            for (int32_t x = filter.left; x < filter.right; ++x) {
                for (int32_t y = filter.top; y < filter.bottom; ++y) {
                    // A skipped sample keeps what the host's output buffer already holds.
                    if (honoursSelection && maskedOut(filter, x, y))
                        continue;
                    // Indexes the packed buffers, while the target below follows the host's own
                    // row stride.
                    const int64_t pixel = int64_t(y - filter.top) * bitmap->width + (x - filter.left);
                    uint8_t* target = out + int64_t(y - filter.top) * r.outRowBytes + int64_t(x - filter.left) * b;
                    if (fromSide) {
                        std::memcpy(target, sideBuffer.samples.constData() + pixel * b, size_t(b));
                        continue;
                    }
                    const float v = bitmap->rgb[size_t(pixel) * 3 + size_t(i)];
                    // For example, 16384 went out as 32768; read back as 32768 / 65535 and
                    // multiplied by 32768 it gives about 16384.25, which rounds to 16384 again.
                    if (b == 2) {
                        // Rounded onto the host's 0…32768, so a value comes back as it went.
                        const auto value = uint16_t(std::lround(v * 32768.0f));
                        std::memcpy(target, &value, 2);
                    } else {
                        *target = uint8_t(std::lround(v * 255.0f));
                    }
                }
            }
        }
        progress(i + 1, r.planes);
        if (aborted())
            return;
    }
}

} // namespace qxhostfilter
