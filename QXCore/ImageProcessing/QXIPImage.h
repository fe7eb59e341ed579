#pragma once

#include "QXCore/ImageProcessing/QXImageColorSpace.h"
#include "QXCore/ImageProcessing/QXImageProtocol.h"
#include "ravx/core/ImageData.h"

#include <QColorSpace>
#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <mutex>
#include <optional>

// The image the core hands out: a render result, a layer or mask preview. Wraps engine
// pixel data, mask data or a ready QImage, and makes the QImage from engine data once,
// on first use, in the colour space and depth chosen at creation. Safe from any thread.
class QXIPImage : public QXImageProtocol, public std::enable_shared_from_this<QXIPImage> {
public:
    explicit QXIPImage(QImage image);
    // Null when there is no data (the designated initialiser).
    static std::shared_ptr<QXIPImage> imageWithImageData(std::shared_ptr<const ravx::RGBImageData> data,
                                                          qint64 colorspace, quint64 depth,
                                                          bool shouldClampImageData = false);
    // The data's own colour space, 16 bits.
    static std::shared_ptr<QXIPImage> imageWithImageData(std::shared_ptr<const ravx::RGBImageData> data,
                                                          bool shouldClampImageData = false);
    // A mask preview; its size is the mask's own when there is mask data.
    static std::shared_ptr<QXIPImage> imageWithMaskData(std::shared_ptr<const ravx::MaskImage> mask, const QSizeF& size);
    // The image redrawn in a colour space and depth when either differs (8-bit by default).
    static std::shared_ptr<QXIPImage> imageWithImage(const QImage& image, qint64 colorspace = QXImageColorSpaceUnspecified,
                                                      quint64 depth = 8);

    // The colour space in which the editor shows result images.
    static QColorSpace imageColorSpace() { return QColorSpace(QColorSpace::SRgb); }

    // Made on first call; a null image without data or for an unsupported depth (tried
    // again on the next call).
    QImage image() const override;
    // Ready: at once on the calling thread. Else made on a background thread, while the
    // image still lives, and handed over there.
    void getImage(ImageHandler handler) const override;
    // A new image of the engine data in another colour space and depth, not clamped;
    // null without engine data.
    QImage imageWithColorspace(qint64 colorspace, quint64 depth) const;
    bool colorProfileMatchesWithColorSpace(qint64 colorspace) const;
    // The engine data, clamped first when that is still due.
    std::shared_ptr<const ravx::RGBImageData> imageData() const;
    // The engine data as held, and whether clamping it is still due: for a reader that clamps
    // as it converts, so that no clamped copy is made.
    std::shared_ptr<const ravx::RGBImageData> imageDataLeavingClamp(bool& clampDue) const;
    void clampIfNeeded() const;
    // A render result that kept the result before it (`basis`) but for `rows` (pixel rows and
    // columns from the top left): told once, before the image is handed out.
    void setKeptFrom(const std::shared_ptr<const ravx::RGBImageData>& basis, const QRect& rows);
    // Where this image's pixels may differ from `shown`'s, when it was told it kept them and
    // still holds the pixels it was made of (not a clamped copy); nothing otherwise.
    std::optional<QRect> changedFrom(const ravx::RGBImageData* shown) const;

    quint64 imageWidth() const override { return quint64(m_imageWidth); }
    quint64 imageHeight() const override { return quint64(m_imageHeight); }
    QSizeF size() const { return { m_imageWidth, m_imageHeight }; }
    bool isMask() const { return m_isMaskPreview; }
    qint64 colorspace() const { return m_colorspace; }
    quint64 depth() const { return m_depth; }
    QColorSpace colorSpace() const;

    // Derived images; the receiver never changes. `self` is the receiver's own owner, so
    // that an unchanged result can be the receiver itself.
    static std::shared_ptr<QXIPImage> tileForRect(const std::shared_ptr<QXIPImage>& self, const QRectF& rect,
                                                  const QSizeF& size);
    std::shared_ptr<QXIPImage> imageWithCropRect(const QRectF& rect, double cropAngle) const;
    static std::shared_ptr<QXIPImage> imageByApplyingOrientation(const std::shared_ptr<QXIPImage>& self,
                                                                 quint64 orientation);
    std::shared_ptr<QXIPImage> imageByApplyingOrientation(quint64 orientation, qint64 colorspace, quint64 depth) const;
    std::shared_ptr<QXIPImage> updatedImageWithImage(const QXIPImage& other, const QRectF& rect) const;
    QImage resize(const QSizeF& size) const;

private:
    QXIPImage() = default;
    void clampLocked() const;

    mutable std::mutex m_mutex;
    mutable QImage m_image;
    mutable std::shared_ptr<const ravx::RGBImageData> m_cppImageData;
    mutable std::shared_ptr<const ravx::MaskImage> m_maskData;
    qint64 m_colorspace = QXImageColorSpaceUnspecified;
    quint64 m_depth = 16;
    double m_imageWidth = 0;
    double m_imageHeight = 0;
    mutable bool m_shouldClampImageData = false;
    std::weak_ptr<const ravx::RGBImageData> m_keptFrom; // weak: the engine reuses what nobody holds
    const ravx::RGBImageData* m_keptFromData = nullptr; // the pixels it was told of
    QRect m_changedRows;
    bool m_isMaskPreview = false;
};
