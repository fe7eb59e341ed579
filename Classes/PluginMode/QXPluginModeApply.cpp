/*
 * Carries the document's edited image back to the host that started plug-in mode, or cancels the
 * edit. applyPlugin disables the button, stores the project for a smart object when the manager
 * asks for it, and starts the render. The render's callback hands the image to applyImage, which
 * writes it over the host's file and ends plug-in mode only if the write succeeded. The project
 * travels as a zipped package: serializedProject produces the bytes and readSerializedProject
 * loads them into a document.
 */
#include "Classes/PluginMode/QXPluginModeApply.h"

#include "Classes/Document/Base/QXFileWrapper.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Export/QXExportHelper.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Platform/UI/QXAlert.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "QXCore/Helpers/QXZipArchive.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/Services/ImageIO/QXExifInfo.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetService.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

namespace {
constexpr qint64 kDeflateCompression = 8;

bool isTIFF(const QString& type)
{
    return type.compare(QXImageDestination::TypeTIFF, Qt::CaseInsensitive) == 0;
}

bool sourceIsDeflateTIFF(const QVariantMap& properties)
{
    const QVariantMap tiff = properties.value(qximageproperty::TIFFDictionary).toMap();
    // A missing dictionary or key converts to 0, which is not the deflate value, so an image
    // without TIFF properties gives false.
    return tiff.value(qximageproperty::TIFFCompression).toLongLong() == kDeflateCompression;
}

// Accepts null, because the button may be absent or, held through a QPointer, already destroyed
// when a render ends.
void enable(QXAbstractButton* button, bool enabled)
{
    if (button)
        button->setEnabled(enabled);
}
} // namespace

// Punctuation is stripped from both ends and case is ignored, so ".JPG" and "jpg" both give JPEG.
// An extension outside the table gives an empty type, which applyImage turns into TIFF.
QString QXPluginModeApply::typeForFileExtension(const QString& extension)
{
    qsizetype begin = 0, end = extension.size();
    while (begin < end && extension[begin].isPunct())
        ++begin;
    while (end > begin && extension[end - 1].isPunct())
        --end;
    const QString trimmed = extension.mid(begin, end - begin).toLower();
    static const QMap<QString, QString> types {
        { QStringLiteral("jpg"), QXImageDestination::TypeJPEG }, { QStringLiteral("jpeg"), QXImageDestination::TypeJPEG },
        { QStringLiteral("jpe"), QXImageDestination::TypeJPEG }, { QStringLiteral("png"), QXImageDestination::TypePNG },
        { QStringLiteral("tif"), QXImageDestination::TypeTIFF }, { QStringLiteral("tiff"), QXImageDestination::TypeTIFF },
        { QStringLiteral("jp2"), QXImageDestination::TypeJPEG2000 },
        { QStringLiteral("psd"), QXImageDestination::TypePhotoshop },
        // Read-only types: the write falls back to TIFF.
        { QStringLiteral("dng"), QStringLiteral("com.adobe.raw-image") },
        { QStringLiteral("heic"), QStringLiteral("public.heic") },
    };
    return types.value(trimmed);
}

QXPluginModeApply::Outcome QXPluginModeApply::applyImage(const QImage& image, const QString& extension,
    const QVariantMap& properties, const QString& metadataSourcePath, const std::function<void()>& error,
    QXSPluginModeManager& manager, const QString& presetName, const QString& presetID)
{
    const QString savePath = manager.savePath();
    if (savePath.isEmpty()) {
        QXLOG(QStringLiteral("Image path in plugin mode shouldn't be nil"));
        return Outcome::NoSavePath;
    }
    QString type = extension.isEmpty() ? QString() : typeForFileExtension(extension);
    // Lightroom's extras path forces TIFF whatever the extension says. Otherwise "png" stays PNG,
    // while "bmp", which is not in the table, becomes TIFF.
    if (!manager.lightroomExtrasResPath().isEmpty() || type.isEmpty())
        type = QXImageDestination::TypeTIFF;

    // The writer replaces the file only once the new one is whole: a failure leaves the
    // host's file as it was, never a partial result.
    QXError writeError;
    bool written = QXImageDestination::writeToFile(image, savePath, type, properties, metadataSourcePath, &writeError);
    // Only an unknown type is worth a second try; another error, such as an unwritable path, would
    // not go away with a different format. The type is changed as well, so the packer test and the
    // log below see what was really written.
    if (!written && writeError.code() == QXImageDestination::UnknownType && !isTIFF(type)) {
        type = QXImageDestination::TypeTIFF;
        written = QXImageDestination::writeToFile(image, savePath, type, properties, metadataSourcePath, &writeError);
    }
    if (!written) {
        QXLOG(QStringLiteral("Can't write the plug-in result to %1 as %2: %3")
                  .arg(savePath, type, writeError.localizedDescription()));
    } else if (manager.pluginOwner() == QXSPluginModeManager::Lightroom && isTIFF(type)
        && sourceIsDeflateTIFF(properties)) {
        // An argument list, never a shell line: the path is the host's.
        const int status = QProcess::execute(QXExportHelper::tiffPackerPath(), { QStringLiteral("-z"), savePath });
        // execute() waits for the packer and returns a negative value if it cannot start or
        // crashes, so this test covers those cases too. The result counts as written either way.
        if (status != 0)
            QXLOG(QStringLiteral("The TIFF packer ended with status %1; the result stays uncompressed.").arg(status));
    }
    if (!written) {
        // The host must not take a failed Apply as a result: plug-in mode goes on.
        if (error)
            error();
        return Outcome::Failed;
    }
    // The image is already in the host's file at this point, so a preset that could not be kept is
    // logged and does not turn the outcome into a failure.
    if (!manager.applyPluginMode(presetName, presetID))
        QXLOG(QStringLiteral("The host's preset was not kept; the image is applied."));
    // Must follow applyPluginMode, which has to hand over the preset while the application is
    // still running.
    QXSPluginModeManager::terminateApplication();
    return Outcome::Applied;
}

// Writes the document as a package folder, zips it and returns the bytes. Failures along the way
// give an empty array, which the caller takes as no project.
QByteArray QXPluginModeApply::serializedProject(QXDocument& document)
{
    QXError error;
    const std::shared_ptr<QXFileWrapper> wrapper
        = document.fileWrapperOfType(QXDocument::kQXProjectDocumentType, false, false, true, &error);
    if (!wrapper) {
        QXLOG(QStringLiteral("[(QXDocument *)%1 fileWrapperOfType:%2 error:%3]")
                  .arg(document.displayName(), QXDocument::kQXProjectDocumentType, error.localizedDescription()));
        return {};
    }
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("Project.zvrn"));
    const QString zip = folder.filePath(QStringLiteral("Project.zip"));
    // The order matters: each step needs the one before it, and the first failure stops the chain.
    // The zip is made beside the package, not inside it, so it does not pack itself.
    if (!folder.isValid() || !wrapper->writeToPath(package, &error)
        || !QXZipArchive::createFromFolder(package, zip, &error)) {
        QXLOG(QStringLiteral("The project for the host cannot be packed: %1").arg(error.localizedDescription()));
        return {};
    }
    QFile file(zip);
    // The bytes are read into memory before the return, because the temporary folder is deleted
    // with its contents when this function ends. The file is declared after the folder and
    // therefore closes first.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool QXPluginModeApply::readSerializedProject(QXDocument& document, const QByteArray& data, const QString& imagePath)
{
    // The document unpacks a zipped project with the archive rules for outside zips.
    QXError error;
    // The bytes are wrapped as a single regular file, not a folder. That wrapper is a temporary
    // and is meant for this call only.
    const bool read = document.readFromFileWrapper(
        *QXFileWrapper::regularFile(data), QXDocument::kQXProjectDocumentType, imagePath, &error);
    if (!read)
        QXLOG(QStringLiteral("![%1 readFromFileWrapper:ofType:%2 replaceOrigImgResourceHistoryWithImageAtPath:%3 error:%4]")
                  .arg(document.displayName(), QXDocument::kQXProjectDocumentType, imagePath, error.localizedDescription()));
    return read;
}

void QXPluginModeApply::applyPlugin(QXDocument& document, QXAbstractButton* sender, QXSPluginModeManager& manager,
    QXImageColorSpace colorSpace, int depth)
{
    // Disabled before any work begins, so a second press cannot start another render while this
    // one runs.
    enable(sender, false);
    if (manager.isValidConditionsForPSSmartObject()) {
        const QByteArray project = serializedProject(document);
        // A project that could not be packed is skipped and the image is still applied.
        if (!project.isEmpty())
            manager.storeSmartPressetData(project);
    }
    const QVariantMap properties = document.imageProperties().value_or(QVariantMap());
    const std::shared_ptr<QXRavxProcessor> processor = document.imageProcessor();
    // The render hands its image to a callback, by which time the button or the window may have
    // been closed; the guarded pointers then read as null.
    QPointer<QXAbstractButton> button(sender);
    QPointer<QWidget> window = document.windowForSheet();
    // Nothing rendered or written: said, and Apply can be pressed again.
    auto alert = [button, window] {
        QXAlert::beginSheetModalForWindow(window, QXSLocalization::localizedStringForKey(QStringLiteral("Image cannot be saved")),
            {}, { QXSLocalization::localizedStringForKey(QStringLiteral("OK")) });
        enable(button, true);
    };
    if (!processor) {
        alert();
        return;
    }
    QString presetID, presetName;
    // An active layer of another kind, or none at all, leaves the preset ID empty.
    if (const auto layer = std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer()))
        presetID = layer->presetUUID();
    if (const auto preset = QXPresetService::extractPresetWithUUID(presetID))
        presetName = preset->name();
    const std::optional<QXExifInfo> exif = processor->exifInfo();
    QString extension = exif ? exif->extension() : QString();
    // The extension found in the image's own metadata wins; the file name is the fallback, so a
    // path ending in "IMG_1.tif" gives "tif".
    if (extension.isEmpty())
        extension = QFileInfo(document.originalImagePath()).suffix();
    // Taken as a copy, like the other values above, so the callback does not have to reach back
    // into the document.
    const QString metadataSource = document.originalImagePath();
    // The callback copies what it uses except the manager, which it holds by reference; the
    // manager must outlive the render.
    document.generateImageForExport(
        [=, &manager](QImage image) {
            if (image.isNull()) {
                alert();
                return;
            }
            // The same alert serves as the error callback, so a failed write also tells the user
            // and enables the button again.
            applyImage(image, extension, properties, metadataSource, alert, manager, presetName, presetID);
        },
        processor->imageSize(), colorSpace, depth);
}

// The button stays disabled after this call, so the edit is cancelled once per press and not
// repeated.
void QXPluginModeApply::cancelPlugin(QXAbstractButton* sender, QXSPluginModeManager& manager)
{
    enable(sender, false);
    manager.cancelEditImage();
}
