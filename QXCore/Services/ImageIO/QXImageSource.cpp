#include "QXCore/Services/ImageIO/QXImageSource.h"

#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "ravx/metadata/MetadataReader.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include <exiv2/exiv2.hpp>

namespace {

void readExif(Exiv2::Image& image, QVariantMap& properties)
{
    const Exiv2::ExifData& exif = image.exifData();
    auto text = [&](const char* key) -> QString {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        return it == exif.end() ? QString() : QString::fromStdString(it->toString()).trimmed();
    };
    auto number = [&](const char* key) -> std::optional<long> {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        if (it == exif.end() || it->count() == 0)
            return std::nullopt;
        return it->toLong();
    };

    QVariantMap exifDictionary;
    if (const QString date = text("Exif.Photo.DateTimeOriginal"); !date.isEmpty())
        exifDictionary.insert(qximageproperty::ExifDateTimeOriginal, date);
    if (const auto space = number("Exif.Photo.ColorSpace"))
        exifDictionary.insert(qximageproperty::ExifColorSpace, qint64(*space));
    if (!exifDictionary.isEmpty())
        properties.insert(qximageproperty::ExifDictionary, exifDictionary);

    QVariantMap tiff;
    const auto orientation = number("Exif.Image.Orientation");
    if (orientation) {
        tiff.insert(qximageproperty::TIFFOrientation, qint64(*orientation));
        properties.insert(qximageproperty::Orientation, qint64(*orientation));
    }
    if (const QString date = text("Exif.Image.DateTime"); !date.isEmpty())
        tiff.insert(qximageproperty::TIFFDateTime, date);
    if (const QString make = text("Exif.Image.Make"); !make.isEmpty())
        tiff.insert(qximageproperty::TIFFMake, make);
    if (const QString model = text("Exif.Image.Model"); !model.isEmpty())
        tiff.insert(qximageproperty::TIFFModel, model);
    if (const auto compression = number("Exif.Image.Compression"))
        tiff.insert(qximageproperty::TIFFCompression, qint64(*compression));
    if (!tiff.isEmpty())
        properties.insert(qximageproperty::TIFFDictionary, tiff);
}

} // namespace

std::shared_ptr<QXImageSource> QXImageSource::createWithPath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    std::shared_ptr<QXImageSource> source(new QXImageSource);
    source->m_path = path;
    if (!source->properties())
        return {};
    return source;
}

std::shared_ptr<QXImageSource> QXImageSource::createWithData(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    std::shared_ptr<QXImageSource> source(new QXImageSource);
    source->m_data = data;
    if (!source->properties())
        return {};
    return source;
}

std::optional<QVariantMap> QXImageSource::properties() const
{
    QVariantMap properties;
    int width = 0;
    int height = 0;
    int depth = 0;
    try {
        ravx::prepareExiv2();
        Exiv2::Image::AutoPtr image = m_path.isEmpty()
            ? Exiv2::ImageFactory::open(
                reinterpret_cast<const Exiv2::byte*>(m_data.constData()), long(m_data.size()))
            : Exiv2::ImageFactory::open(QFile::encodeName(m_path).toStdString());
        if (image.get()) {
            image->readMetadata();
            width = image->pixelWidth();
            height = image->pixelHeight();
            readExif(*image, properties);
        }
    } catch (const std::exception&) {
        // Not a format Exiv2 knows; Qt may still decode it.
    }

    QBuffer buffer;
    QImageReader reader;
    openReader(reader, buffer);
    if (reader.canRead()) {
        const QSize size = reader.size();
        if (size.isValid()) {
            width = size.width();
            height = size.height();
        }
        depth = reader.imageFormat() == QImage::Format_RGBA64 || reader.imageFormat() == QImage::Format_RGBX64
                || reader.imageFormat() == QImage::Format_Grayscale16
            ? 16
            : 8;
    }
    if (width <= 0 || height <= 0)
        return std::nullopt;
    properties.insert(qximageproperty::PixelWidth, qint64(width));
    properties.insert(qximageproperty::PixelHeight, qint64(height));
    if (depth > 0)
        properties.insert(qximageproperty::Depth, qint64(depth));
    return properties;
}

void QXImageSource::openReader(QImageReader& reader, QBuffer& buffer) const
{
    if (m_path.isEmpty()) {
        buffer.setData(m_data);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    } else {
        reader.setFileName(m_path);
    }
    reader.setDecideFormatFromContent(true);
}

QImage QXImageSource::thumbnail(int maxPixelSize, bool applyTransform) const
{
    if (maxPixelSize <= 0)
        return {};
    QBuffer buffer;
    QImageReader reader;
    openReader(reader, buffer);
    reader.setAutoTransform(applyTransform);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() > maxPixelSize || image.height() > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}
