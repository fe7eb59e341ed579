/*
 * Answers questions about one picture held as a path or as bytes in memory: its properties, type,
 * completeness and a small preview. An empty m_path marks the in-memory kind, and the methods
 * branch on it. Both factories run properties() once as a probe and give out no source when it
 * finds no size. No result is stored, so a later call reads the file again and can differ if the
 * file has changed. Size comes from the engine's record, then from Qt, then from the engine's
 * header read, while type and colour model rest on the first bytes from header().
 */
#include "QXCore/Services/ImageIO/QXImageSource.h"

#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "ravx/core/FileBytes.h"
#include "ravx/format/FormatProbe.h"
#include "ravx/io/ImageFormat.h"
#include "ravx/metadata/MetadataReader.h"

#include <tiffio.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

// Enough of a file's start for its signature and a JPEG's frame header behind large
// EXIF and ICC segments.
constexpr qint64 kHeaderBytes = 1 << 20;

// The number of components of a JPEG frame header; 0 when none is found.
int jpegComponents(const QByteArray& bytes)
{
    // Walks the segments after the two-byte start marker. Each is FF, a marker byte, then a
    // big-endian length, until a frame header turns up. Bytes are read unsigned, since a plain
    // char could compare as negative against 0xFF.
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return 0;
    qsizetype at = 2;
    while (at + 4 <= n) {
        if (b[at] != 0xFF)
            return 0;
        const uint8_t marker = b[at + 1];
        // Extra FF bytes may pad the space before a marker, so step one byte and look again
        // instead of taking the next bytes as a length.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const qsizetype length = (qsizetype(b[at + 2]) << 8) | b[at + 3];
        // C4, C8 and CC lie within the frame range but are not frame headers (C4 holds Huffman
        // tables, CC arithmetic-coding conditions), so they are skipped like other segments.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // The count follows marker (2), length (2), precision (1), height (2) and width (2), hence
        // offset 9. A frame header starting at byte 2 has it at byte 11. If the header is cut off
        // before that byte, the answer is 0.
        if (frame)
            return at + 9 < n ? b[at + 9] : 0;
        if (length < 2)
            return 0;
        // The length counts its own two bytes but not the marker's. A segment at 2 with length 16
        // therefore puts the next marker at 2 + 2 + 16 = 20.
        at += 2 + length;
    }
    return 0;
}

// Returning non-zero tells libtiff the message has been dealt with, so it does not go on to the
// process-wide handler and print.
int quietTiff(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// A 16-bit field of the TIFF's first directory (photometric interpretation, bits per sample).
std::optional<uint16_t> tiffField(const QString& path, uint32_t tag)
{
    // The handlers are set for this one open, leaving libtiff's global ones alone for other users
    // in the process. The options may be freed straight after the open, whether or not it
    // succeeded.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quietTiff, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quietTiff, nullptr);
    TIFF* tiff = TIFFOpenExt(QFile::encodeName(path).constData(), "r", options);
    TIFFOpenOptionsFree(options);
    if (!tiff)
        return std::nullopt;
    // libtiff writes through an untyped variable argument, so the variable must be exactly as wide
    // as the tag's value. Pass just tags with a single 16-bit value here. A tag with a libtiff
    // default, such as bits per sample (1), counts as found even when the file leaves it out.
    uint16_t value = 0;
    const bool found = TIFFGetFieldDefaulted(tiff, tag, &value) == 1;
    TIFFClose(tiff);
    return found ? std::optional<uint16_t>(value) : std::nullopt;
}

QString colorModelForPhotometric(uint16_t photometric)
{
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        return qximageproperty::ColorModelGray;
    case PHOTOMETRIC_SEPARATED:
        return qximageproperty::ColorModelCMYK;
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB:
        return qximageproperty::ColorModelLab;
    // Palette and YCbCr files land here too, as their pixels decode to RGB.
    default:
        return qximageproperty::ColorModelRGB;
    }
}

// The "{Exif}" and "{TIFF}" dictionaries and the orientation, from the engine's record.
void insertExif(const ravx::QuorbeckExifData& record, QVariantMap& properties)
{
    // Blank text and negative numbers in the record stand for "not there" and get no key, so a key
    // that is present carries a real value. Trimming comes first, which makes a field of spaces
    // count as blank.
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
        // The orientation is stored twice, here and at the top level. Code that changes or drops
        // it has to handle both places.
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
    // The properties are thrown away; the call is made to learn whether a picture size can be
    // found at all.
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
    // Views m_data without copying it, and is empty for a source made from a path.
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(m_data.constData()), size_t(m_data.size()));
    const ravx::QuorbeckExifData record
        = m_path.isEmpty() ? ravx::readQuorbeckExif(bytes, std::string()) : ravx::readQuorbeckExif(path);
    insertExif(record, properties);
    width = record.width;
    height = record.height;

    // The reader keeps a pointer to the buffer, so the buffer is declared first and thereby
    // destroyed last.
    QBuffer buffer;
    QImageReader reader;
    openReader(reader, buffer);
    if (reader.canRead()) {
        const QSize size = reader.size();
        if (size.isValid()) {
            // Qt's size replaces the one from the metadata, which may be absent or stale after an
            // edit. It is the stored size, before any turn by the orientation.
            width = size.width();
            height = size.height();
        }
        // Bits per channel, not per pixel: the three 16-bit formats give 16, and whatever else Qt
        // reports gives 8.
        depth = reader.imageFormat() == QImage::Format_RGBA64 || reader.imageFormat() == QImage::Format_RGBX64
                || reader.imageFormat() == QImage::Format_Grayscale16
            ? 16
            : 8;
    }
    if (width <= 0 || height <= 0) {
        // No EXIF and no desktop decoder for the format (JPEG 2000, WebP): the engine's header read.
        std::optional<ravx::FileBytes> read;
        if (!m_path.isEmpty())
            read = ravx::readFileBytes(path);
        // The span points into `read`, which is why that is declared outside the branch that fills
        // it. If the file could not be read, the span falls back to `bytes`, empty for a path, and
        // the size stays unset.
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
    QString model = qximageproperty::ColorModelRGB;
    const QByteArray head = header();
    const ravx::ImageFileFormat format = ravx::detectFormat(
        std::span(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size())),
        ravx::lowercaseExtension(path));
    // No desktop decoder for TIFF here: its depth is what its directory says.
    if (depth <= 0 && format == ravx::ImageFileFormat::Tiff && !m_path.isEmpty())
        depth = tiffField(m_path, TIFFTAG_BITSPERSAMPLE).value_or(0);
    // An unknown depth leaves the key out instead of storing 0.
    if (depth > 0)
        properties.insert(qximageproperty::Depth, qint64(depth));
    if (format == ravx::ImageFileFormat::Jpeg) {
        // One component is gray and four are CMYK. Three, or 0 when no frame header was found
        // within the header bytes, give RGB.
        const int components = jpegComponents(head);
        model = components == 1 ? qximageproperty::ColorModelGray
            : components == 4   ? qximageproperty::ColorModelCMYK
                                : qximageproperty::ColorModelRGB;
    } else if (format == ravx::ImageFileFormat::Tiff && !m_path.isEmpty()) {
        if (const std::optional<uint16_t> photometric = tiffField(m_path, TIFFTAG_PHOTOMETRIC))
            model = colorModelForPhotometric(*photometric);
    }
    properties.insert(qximageproperty::ColorModel, model);
    return properties;
}

QByteArray QXImageSource::header() const
{
    if (m_path.isEmpty())
        return m_data.left(kHeaderBytes);
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kHeaderBytes);
}

QString QXImageSource::typeIdentifier() const
{
    const QByteArray head = header();
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()));
    switch (ravx::detectFormat(bytes, ravx::lowercaseExtension(QFile::encodeName(m_path).toStdString()))) {
    case ravx::ImageFileFormat::Jpeg:
        return QStringLiteral("public.jpeg");
    case ravx::ImageFileFormat::Png:
        return QStringLiteral("public.png");
    case ravx::ImageFileFormat::Tiff:
        return QStringLiteral("public.tiff");
    case ravx::ImageFileFormat::Jpeg2000:
        return QStringLiteral("public.jpeg-2000");
    case ravx::ImageFileFormat::Webp:
        return QStringLiteral("org.webmproject.webp");
    case ravx::ImageFileFormat::Raw:
        // A DNG is known by its version tag in the first bytes or by its suffix in either case.
        // In-memory data has no suffix, so there the tag alone decides.
        return ravx::hasDngVersion(bytes) || QFileInfo(m_path).suffix().compare(u"dng", Qt::CaseInsensitive) == 0
            ? QStringLiteral("com.adobe.raw-image")
            : QStringLiteral("public.camera-raw-image");
    case ravx::ImageFileFormat::Unknown:
        break;
    }
    return {};
}

bool QXImageSource::isComplete() const
{
    if (!properties())
        return false;
    if (typeIdentifier() != QStringLiteral("public.jpeg"))
        return true;
    // A cut-off copy ends inside the scan; some cameras append data after the end marker.
    constexpr qint64 kTail = 1 << 20;
    QByteArray tail;
    if (m_path.isEmpty()) {
        tail = m_data.right(kTail);
    } else {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // A file shorter than the tail would give a negative offset. At 100 KB, 102400 - 1048576
        // is raised to 0 and the whole file is read.
        file.seek(std::max<qint64>(0, file.size() - kTail));
        tail = file.readAll();
    }
    return tail.contains(QByteArray("\xFF\xD9", 2));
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
    // The content picks the decoder, so a PNG named ".jpg" still opens.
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
    // Scaling happens after the turn, and the box is square, so the limit holds for either
    // orientation. With a limit of 1000, 4000x3000 becomes 1000x750, while 800x600 is returned as
    // it is.
    if (image.width() > maxPixelSize || image.height() > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}
