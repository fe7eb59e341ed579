/*
 * Converts between the engine's float pixels and Qt images, and between colour-space constants,
 * engine profile types and QColorSpace. For a result image the pixels are converted to the
 * requested profile if they differ, packed row by row into 8 or 16 bits, and tagged with the
 * colour space of the profile they ended up in. The texture readers wrap decoded pixels in an
 * engine image with empty metadata. The only state kept between calls is the mutex-guarded table
 * of parsed colour spaces.
 */
#include "QXCore/ImageProcessing/QXRavxHelper.h"

#include "ravx/core/ColorTransform.h"
#include "ravx/core/ImageCompressorProxy.h"
#include "ravx/core/ImageSource.h"
#include "ravx/core/ThreadPool.h"
#include "ravx/core/UncompressedRaster.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <mutex>

ravx::ImageDataColorProfileType QXRavxHelper::colorProfileTypeForColorSpace(qint64 colorSpace)
{
    switch (colorSpace) {
    case QXImageColorSpaceUnspecified:
        return ravx::ColorProfileWorking;
    case QXImageColorSpaceSRGB:
        return ravx::ColorProfileSRGB;
    case QXImageColorSpaceAdobeRGB:
        return ravx::ColorProfileAdobeRGB;
    case QXImageColorSpaceProPhoto:
        return ravx::ColorProfileProPhoto;
    case QXImageColorSpaceP3:
        return ravx::ColorProfileP3;
    default:
        // An unknown constant becomes the invalid profile rather than the working one, so a wrong
        // value is not mistaken for "leave the data as it is".
        return ravx::ColorProfileInvalid;
    }
}

qint64 QXRavxHelper::colorSpaceForColorProfileType(int profileType)
{
    switch (profileType) {
    case 0:
        return QXImageColorSpaceSRGB;
    case 3:
        return QXImageColorSpaceProPhoto;
    case 4:
        return QXImageColorSpaceAdobeRGB;
    case 6:
        return QXImageColorSpaceP3;
    default:
        // Types without a named counterpart come back as Unspecified. The processor's
        // resultColorSpace and displayColorSpace test for that value to choose a display space.
        return QXImageColorSpaceUnspecified;
    }
}

QColorSpace QXRavxHelper::createColorSpace(int profileType)
{
    if (!ravx::isSupportedColorProfile(profileType))
        return {};
    // Parsing an ICC profile is not free and results are made per render: once per type.
    static std::mutex mutex;
    // Indexed directly by profile type, so the support check above must let through only 0 to 7. A
    // new profile type beyond that needs a larger array.
    static QColorSpace spaces[8];
    std::lock_guard lock(mutex);
    QColorSpace& space = spaces[profileType];
    // A profile that failed to parse leaves its slot invalid, and the next call tries it again.
    if (!space.isValid()) {
        const std::vector<uint8_t>& icc = ravx::iccProfileData(ravx::ImageDataColorProfileType(profileType));
        space = QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(icc.data()), qsizetype(icc.size())));
    }
    return space;
}

QColorSpace QXRavxHelper::colorSpaceForQXImageColorSpace(qint64 colorSpace)
{
    return createColorSpace(colorProfileTypeForColorSpace(colorSpace));
}

QImage QXRavxHelper::createImageWith(const std::shared_ptr<const ravx::RGBImageData>& data, qint64 colorSpace,
                                     quint64 depth)
{
    if (!data || data->isEmpty() || (depth != 8 && depth != 16))
        return {};
    // Shares the caller's pixels. They are replaced by a new buffer only when a conversion is
    // needed, so the caller's data is never modified.
    std::shared_ptr<const ravx::RGBImageData> pixels = data;
    if (colorSpace != QXImageColorSpaceUnspecified) {
        const auto target = colorProfileTypeForColorSpace(colorSpace);
        if (target != data->colorProfile()) {
            auto converted = ravx::convertedToColorProfile(*data, target);
            if (!converted)
                return {};
            converted->clamp();
            pixels = std::move(converted);
        }
    }
    // Taken from the pixels after any conversion, so the tag describes what is really packed.
    // Without a valid space there is no image at all, rather than an untagged one.
    const QColorSpace space = createColorSpace(pixels->colorProfile());
    if (!space.isValid())
        return {};
    const int w = pixels->width(), h = pixels->height();
    QImage image(w, h, depth == 16 ? QImage::Format_RGBX64 : QImage::Format_RGBX8888);
    if (image.isNull())
        return {};
    // Truncation, as the packing has always done: 1.0 gives the top value, 0.5 gives 127 / 32767.
    // A colour conversion lands a few float steps off the value it stands for (white at
    // 0.99999994, level 11 a hair under 11/255): within kRoundOff of a level it is that level.
    // Values outside 0…1 (and NaN) saturate rather than wrap.
    constexpr float kRoundOff = 1.0f / 64.0f;
    // White at 0.99999994 gives about 65534.996 for 16 bits; adding 1/64 passes 65535 and min
    // brings it back to 65535, where plain truncation would give 65534. NaN fails the v > 0 test
    // and becomes 0.
    const auto pack = [](float v, float top) {
        return v > 0.0f ? std::min(v * top + kRoundOff, top) : 0.0f;
    };
    // Rows on the engine's pool: an export's 24 MP packing was a serial pass on the caller.
    ravx::parallelForRows(h, [&](int y0, int y1) {
    // Each band writes only its own scan lines, so bands need no lock. The image must stay
    // unshared until packing ends, because scanLine detaches a shared QImage.
    for (int y = y0; y < y1; ++y) {
        const ravx::PixelRGB<float>* src = pixels->row(y);
        if (depth == 16) {
            auto* dst = reinterpret_cast<quint16*>(image.scanLine(y));
            for (int x = 0; x < w; ++x, dst += 4) {
                dst[0] = quint16(pack(src[x].r, 65535.0f));
                dst[1] = quint16(pack(src[x].g, 65535.0f));
                dst[2] = quint16(pack(src[x].b, 65535.0f));
                dst[3] = 65535;
            }
        } else {
            uchar* dst = image.scanLine(y);
            for (int x = 0; x < w; ++x, dst += 4) {
                dst[0] = uchar(pack(src[x].r, 255.0f));
                dst[1] = uchar(pack(src[x].g, 255.0f));
                dst[2] = uchar(pack(src[x].b, 255.0f));
                dst[3] = 255;
            }
        }
    }
    });
    image.setColorSpace(space);
    return image;
}

QImage QXRavxHelper::createImageWithMaskData(const std::shared_ptr<const ravx::MaskImage>& mask, const QSizeF& size)
{
    // The mask's own dimensions win; `size` counts only without a mask, and its fractions are cut
    // off.
    const int w = mask ? mask->width() : int(size.width());
    const int h = mask ? mask->height() : int(size.height());
    if (w <= 0 || h <= 0)
        return {};
    QImage image(w, h, QImage::Format_RGBA32FPx4_Premultiplied);
    if (image.isNull())
        return {};
    for (int y = 0; y < h; ++y) {
        auto* dst = reinterpret_cast<float*>(image.scanLine(y));
        for (int x = 0; x < w; ++x, dst += 4) {
            // Red and alpha get the same value because the format is premultiplied: a mask value
            // of 0.25 gives (0.25, 0, 0, 0.25).
            const float m = mask ? mask->at(x, y) : 1.0f;
            dst[0] = m;
            dst[1] = 0;
            dst[2] = 0;
            dst[3] = m;
        }
    }
    return image;
}

static std::shared_ptr<ravx::Image> imageOver(std::shared_ptr<ravx::RGBImageData> data)
{
    // Decoders report failure with null, which is passed on instead of an engine image without
    // pixels.
    if (!data)
        return nullptr;
    return ravx::Image::create(std::move(data), ravx::ImageMetadata {});
}

std::shared_ptr<ravx::Image> QXRavxHelper::ravxImagePtrFromRavximagedata(const QByteArray& bytes)
{
    return imageOver(ravx::UncompressedRaster::readTexture(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                           size_t(bytes.size())));
}

std::shared_ptr<ravx::Image> QXRavxHelper::ravxImagePtrFromRavxcompressedimagedata(const QByteArray& bytes)
{
    return imageOver(
        ravx::ImageCompressorProxy::uncompress(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
}

QByteArray QXRavxHelper::compressedImageDataForImage(const std::shared_ptr<ravx::Image>& image)
{
    if (!image)
        return {};
    const auto data = image->imageData(ravx::SizeZero, ravx::RectZero, true);
    const std::vector<uint8_t> bytes = ravx::ImageCompressorProxy::compress(data);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}
