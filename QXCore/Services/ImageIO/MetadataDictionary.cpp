/*
 * Picks typed values out of an image-properties dictionary, treating absent or wrongly typed
 * entries as missing. The capture date is sought in the EXIF part, then in the TIFF part, and at
 * last replaced by the current time.
 */
#include "QXCore/Services/ImageIO/MetadataDictionary.h"

#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"

namespace qxmetadata {

namespace {
std::optional<QVariantMap> subDictionary(const QVariantMap& properties, const QString& key)
{
    const auto it = properties.constFind(key);
    if (it == properties.constEnd() || it->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return it->toMap();
}

QDateTime parsed(const std::optional<QVariantMap>& dictionary, const QString& key)
{
    if (!dictionary)
        return {};
    const QString text = dictionary->value(key).toString();
    if (text.isEmpty())
        return {};
    QDateTime date = QDateTime::fromString(text, DateFormat);
    // The date text names no time zone, so it is taken as local time, in line with the
    // current-time fallback in datestamp().
    if (date.isValid())
        date.setTimeSpec(Qt::LocalTime);
    return date;
}
} // namespace

std::optional<QVariantMap> exifData(const QVariantMap& properties)
{
    return subDictionary(properties, qximageproperty::ExifDictionary);
}

std::optional<QVariantMap> tiffData(const QVariantMap& properties)
{
    return subDictionary(properties, qximageproperty::TIFFDictionary);
}

QSizeF imageSize(const QVariantMap& properties)
{
    const float width = properties.value(qximageproperty::PixelWidth).toFloat();
    const float height = properties.value(qximageproperty::PixelHeight).toFloat();
    return { double(width), double(height) };
}

std::optional<int> orientation(const QVariantMap& properties)
{
    const auto it = properties.constFind(qximageproperty::Orientation);
    if (it == properties.constEnd())
        return std::nullopt;
    bool ok = false;
    const int value = it->toInt(&ok);
    // An entry that does not convert to a number gives none instead of 0; the number itself is not
    // range-checked.
    return ok ? std::optional<int>(value) : std::nullopt;
}

QDateTime datestamp(const QVariantMap& properties)
{
    QDateTime date = parsed(exifData(properties), qximageproperty::ExifDateTimeOriginal);
    // An EXIF date that is present but does not parse also leads here: "0000:00:00 00:00:00" has
    // no valid month, so the TIFF date is tried next.
    if (!date.isValid())
        date = parsed(tiffData(properties), qximageproperty::TIFFDateTime);
    return date.isValid() ? date : QDateTime::currentDateTime();
}

} // namespace qxmetadata
