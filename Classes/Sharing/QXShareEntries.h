#pragma once

#include <QImage>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <vector>

class QWidget;

// The two upload services of the share menu besides the desktop's own ways to share.
struct QXShareEntry {
    QString identifier;
    QString title;
    QString menuImageName;
    QString shareViewImageName;
    qint64 statisticsCode;
    // The service's consumer key and secret settings (empty in the repository).
    QString keySettingKey;
    QString secretSettingKey;
    // Opens the service's sheet on the window.
    std::function<void(QWidget* window, const QImage& image, const QString& imageName,
                       const QString& key, const QString& secret, const QVariantMap& userInfo)>
        show;
};

namespace qxshare {

// "SmugMug" then "500px", in menu order.
const std::vector<QXShareEntry>& uploadServiceEntries();

// The camera values sent with an upload, from a document's image properties:
// "camera" (make and model, only when both exist), "lens", the EXIF dictionary,
// "latitude" and "longitude"; empty without properties.
QVariantMap userInfoFromImageProperties(const QVariantMap& imageProperties);

// An item the share menu prepared as an image: an image as it is, a text as a
// file path, a URL as a file; a null image when it holds none.
QImage imageFromSharedItem(const QVariant& item);

// What choosing an entry does: the first prepared item as the image, the
// document's name without its extension, the user info; the service's sheet on
// the window and the statistics code. Nothing happens without an image.
// Answers whether a sheet was opened.
bool shareWithEntry(const QXShareEntry& entry, const QVariantList& preparedItems, QWidget* window,
                    const QString& documentDisplayName, const QVariantMap& imageProperties);

// Registers both services with the desktop's share manager; their handler shares the
// current document (the share model's) on its window. Once per process.
void registerWithShareManager();

} // namespace qxshare
