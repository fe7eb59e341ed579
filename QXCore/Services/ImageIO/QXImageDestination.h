#pragma once

#include "Platform/QXError.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Writes one image to a file or to memory in one of the save types, with an image-
// properties dictionary (quality, depth, DPI and the "{TIFF}" compression and
// resolution) and the metadata of a source image file copied over (orientation 1).
// The image's colour space is embedded as its ICC profile. A file appears only
// once complete: a failed write leaves nothing and keeps an older file.
class QXImageDestination {
public:
    static inline const QString ErrorDomain = QStringLiteral("QXImageDestination");
    enum ErrorCode : qint64 { NoImage = 1, UnknownType = 2, EncodingFailed = 3, WriteFailed = 4 };

    static inline const QString TypeJPEG = QStringLiteral("public.jpeg");
    static inline const QString TypePNG = QStringLiteral("public.png");
    static inline const QString TypeTIFF = QStringLiteral("public.tiff");
    static inline const QString TypeJPEG2000 = QStringLiteral("public.jpeg-2000");
    static inline const QString TypePhotoshop = QStringLiteral("com.adobe.photoshop-image");
    static inline const QString TypePDF = QStringLiteral("com.adobe.pdf");

    // The types written, in menu order, and their readable names.
    static const QStringList& saveTypes();
    static QStringList readableSaveTypesForSaveTypes(const QStringList& types);
    static QString fileExtensionForType(const QString& type);
    // The written type a file name's extension names (jpg, jpeg, png, tif, tiff, jp2, psd,
    // pdf in any letter case); empty for any other name.
    static QString typeForFileName(const QString& name);
    // Where a name typed into a save panel and the type chosen there lead, so that the bytes
    // always match the name: the typed extension's type when it is one we write, else the
    // chosen type with its extension added to the name.
    struct Target {
        QString path;
        QString type;
    };
    static Target targetForTypedPath(const QString& path, const QString& chosenType);

    // Encoded bytes; nothing (with the reason) when the image or type cannot be written.
    static std::optional<QByteArray> encode(const QImage& image, const QString& type,
                                            const QVariantMap& properties, const QString& metadataSourcePath = {},
                                            QXError* error = nullptr);
    static bool writeToFile(const QImage& image, const QString& path, const QString& type,
                            const QVariantMap& properties, const QString& metadataSourcePath = {},
                            QXError* error = nullptr);

    // The source file's EXIF, IPTC and XMP copied onto encoded bytes of a written
    // type, upright (orientation 1); the bytes unchanged when the source has none. Without
    // `keepExifColorSpace` the EXIF colour-space entry stays behind. `encode` keeps it unless
    // the properties have an "{Exif}" dictionary without "ColorSpace".
    static QByteArray withSourceMetadata(const QByteArray& encoded, const QString& sourcePath,
                                         bool keepExifColorSpace = true);
};
