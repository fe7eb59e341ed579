/*
 * Compares the image files of an exposure bracket by capture time and by the traits they must
 * share. The trait checks run one reader over the list and answer the index of the first file that
 * departs from the first one. firstMismatch() runs them in a fixed order and stops at the first
 * failure. Nothing is cached here, so each check opens its files again.
 */
#include "QXCore/Services/ImageIO/HDRBracket.h"

#include "QXCore/Services/ImageIO/MetadataDictionary.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "QXCore/Services/ImageIO/QXImageSource.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"

#include <functional>

namespace qxhdrbracket {

namespace {

std::shared_ptr<QXImageSource> sourceOf(const QUrl& url)
{
    return QXImageSource::createWithPath(url.toLocalFile());
}

// The first file whose value differs from the first file's; -1 when all agree.
template <typename Value> int firstDifferent(const QList<QUrl>& urls, const std::function<Value(const QUrl&)>& value)
{
    if (urls.isEmpty())
        return -1;
    // The first file sets the reference and is never reported itself: for values 8, 8, 16, 8 the
    // answer is 2, and for 16, 8, 8 it is 1 even though the first file is the odd one.
    const Value reference = value(urls.first());
    for (int i = 1; i < urls.size(); ++i)
        if (value(urls[i]) != reference)
            return i;
    return -1;
}

} // namespace

std::optional<QVariantMap> metadata(const QUrl& url)
{
    const auto source = QXImageSource::createWithPath(url.toLocalFile());
    return source ? source->properties() : std::nullopt;
}

int compareByDatestampWithURL(const QUrl& url, const QUrl& other)
{
    const auto mine = metadata(url);
    const auto theirs = metadata(other);
    if (!mine || !theirs)
        return 0;
    // A file with properties but no readable date gets the current time from datestamp(), so it
    // sorts after files captured in the past.
    const QDateTime a = qxmetadata::datestamp(*mine);
    const QDateTime b = qxmetadata::datestamp(*theirs);
    return a < b ? -1 : (b < a ? 1 : 0);
}

int firstUnopenable(const QList<QUrl>& urls)
{
    for (int i = 0; i < urls.size(); ++i)
        if (!QXImageUtils::canOpenImageAtURL(urls[i]))
            return i;
    return -1;
}

int firstOtherFileType(const QList<QUrl>& urls)
{
    return firstDifferent<QString>(urls, [](const QUrl& url) {
        const auto source = sourceOf(url);
        // Files without a source all give an empty type and so agree with one another;
        // firstMismatch() has run the opening check before it gets here.
        return source ? source->typeIdentifier() : QString();
    });
}

QSize storedPixelSize(const QUrl& url)
{
    const auto source = sourceOf(url);
    const auto properties = source ? source->properties() : std::nullopt;
    if (!properties)
        return {};
    // A missing side becomes 0, whereas a file without properties gives the invalid default QSize
    // of -1 by -1, so the two count as different.
    return QSize(properties->value(qximageproperty::PixelWidth).toInt(), properties->value(qximageproperty::PixelHeight).toInt());
}

int firstOtherPixelSize(const QList<QUrl>& urls)
{
    return firstDifferent<QSize>(urls, storedPixelSize);
}

int orientationOf(const std::shared_ptr<QXImageSource>& source)
{
    const auto properties = source ? source->properties() : std::nullopt;
    bool ok = false;
    const int orientation = properties ? properties->value(qximageproperty::Orientation).toInt(&ok) : 0;
    // A missing, non-numeric, zero or negative value becomes 1, so a file without the tag matches
    // one that states orientation 1.
    return ok && orientation > 0 ? orientation : 1;
}

int firstOtherOrientation(const QList<QUrl>& urls)
{
    return firstDifferent<int>(urls, [](const QUrl& url) { return orientationOf(sourceOf(url)); });
}

int bitsPerComponentOf(const std::shared_ptr<QXImageSource>& source)
{
    const auto properties = source ? source->properties() : std::nullopt;
    return properties ? properties->value(qximageproperty::Depth).toInt() : 0;
}

int firstOtherBitsPerComponent(const QList<QUrl>& urls)
{
    // The desktop decoder does not tell every format's depth (TIFF here): the engine's
    // header read answers then.
    return firstDifferent<int>(urls, [](const QUrl& url) {
        // A depth of 0 means that the source did not tell, and only then is the header read by
        // path.
        const int depth = bitsPerComponentOf(sourceOf(url));
        return depth > 0 ? depth : QXImageUtils::colorDepthAtPath(url.toLocalFile());
    });
}

std::optional<Mismatch> firstMismatch(const QList<QUrl>& urls)
{
    // The order decides what gets reported: a file that differs in both type and size is reported
    // as FileType. Opening comes first because the later readers fall back to default values for
    // files they cannot read.
    const std::pair<Mismatch::Kind, int (*)(const QList<QUrl>&)> checks[] = { { Mismatch::Unopenable, firstUnopenable },
        { Mismatch::FileType, firstOtherFileType }, { Mismatch::PixelSize, firstOtherPixelSize },
        { Mismatch::Orientation, firstOtherOrientation }, { Mismatch::BitsPerComponent, firstOtherBitsPerComponent } };
    for (const auto& [kind, check] : checks) {
        if (const int index = check(urls); index >= 0)
            return Mismatch { kind, index };
    }
    return std::nullopt;
}

} // namespace qxhdrbracket
