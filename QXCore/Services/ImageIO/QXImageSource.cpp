#include "QXCore/Services/ImageIO/QXImageSource.h"

#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "ravx/io/ImageFormat.h"
#include "ravx/metadata/MetadataReader.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

namespace {

// The "{Exif}" and "{TIFF}" dictionaries and the orientation, from the engine's record.
void insertExif(const ravx::QuorbeckExifData& record, QVariantMap& properties)
{
    auto text = [](const std::string& value) { return QString::fromStdString(value).trimmed(); };
    QVariantMap exifDictionary;
    if (const QString date = text(record.dateTimeOriginal); !date.isEmpty())
        exifDictionary.insert(qximageproperty::ExifDateTimeOriginal, date);
    if (record.colorSpace >= 0)
        exifDictionary.insert(qximageproperty::ExifColorSpace, qint64(record.colorSpace));
    if (!exifDictionary.isEmpty())
        properties.insert(qximageproperty::ExifDictionary, exifDictionary);

    QVariantMap tiff;
    if (record.orientation >= 0) {
        tiff.insert(qximageproperty::TIFFOrientation, qint64(record.orientation));
        properties.insert(qximageproperty::Orientation, qint64(record.orientation));
    }
    if (const QString date = text(record.dateTime); !date.isEmpty())
        tiff.insert(qximageproperty::TIFFDateTime, date);
    if (const QString make = text(record.cameraName); !make.isEmpty())
        tiff.insert(qximageproperty::TIFFMake, make);
    if (const QString model = text(record.cameraModel); !model.isEmpty())
        tiff.insert(qximageproperty::TIFFModel, model);
    if (record.compression >= 0)
        tiff.insert(qximageproperty::TIFFCompression, qint64(record.compression));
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
    const std::string path = QFile::encodeName(m_path).toStdString();
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(m_data.constData()), size_t(m_data.size()));
    const ravx::QuorbeckExifData record
        = m_path.isEmpty() ? ravx::readQuorbeckExif(bytes, std::string()) : ravx::readQuorbeckExif(path);
    insertExif(record, properties);
    width = record.width;
    height = record.height;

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
    if (width <= 0 || height <= 0) {
        // No EXIF and no desktop decoder for the format (JPEG 2000, WebP): the engine's header read.
        std::optional<std::vector<uint8_t>> read;
        if (!m_path.isEmpty())
            read = ravx::readFileBytes(path);
        const std::span<const uint8_t> file = read ? std::span<const uint8_t>(*read) : bytes;
        ravx::ImageFileInfo info;
        if (ravx::readImageInfo(ravx::detectFormat(file, ravx::lowercaseExtension(path)), file, info)) {
            width = info.width;
            height = info.height;
        }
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
