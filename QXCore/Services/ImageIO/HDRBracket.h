#pragma once

#include <QUrl>
#include <QVariantMap>

#include <optional>

// Capture-time questions of a bracket's image files.
namespace qxhdrbracket {

// The file's image properties, read anew on every call; none without an image source.
std::optional<QVariantMap> metadata(const QUrl& url);
// By capture time (datestamp); files without properties count as the same.
// Negative, zero or positive like QString::compare.
int compareByDatestamp(const QUrl& url, const QUrl& other);

} // namespace qxhdrbracket
