#pragma once

#include <QSizeF>
#include <QString>
#include <QUrl>

// Checks and orders the batch run's input files. Stateless; safe from any thread.
class QXBatchHelper {
public:
    QXBatchHelper() = delete;

    // False only for an image file whose width or height is below 50 pixels. Folders,
    // "qrk" files, missing files and files whose size cannot be read pass.
    static bool validateSizeForPath(const QString& path);
    // The pixel size of a complete image file's first image; zero otherwise.
    static QSizeF sizeForImagePath(const QString& path);
    // By extension without regard to case, then by capture time.
    static QList<QUrl> sortURLsByExtensionAndTime(const QList<QUrl>& urls);
};
