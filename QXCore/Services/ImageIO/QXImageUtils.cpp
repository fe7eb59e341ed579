/*
 * Offers stateless helpers over the engine's reader and QXImageSource: file checks, sizes,
 * metadata dictionaries, thumbnails and camera profile names. Paths are converted by encoded()
 * before they reach the engine. Thumbnails start as the engine's float RGB data, become a QImage
 * in imageFromImageData and are then either fitted to a size or written out as PNG. The metadata
 * functions take QXImageSource's dictionary and remove or reset what would no longer fit a newly
 * written picture, above all the orientation. Failure is reported by an empty value, not by an
 * exception raised here.
 */
#include "QXCore/Services/ImageIO/QXImageUtils.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "QXCore/Services/ImageIO/MetadataDictionary.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "ravx/io/ColorSpace.h"
#include "ravx/io/ImageReader.h"
#include "ravx/io/ImageReaderObjCHelper.h"
#include "ravx/metadata/CamerasProfiles.h"
#include "ravx/metadata/DcpProfile.h"
#include "ravx/metadata/MetadataReader.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent/QtConcurrentMap>

#include <cmath>
#include <numeric>
#include <vector>

namespace {
// Gives the path in the file system's own byte encoding, which can differ from UTF-8, so names
// with accents still reach the right file.
std::string encoded(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Each call gets a flag of its own, starting false. The helpers keep no handle on it, so they
// cannot stop a read through it once it has begun.
ravx::ReadCancelFlag newCancelFlag()
{
    return std::make_shared<std::atomic<bool>>(false);
}
} // namespace

bool QXImageUtils::isRawImage(const QString& path)
{
    return ravx::ImageReader::isRawImageFile(encoded(path));
}

bool QXImageUtils::isDngImage(const QString& path)
{
    return ravx::ImageReader::isDngImageFile(encoded(path));
}

bool QXImageUtils::canOpenImageAtURL(const QUrl& url)
{
    // Full encoding keeps the URL valid as plain bytes: a space travels as %20.
    return ravx::ImageReaderObjCHelper::canOpenImageAtURL(url.toString(QUrl::FullyEncoded).toStdString());
}

int QXImageUtils::colorDepthAtPath(const QString& path)
{
    return ravx::ImageReader::getColorDepth(encoded(path));
}

bool QXImageUtils::getTemperature(float* temperature, float* tint, const QString& path)
{
    // The engine writes into locals, so the caller's values stay untouched on failure. Either
    // pointer may be null when just one value is wanted.
    float t = 0;
    float g = 0;
    if (!ravx::ImageReader::getTemperatureAndTint(t, g, encoded(path)))
        return false;
    if (temperature)
        *temperature = t;
    if (tint)
        *tint = g;
    return true;
}

QByteArray QXImageUtils::exifDataForImageAtPath(const QString& path)
{
    const std::vector<uint8_t> block = ravx::getBinaryExif(encoded(path));
    // Copies the block, because the vector is gone once the function returns. A file without EXIF
    // data gives an empty array.
    return QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size()));
}

QSizeF QXImageUtils::getImageSizeNatively(const QString& path)
{
    const auto source = imageSourceForImageAtPath(path);
    const auto properties = source ? source->properties() : std::nullopt;
    if (!properties)
        return { 0, 0 };
    QSizeF size = qxmetadata::imageSize(*properties);
    // Orientations 5 to 8 include a quarter turn, so the shown picture has its sides swapped:
    // 6000x4000 stored with orientation 6 is reported as 4000x6000. Values 1 to 4 keep the sides.
    if (const auto orientation = qxmetadata::orientation(*properties); orientation && *orientation > 4)
        size.transpose();
    return size;
}

QSizeF QXImageUtils::sizeForImageWithPath(const QString& path)
{
    // Camera RAW other than DNG goes straight to the engine. DNG and ordinary files try their own
    // header first and reach the engine when either side comes out as 0.
    if (!isRawImage(path) || isDngImage(path)) {
        const QSizeF size = getImageSizeNatively(path);
        if (!size.isEmpty())
            return size;
    }
    const auto [width, height] = ravx::ImageReader::getImageSize(encoded(path));
    return { double(width), double(height) };
}

std::shared_ptr<QXImageSource> QXImageUtils::imageSourceForImageAtPath(const QString& path)
{
    if (path.isEmpty()) {
        QXLOG(QStringLiteral("[NSURL fileURLWithPath:%1]").arg(path));
        return {};
    }
    return QXImageSource::createWithPath(path);
}

std::optional<QVariantMap> QXImageUtils::imagePropertiesAtPath(const QString& path)
{
    const auto source = imageSourceForImageAtPath(path);
    auto properties = source ? source->properties() : std::nullopt;
    if (!properties)
        return std::nullopt;
    // The orientation goes from both places that hold it; leaving one behind would let a reader of
    // the result still turn the picture.
    properties->remove(qximageproperty::Orientation);
    QVariantMap tiff = qxmetadata::tiffData(*properties).value_or(QVariantMap {});
    tiff.remove(qximageproperty::TIFFOrientation);
    // `tiff` is a separate map, so the change counts only once it is put back. This also means the
    // result has a TIFF dictionary, perhaps an empty one, even where the file had none. The EXIF
    // one below is rewritten only if it was there.
    properties->insert(qximageproperty::TIFFDictionary, tiff);
    if (auto exif = qxmetadata::exifData(*properties)) {
        exif->remove(qximageproperty::ExifColorSpace);
        properties->insert(qximageproperty::ExifDictionary, *exif);
    }
    return properties;
}

std::optional<QVariantMap> QXImageUtils::metadataWithPath(const QString& path)
{
    const auto source = imageSourceForImageAtPath(path);
    auto metadata = source ? source->properties() : std::nullopt;
    if (!metadata)
        return std::nullopt;
    QVariantMap tiff = qxmetadata::tiffData(*metadata).value_or(QVariantMap {});
    // 1 is the value for a picture stored the way it is shown. Unlike imagePropertiesAtPath, which
    // drops the key, this states it outright, and it keeps the EXIF colour space.
    tiff.insert(qximageproperty::TIFFOrientation, qint64(1));
    metadata->insert(qximageproperty::TIFFDictionary, tiff);
    metadata->remove(qximageproperty::Orientation);
    return metadata;
}

std::optional<QVariantMap> QXImageUtils::metadataWithPath(const QString& path, const QVariantMap& properties)
{
    auto metadata = metadataWithPath(path);
    if (!metadata)
        return std::nullopt;
    const auto given = qxmetadata::tiffData(properties);
    // Compression is the one entry taken over from `properties`; whatever else the caller passes
    // there is ignored. Without it the file's own value, if present, stays.
    if (given && given->contains(qximageproperty::TIFFCompression)) {
        QVariantMap tiff = qxmetadata::tiffData(*metadata).value_or(QVariantMap {});
        tiff.insert(qximageproperty::TIFFCompression, given->value(qximageproperty::TIFFCompression));
        metadata->insert(qximageproperty::TIFFDictionary, tiff);
    }
    return metadata;
}

QImage QXImageUtils::thumbnailJPEGFromImageAtPath(const QString& path, double size, ThumbnailStage* stage)
{
    auto report = [stage](ThumbnailStage s) {
        if (stage)
            *stage = s;
    };
    // Three stages run from cheap to costly, and the first picture wins. `stage`, which may be
    // null, tells the caller which one that was, or None if all three failed.
    QImage image = createCGImageQuickly(path, size);
    if (!image.isNull()) {
        report(ThumbnailStage::Quickly);
        return image;
    }
    const QString extension = QFileInfo(path).suffix().toLower();
    // These two formats skip the native stage and go on to the hard one. The suffix was lowered
    // first, so ".DCR" matches as well.
    if (extension != QLatin1String("dcr") && extension != QLatin1String("mef")) {
        image = createCGImageNatively(path, size);
        if (!image.isNull()) {
            report(ThumbnailStage::Natively);
            return image;
        }
    }
    image = createCGImageHardly(path, size);
    report(image.isNull() ? ThumbnailStage::None : ThumbnailStage::Hardly);
    return image;
}

QByteArray QXImageUtils::thumbnailJPEGDataFromImageAtPath(const QString& path, double size)
{
    const QImage image = thumbnailJPEGFromImageAtPath(path, size);
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Top quality, so this step adds little loss to a thumbnail that may itself come from a JPEG.
    writer.setQuality(100);
    if (!writer.write(image))
        return {};
    return data;
}

// Every thumbnail stage reads through the engine; the pictures reach Qt as they are, with
// their colour space, and are fitted once here.
namespace {
std::shared_ptr<ravx::RGBImageData> quickThumbnail(const QString& path, double size)
{
    // The size goes in as the second value here and as the first in hardThumbnail, with -1 for the
    // other. As just one side is given, callers that need both within a limit pass the result
    // through fittedInside.
    return ravx::ImageReader::instance()->getThumbnailQuickly(encoded(path), { -1, int(size) }, nullptr, newCancelFlag());
}

std::shared_ptr<ravx::RGBImageData> hardThumbnail(const QString& path, double size)
{
    return ravx::ImageReader::instance()->getThumbnailHardly(encoded(path), { int(size), -1 }, nullptr, newCancelFlag());
}

QImage fittedInside(QImage image, double maxPixelSize)
{
    // The fraction is dropped, so 256.9 fits inside 256, and a size below 1 gives a null image.
    const int side = int(maxPixelSize);
    if (image.isNull() || side <= 0)
        return {};
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}
} // namespace

QImage QXImageUtils::createCGImageQuickly(const QString& path, double size)
{
    return fittedInside(imageFromImageData(quickThumbnail(path, size)), size);
}

QImage QXImageUtils::createCGImageHardly(const QString& path, double size)
{
    return fittedInside(imageFromImageData(hardThumbnail(path, size)), size);
}

QImage QXImageUtils::createCGImageNatively(const QString& path, double size)
{
    // The file's own decoder at the size asked (no RAW development), turned upright.
    const auto data = ravx::ImageReader::instance()->readImageData(
        encoded(path), { int(size), int(size) }, ravx::ImageReader::ReadFlagsBase | ravx::ImageReader::ReadFlagNewOpenMethod,
        newCancelFlag());
    // To be kept, the picture must reach the size on at least one side. For 512, a 512x341 result
    // passes, but 160x120 is turned down, and so is a file that is really just 300x200.
    // thumbnailJPEGFromImageAtPath then moves on to the hard stage.
    const QImage image = fittedInside(imageFromImageData(data), size);
    // A decoder that only reaches a smaller picture loses to the engine's full thumbnail.
    if (image.isNull() || (image.width() < size && image.height() < size))
        return {};
    return image;
}

QByteArray QXImageUtils::thumbnailDataQuickly(const QString& path, double size)
{
    // Encodes the engine's picture at the size it came in; unlike createCGImageQuickly, nothing
    // here shrinks it to `size`.
    return thumbnailDataFromImageData(quickThumbnail(path, size));
}

QByteArray QXImageUtils::thumbnailDataHardly(const QString& path, double size)
{
    return thumbnailDataFromImageData(hardThumbnail(path, size));
}

uint8_t QXImageUtils::channelByte(float value)
{
    // Converting a NaN to an integer is undefined in C++, so it is settled as black before the
    // arithmetic.
    if (std::isnan(value))
        return 0;
    // Clamps first, as a float outside 0 to 255 must not be cast to a byte. The cast cuts off and
    // does not round: 0.5 gives 127.5 and so 127, and 255 needs a value of 1.0 or more.
    return uint8_t(std::min(1.0f, std::max(0.0f, value)) * 255.0f);
}

QImage QXImageUtils::imageFromImageData(const std::shared_ptr<ravx::RGBImageData>& data)
{
    if (!data || data->width() <= 0 || data->height() <= 0)
        return {};
    const int width = data->width();
    const int height = data->height();
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    // blockingMap works over a sequence, so the row numbers are put in one to be shared out among
    // threads.
    std::vector<int> rows(static_cast<size_t>(height));
    std::iota(rows.begin(), rows.end(), 0);
    // Each row is written by one worker alone, so no lock is needed. The call returns after the
    // last row, which keeps the captured references valid. `image` must not be copied before that:
    // a shared QImage would detach inside scanLine while other threads write.
    QtConcurrent::blockingMap(rows, [&](int y) {
        const ravx::PixelRGB<float>* source = data->row(y);
        // scanLine allows for the padding of rows to 4 bytes: a width of 5 uses 15 bytes but the
        // next row starts at 16.
        uint8_t* target = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            target[3 * x] = channelByte(source[x].r);
            target[3 * x + 1] = channelByte(source[x].g);
            target[3 * x + 2] = channelByte(source[x].b);
        }
    });
    // This labels the pixels with the profile they are already in and converts no values. Without
    // a valid profile the image stays unlabelled.
    const ravx::ColorSpace space = ravx::createColorSpace(data->colorProfile());
    if (space.isValid())
        image.setColorSpace(QColorSpace::fromIccProfile(QByteArray(
            reinterpret_cast<const char*>(space.iccProfile.data()), qsizetype(space.iccProfile.size()))));
    return image;
}

QByteArray QXImageUtils::thumbnailDataFromImageData(const std::shared_ptr<ravx::RGBImageData>& data)
{
    const QImage image = imageFromImageData(data);
    if (image.isNull())
        return {};
    QByteArray encodedData;
    QBuffer buffer(&encodedData);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "png"))
        return {};
    return encodedData;
}

QByteArray QXImageUtils::encodedDataFromBitmapRGB(
    const uint8_t* bytes, uint32_t width, uint32_t height, const QByteArray& iccProfile)
{
    if (!bytes || width == 0 || height == 0)
        return {};
    // Wraps the caller's memory without copying, so it must stay valid until the call returns. The
    // row length is passed because the input rows are packed: at width 5 they are 15 bytes apart,
    // where Qt would otherwise assume 16.
    QImage image(bytes, int(width), int(height), int(width * 3), QImage::Format_RGB888);
    if (!iccProfile.isEmpty())
        image.setColorSpace(QColorSpace::fromIccProfile(iccProfile));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "png"))
        return {};
    return data;
}

QImage QXImageUtils::createCGImageFromThumbnailData(const QByteArray& data, double size)
{
    if (data.isEmpty())
        return {};
    // Data that cannot be read yields a null source, which newCGImageThumbnailFromImageSource
    // turns into a null image.
    return createCGImageFromImageSource(QXImageSource::createWithData(data), size);
}

QImage QXImageUtils::createCGImageFromImageSource(const std::shared_ptr<QXImageSource>& source, double size)
{
    return newCGImageThumbnailFromImageSource(source, size, true, false);
}

QImage QXImageUtils::newCGImageThumbnailFromImageSource(const std::shared_ptr<QXImageSource>& source,
    double maxPixelSize, bool withTransform, bool /*canUseExistingThumbnail*/)
{
    if (!source)
        return {};
    // The size loses its fraction here, and thumbnail() answers 0 or less with a null image.
    return source->thumbnail(int(maxPixelSize), withTransform);
}

QImage QXImageUtils::cgImageFromCGImage(const QImage& image, const QSize& size, int colorSpace, int depth)
{
    // `depth` is bits per channel. The formats are premultiplied, which QPainter handles directly,
    // and another depth gives a null image.
    QImage::Format format;
    switch (depth) {
    case 8:
        format = QImage::Format_RGBA8888_Premultiplied;
        break;
    case 16:
        format = QImage::Format_RGBA64_Premultiplied;
        break;
    case 32:
        format = QImage::Format_RGBA32FPx4_Premultiplied;
        break;
    default:
        return {};
    }
    if (image.isNull() || size.isEmpty())
        return {};
    static constexpr ravx::ImageDataColorProfileType engineTypes[]
        = { ravx::ColorProfileWorking, ravx::ColorProfileSRGB, ravx::ColorProfileAdobeRGB,
              ravx::ColorProfileProPhoto, ravx::ColorProfileP3 };
    // `colorSpace` is an index into the table, so the order of its entries matters: 1 is sRGB and
    // 4 is P3. A number outside 0 to 4 becomes the invalid type instead of reading past the end.
    const auto type = colorSpace >= 0 && colorSpace < 5 ? engineTypes[colorSpace] : ravx::ColorProfileInvalid;
    QImage result(size, format);
    if (result.isNull())
        return {};
    // A new QImage holds undefined pixels, and a source with transparency would blend with them.
    result.fill(Qt::transparent);
    const ravx::ColorSpace space = ravx::createColorSpace(type);
    if (space.isValid())
        result.setColorSpace(QColorSpace::fromIccProfile(QByteArray(
            reinterpret_cast<const char*>(space.iccProfile.data()), qsizetype(space.iccProfile.size()))));
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The whole image is stretched to `size` without keeping its proportions: 400x300 drawn into
    // 100x100 comes out squeezed. Callers must pass a size of the right shape.
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    painter.end();
    return result;
}

QString QXImageUtils::canonizeDcpName(const QString& name)
{
    // canonizeName changes its argument in place, so it works on a copy.
    std::string text = name.toStdString();
    ravx::CamerasProfiles::canonizeName(text);
    return QString::fromStdString(text);
}

std::optional<QStringList> QXImageUtils::dcpSynonymsForName(const QString& canonicalName)
{
    // An empty name gives no list at all, whereas a name without synonyms gives an empty list.
    if (canonicalName.isEmpty())
        return std::nullopt;
    QStringList names;
    for (const std::string& other : ravx::CamerasProfiles::getAlsoKnownAsNames(canonicalName.toStdString())) {
        // The engine's names are brought into the same canonical form as the input, so they can be
        // compared directly. Names that end up empty are dropped, but repeats are kept.
        const QString canonical = canonizeDcpName(QString::fromStdString(other));
        if (!canonical.isEmpty())
            names.append(canonical);
    }
    return names;
}

bool QXImageUtils::extractDcpFromDng(const QString& dngPath, const QString& destinationPath)
{
    return ravx::extractDngCameraProfile(encoded(dngPath), encoded(destinationPath));
}
