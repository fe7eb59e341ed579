#pragma once

#include <QDateTime>
#include <QSizeF>
#include <QVariant>

#include <optional>

// Readers of an image-properties dictionary (keys in QXImagePropertyKeys.h).
namespace qxmetadata {

// "yyyy:MM:dd HH:mm:ss", the form EXIF and TIFF write dates in.
inline const QString DateFormat = QStringLiteral("yyyy:MM:dd HH:mm:ss");

std::optional<QVariantMap> exifData(const QVariantMap& properties);
std::optional<QVariantMap> tiffData(const QVariantMap& properties);
// (pixel width, pixel height) in single precision; 0 for a missing side.
QSizeF imageSize(const QVariantMap& properties);
std::optional<int> orientation(const QVariantMap& properties);
// The EXIF capture time, else the TIFF date-time, else now (local time); never null.
QDateTime datestamp(const QVariantMap& properties);

} // namespace qxmetadata
