#pragma once

#include "QXCore/ImageProcessing/QXImageColorSpace.h"
#include "ravx/core/Image.h"
#include "ravx/core/ImageData.h"

#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QSizeF>

#include <memory>

// Between engine pixel data and the rest of the core: images for display and export,
// the mask overlay, colour-space mapping and the two texture file forms. Stateless.
class QXRavxHelper {
public:
    static ravx::ImageDataColorProfileType colorProfileTypeForColorSpace(qint64 colorSpace);
    static qint64 colorSpaceForColorProfileType(int profileType);
    // The Qt colour space of a result image in `colorSpace` (invalid for an unknown one).
    static QColorSpace colorSpaceForQXImageColorSpace(qint64 colorSpace);
    static QColorSpace createColorSpace(int profileType);

    // Packs the data into an image of 8 or 16 bits per channel (values truncated, not
    // rounded); a null image for no data or any other depth. A colour space other than
    // Unspecified converts (and clamps) when its profile differs from the data's.
    static QImage createImageWith(const std::shared_ptr<const ravx::RGBImageData>& data, qint64 colorSpace,
                                  quint64 depth);
    static QImage createImageWith(const std::shared_ptr<const ravx::RGBImageData>& data)
    {
        return createImageWith(data, QXImageColorSpaceUnspecified, 16);
    }
    // Premultiplied red at the mask's opacity; opaque red of `size` without mask data.
    static QImage createImageWithMaskData(const std::shared_ptr<const ravx::MaskImage>& mask, const QSizeF& size);

    // Uncompressed texture (width, height, then width × height × 3 floats): sizes checked
    // before anything is allocated; null for a damaged file.
    static std::shared_ptr<ravx::Image> ravxImagePtrFromRavximagedata(const QByteArray& bytes);
    static std::shared_ptr<ravx::Image> ravxImagePtrFromRavxcompressedimagedata(const QByteArray& bytes);
    // Empty for no image or when compression failed.
    static QByteArray compressedImageDataForImage(const std::shared_ptr<ravx::Image>& image);
};
