#pragma once

#include "QXCore/Services/ImageIO/QXImageSource.h"
#include "ravx/core/ImageData.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

// File-level image services outside a document: what a file is, its pixel size
// with orientation applied, thumbnails with their three-stage fall-back between the
// engine and the desktop decoder, and metadata prepared for an exported file.
// Stateless; safe from any thread. Engine thumbnails travel as PNG data (lossless,
// with the colour profile embedded) because Qt here decodes no TIFF.
class QXImageUtils {
public:
    QXImageUtils() = delete;

    // Which stage of thumbnailJPEGFromImageAtPath() made the picture.
    enum class ThumbnailStage { None, Quickly, Natively, Hardly };

    static bool isRawImage(const QString& path);
    static bool isDngImage(const QString& path);
    static bool canOpenImageAtURL(const QUrl& url);
    static int colorDepthAtPath(const QString& path);
    // True when both values were filled.
    static bool getTemperature(float* temperature, float* tint, const QString& path);
    // The file's raw EXIF block (TIFF-structured), empty when it has none.
    static QByteArray exifDataForImageAtPath(const QString& path);

    // Width and height as shown. The desktop decoder answers for everything but RAW
    // files other than DNG; the engine answers for those and when the decoder cannot.
    static QSizeF sizeForImageWithPath(const QString& path);
    // The decoder's size, sides swapped for orientations 5 to 8; zero without a source.
    static QSizeF getImageSizeNatively(const QString& path);

    static std::shared_ptr<QXImageSource> imageSourceForImageAtPath(const QString& path);
    // Properties for writing into an exported file: no orientation at the top or in
    // "{TIFF}" (an empty "{TIFF}" when the file had none), no EXIF colour space.
    static std::optional<QVariantMap> imagePropertiesAtPath(const QString& path);
    // The file's metadata with the TIFF orientation set to 1.
    static std::optional<QVariantMap> metadataWithPath(const QString& path);
    // The same, taking the TIFF compression of `properties` when they have one.
    static std::optional<QVariantMap> metadataWithPath(const QString& path, const QVariantMap& properties);

    // Longest side `size`, all three read by the engine: the embedded thumbnail, else the
    // file's own decoder without RAW development (not for "dcr" and "mef" files; refused when
    // smaller than `size` both ways), else the thumbnail of the image itself. Null when all
    // three fail.
    static QImage thumbnailJPEGFromImageAtPath(
        const QString& path, double size, ThumbnailStage* stage = nullptr);
    // That thumbnail as JPEG data at full quality; empty when there is none.
    static QByteArray thumbnailJPEGDataFromImageAtPath(const QString& path, double size);
    static QImage createCGImageQuickly(const QString& path, double size);
    static QImage createCGImageHardly(const QString& path, double size);
    static QImage createCGImageNatively(const QString& path, double size);

    // Engine thumbnails as encoded data: quickly asks (-1, s) of the embedded
    // thumbnail, hardly (s, -1) of the image itself.
    static QByteArray thumbnailDataQuickly(const QString& path, double size);
    static QByteArray thumbnailDataHardly(const QString& path, double size);
    static QByteArray thumbnailDataFromImageData(const std::shared_ptr<ravx::RGBImageData>& data);
    // Engine pixels as 8-bit RGB (channelByte) carrying their colour space; null for none.
    static QImage imageFromImageData(const std::shared_ptr<ravx::RGBImageData>& data);
    static QImage createCGImageFromThumbnailData(const QByteArray& data, double size);
    static QImage createCGImageFromImageSource(const std::shared_ptr<QXImageSource>& source, double size);
    // The existing-thumbnail flag is accepted for callers' sake; the decoder always
    // works from the full image.
    static QImage newCGImageThumbnailFromImageSource(const std::shared_ptr<QXImageSource>& source,
        double maxPixelSize, bool withTransform, bool canUseExistingThumbnail);
    // 8-bit RGB rows (width·3 bytes each) with an ICC profile, encoded losslessly.
    static QByteArray encodedDataFromBitmapRGB(
        const uint8_t* bytes, uint32_t width, uint32_t height, const QByteArray& iccProfile);
    // One float channel as a byte: clamped to 0..1, times 255, truncated; NaN gives 0.
    static uint8_t channelByte(float value);

    // The image redrawn at `size` in the colour space of the image colour-space code
    // (0..4; others give the engine's invalid type and so no profile) with `depth` bits
    // per channel (8, 16 or 32), four channels, premultiplied alpha last. Null for
    // another depth or an empty size.
    static QImage cgImageFromCGImage(const QImage& image, const QSize& size, int colorSpace, int depth);

    // Camera profiles: names meet only in the engine's canonical form.
    static QString canonizeDcpName(const QString& name);
    // The camera's names, canonical, empty ones dropped, in the engine's order; none for an empty name.
    static std::optional<QStringList> dcpSynonymsForName(const QString& canonicalName);
    static bool extractDcpFromDng(const QString& dngPath, const QString& destinationPath);
};
