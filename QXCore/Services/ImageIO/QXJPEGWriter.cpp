/*
 * Encodes the image once, then, if a dictionary came, has Exiv2 rewrite the finished JPEG in
 * memory with those tags, leaving the compressed pixels alone. A failure in the metadata step
 * falls back to the plain JPEG; only a null image or a failed encoding gives nothing.
 */
#include "QXCore/Services/ImageIO/QXJPEGWriter.h"

#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"

#include "ravx/metadata/MetadataReader.h"

#include <exiv2/exiv2.hpp>

namespace qxjpeg {

std::optional<QByteArray> jpegData(const QImage& image, double quality, const QVariantMap& exifDictionary)
{
    if (image.isNull())
        return std::nullopt;
    // The exports' encoder: bands on every core, the pixels Qt's writer gave.
    const std::optional<QByteArray> encoded = QXImageDestination::encode(
        image, QXImageDestination::TypeJPEG, {{qximageproperty::LossyCompressionQuality, quality}}, {});
    if (!encoded)
        return std::nullopt;
    const QByteArray& bytes = *encoded;
    if (exifDictionary.isEmpty())
        return bytes;
    try {
        ravx::prepareExiv2();
        Exiv2::ExifData exif;
        for (auto it = exifDictionary.cbegin(); it != exifDictionary.cend(); ++it) {
            try {
                // "ExposureTime" becomes "Exif.Photo.ExposureTime"; an unknown name throws here,
                // and the inner catch drops that one entry while the loop goes on.
                const Exiv2::ExifKey key("Exif.Photo." + it.key().toStdString());
                exif[key.key()] = it.value().toString().toStdString();
            } catch (const Exiv2::Error&) {
                // Not an EXIF tag name: left out.
            }
        }
        if (exif.empty())
            return bytes;
        auto file = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()));
        // Read first so that what else the encoder wrote is written back; the EXIF block alone is
        // then replaced.
        file->readMetadata();
        file->setExifData(exif);
        file->writeMetadata();
        Exiv2::BasicIo& io = file->io();
        // read() starts at the current position, so without rewinding the result could miss the
        // start of the file.
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf written = io.read(long(io.size()));
        return QByteArray(reinterpret_cast<const char*>(written.pData_), qsizetype(written.size_));
    } catch (const Exiv2::Error&) {
        // The pixels matter more than the metadata.
        return bytes;
    }
}

} // namespace qxjpeg
