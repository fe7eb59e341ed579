#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class QBuffer;
class QImageReader;

// The desktop's own image decoder over one file or one block of data: the
// properties of its first image (pixel size, orientation, "{Exif}" and "{TIFF}"
// dictionaries, keys in QXImagePropertyKeys.h; read by the engine) and
// thumbnails decoded by Qt. It knows the formats Qt decodes here (JPEG, PNG, …),
// not camera RAW files.
class QXImageSource {
public:
    // Empty when the file is missing or no image can be read from it.
    static std::shared_ptr<QXImageSource> createWithPath(const QString& path);
    static std::shared_ptr<QXImageSource> createWithData(const QByteArray& data);

    // The first image's properties; none when nothing can be read.
    std::optional<QVariantMap> properties() const;
    // The first image fitted inside maxPixelSize (never enlarged), turned upright by
    // its EXIF orientation when `applyTransform`; null on failure.
    QImage thumbnail(int maxPixelSize, bool applyTransform) const;
    // The file's type identifier ("public.jpeg", "public.png", "public.tiff",
    // "public.jpeg-2000", "org.webmproject.webp", "com.adobe.raw-image" for DNG,
    // "public.camera-raw-image" for other RAW files); empty when unknown.
    QString typeIdentifier() const;
    // The image data is all there: a JPEG ends in its end-of-image marker; other
    // files are complete once their header read.
    bool isComplete() const;

private:
    QXImageSource() = default;
    // Points the reader at the file or at the data (through `buffer`, which must outlive it).
    void openReader(QImageReader& reader, QBuffer& buffer) const;
    // The first bytes of the file or data.
    QByteArray header() const;
    QString m_path;
    QByteArray m_data;
};
