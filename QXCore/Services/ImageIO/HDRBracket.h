#pragma once

#include <QList>
#include <QSize>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

class QXImageSource;

// Capture-time questions of a bracket's image files.
namespace qxhdrbracket {

// The file's image properties, read anew on every call; none without an image source.
std::optional<QVariantMap> metadata(const QUrl& url);
// By capture time (datestamp); files without properties count as the same.
// Negative, zero or positive like QString::compare.
int compareByDatestampWithURL(const QUrl& url, const QUrl& other);

// Whether files can be the exposures of one bracket: each opens, and all share file type,
// stored pixel size (orientation not applied), orientation and bits per component. Each
// check answers the index of the first file that fails it, -1 when none does.
int firstUnopenable(const QList<QUrl>& urls);
int firstOtherFileType(const QList<QUrl>& urls);
int firstOtherPixelSize(const QList<QUrl>& urls);
int firstOtherOrientation(const QList<QUrl>& urls);
int firstOtherBitsPerComponent(const QList<QUrl>& urls);
QSize storedPixelSize(const QUrl& url);
// 1 when absent or unreadable; 0 bits for a source that cannot be read.
int orientationOf(const std::shared_ptr<QXImageSource>& source);
int bitsPerComponentOf(const std::shared_ptr<QXImageSource>& source);

// The first of the checks above that fails, in that order, and the file that fails it.
struct Mismatch {
    enum Kind { Unopenable, FileType, PixelSize, Orientation, BitsPerComponent } kind;
    int index;
};
std::optional<Mismatch> firstMismatch(const QList<QUrl>& urls);

} // namespace qxhdrbracket
