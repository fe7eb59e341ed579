#pragma once

#include <QByteArray>
#include <QImage>
#include <QVariantMap>

#include <optional>

// An image encoded as JPEG in memory, carrying an EXIF dictionary (as in an
// image-properties dictionary's "{Exif}": tag names such as "ExposureTime" to
// values) when one is given; names that are no EXIF tag are left out. Quality
// runs from 0 to 1. Nothing when the image cannot be encoded.
namespace qxjpeg {
std::optional<QByteArray> jpegData(const QImage& image, double quality, const QVariantMap& exifDictionary = {});
}
