/*
 * Screens batch inputs by the pixel size found in their image properties, and sorts them by
 * extension and time.
 */
#include "Classes/Batch/QXBatchHelper.h"

#include "Classes/Document/Validation/QXContentValidationService.h"
#include "QXCore/Services/ImageIO/HDRBracket.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "QXCore/Services/ImageIO/QXImageSource.h"

#include <QFileInfo>

#include <algorithm>

bool QXBatchHelper::validateSizeForPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // The match is case-sensitive, and a name without a dot goes on to the size check.
    if (dot >= 0 && name.mid(dot + 1) == QStringLiteral("qrk"))
        return true;
    const QSizeF size = sizeForImagePath(path);
    // QSizeF::isEmpty() is true when either side is zero or less, so the empty size returned for
    // an unreadable file passes here.
    if (size.isEmpty())
        return true;
    return QXContentValidationService::isValidImageSize(size);
}

QSizeF QXBatchHelper::sizeForImagePath(const QString& path)
{
    const auto source = QXImageSource::createWithPath(path);
    if (!source || !source->isComplete())
        return {};
    const auto properties = source->properties();
    if (!properties)
        return {};
    return QSizeF(properties->value(qximageproperty::PixelWidth).toDouble(),
                  properties->value(qximageproperty::PixelHeight).toDouble());
}

QList<QUrl> QXBatchHelper::sortURLsByExtensionAndTime(const QList<QUrl>& urls)
{
    QList<QUrl> sorted = urls;
    // The sort is stable, so files equal in extension and time keep their incoming order; "b.JPG"
    // and "a.jpg" count as the same extension.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QUrl& a, const QUrl& b) {
        const int byExtension = QFileInfo(a.path()).suffix().compare(QFileInfo(b.path()).suffix(), Qt::CaseInsensitive);
        if (byExtension != 0)
            return byExtension < 0;
        return qxhdrbracket::compareByDatestampWithURL(a, b) < 0;
    });
    return sorted;
}
