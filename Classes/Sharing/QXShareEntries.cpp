/*
 * Describes the two upload services as table entries and joins them to the share menu. Choosing an
 * entry leads from the current document to shareWithEntry(), which loads the first item as an
 * image, gathers the name, keys and camera values, and calls the entry's show function. A missing
 * document or an unreadable image ends the path before a sheet opens.
 */
#include "Classes/Sharing/QXShareEntries.h"

#include "Classes/Export/QXZevShareModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Sharing/QX500px.h"
#include "Frameworks/QXServices/UI/Sharing/QXShareManager.h"
#include "Classes/Sharing/SmugMug/SmugMug.h"
#include "Frameworks/QXServices/QXStatistics.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"

#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

namespace qxshare {

const std::vector<QXShareEntry>& uploadServiceEntries()
{
    // Built at the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::vector<QXShareEntry> entries{
        {QStringLiteral("SmugMug"), QStringLiteral("SmugMug"), QStringLiteral("share_smugmug_icon"),
         QStringLiteral("share_smugmug"), 16, QStringLiteral("QXSmugMugAPIKey"), QStringLiteral("QXSmugMugAPISecret"),
         &SmugMug::smugMugInWindow},
        {QStringLiteral("500px"), QStringLiteral("500px"), QStringLiteral("500px_logo"), QStringLiteral("share_500px"), 76,
         QStringLiteral("QX500pxConsumerKey"), QStringLiteral("QX500pxConsumerSecret"), &QX500px::show500pxInWindow},
    };
    return entries;
}

QVariantMap userInfoFromImageProperties(const QVariantMap& imageProperties)
{
    namespace key = qximageproperty;
    QVariantMap info;
    // A missing dictionary turns into an empty map here, so the tests below need no extra check
    // for it.
    const QVariantMap tiff = imageProperties.value(key::TIFFDictionary).toMap();
    const QString make = tiff.value(key::TIFFMake).toString();
    const QString model = tiff.value(key::TIFFModel).toString();
    // A make "Acme" and a model "A1" give "Acme A1"; with either one empty the key is left out
    // altogether.
    if (!make.isEmpty() && !model.isEmpty())
        info.insert(QStringLiteral("camera"), make + QChar(' ') + model);
    const QVariantMap aux = imageProperties.value(key::ExifAuxDictionary).toMap();
    if (aux.contains(key::ExifAuxLensModel))
        info.insert(QStringLiteral("lens"), aux.value(key::ExifAuxLensModel));
    if (imageProperties.contains(key::ExifDictionary))
        info.insert(key::ExifDictionary, imageProperties.value(key::ExifDictionary));
    const QVariantMap gps = imageProperties.value(key::GPSDictionary).toMap();
    if (gps.contains(key::GPSLatitude))
        info.insert(QStringLiteral("latitude"), gps.value(key::GPSLatitude));
    if (gps.contains(key::GPSLongitude))
        info.insert(QStringLiteral("longitude"), gps.value(key::GPSLongitude));
    return info;
}

QImage imageFromSharedItem(const QVariant& item)
{
    // The exact type is required because QVariant can also convert other types, such as a pixmap,
    // to an image.
    if (item.canConvert<QImage>() && item.typeId() == QMetaType::QImage)
        return item.value<QImage>();
    QString path;
    // A URL that is not a local file yields an empty path and so ends in a null image below.
    if (item.typeId() == QMetaType::QUrl)
        path = item.toUrl().toLocalFile();
    else if (item.typeId() == QMetaType::QString)
        path = item.toString();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a photo taken sideways comes out upright. It
    // must be set before read(), which returns a null image when decoding fails.
    reader.setAutoTransform(true);
    return reader.read();
}

bool shareWithEntry(const QXShareEntry& entry, const QVariantList& preparedItems, QWidget* window,
                    const QString& documentDisplayName, const QVariantMap& imageProperties)
{
    // Further items are ignored, even when the first one holds no image.
    const QImage image = preparedItems.isEmpty() ? QImage() : imageFromSharedItem(preparedItems.first());
    if (image.isNull())
        return false;
    // Drops the folders and just the last extension: "/photos/trip.day1.jpg" becomes "trip.day1".
    const QString imageName = QFileInfo(documentDisplayName).completeBaseName();
    const QXUserDefaults& settings = QXUserDefaults::standard();
    // The keys are read from the settings at each share and passed on even when empty. The window
    // may be null too, so the sheet has to cope with both.
    entry.show(window, image, imageName, settings.stringForKey(entry.keySettingKey),
               settings.stringForKey(entry.secretSettingKey), userInfoFromImageProperties(imageProperties));
    QXStatistics::record(QStringLiteral("shareTo"), entry.statisticsCode);
    // True means that show was called; it says nothing about whether the upload later succeeds.
    return true;
}

void registerWithShareManager()
{
    static bool registered = false;
    // Sets the flag and tests its old value in one step, so a second call adds no duplicate
    // entries.
    if (std::exchange(registered, true))
        return;
    for (const QXShareEntry& entry : uploadServiceEntries()) {
        // The handler holds its own copy of the entry and looks up the document, its state and its
        // window when it runs. It therefore acts on the document that is current at the click, not
        // at registration.
        QXShareManager::addSharingWithIdentifier(
            entry.identifier, entry.title, entry.menuImageName, entry.shareViewImageName,
            [entry](const QVariantList& items) {
                const auto document = QXZevShareModel::currentDocument();
                if (!document)
                    return;
                const auto state = document->appState();
                // Without a state or a widget window the sheet is opened with no parent.
                QWidget* window = state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr;
                shareWithEntry(entry, items, window, document->originalImagePath(),
                               document->imageProperties().value_or(QVariantMap()));
            });
    }
}

} // namespace qxshare
