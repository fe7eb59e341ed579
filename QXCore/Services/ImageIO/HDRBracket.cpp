#include "QXCore/Services/ImageIO/HDRBracket.h"

#include "QXCore/Services/ImageIO/MetadataDictionary.h"
#include "QXCore/Services/ImageIO/QXImageSource.h"

namespace qxhdrbracket {

std::optional<QVariantMap> metadata(const QUrl& url)
{
    const auto source = QXImageSource::createWithPath(url.toLocalFile());
    return source ? source->properties() : std::nullopt;
}

int compareByDatestamp(const QUrl& url, const QUrl& other)
{
    const auto mine = metadata(url);
    const auto theirs = metadata(other);
    if (!mine || !theirs)
        return 0;
    const QDateTime a = qxmetadata::datestamp(*mine);
    const QDateTime b = qxmetadata::datestamp(*theirs);
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace qxhdrbracket
