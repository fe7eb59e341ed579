#pragma once

#include "Classes/Service/Services/QXDocumentCommandsProtocol.h"
#include "Classes/Service/Services/QXDocumentProtocol.h"
#include "QXCore/ImageProcessing/QXImageColorSpace.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class QWidget;
class QXAppStateService;
class QXRavxProcessor;
class QXHistoryManagerProtocol;
class QXUIValidatorProtocol;
class QXUIReactionProtocol;
class QXImageProcessorViewModel;
class QXImageProtocol;

// The document of one opened image, as every controller, tool, panel and command
// of its window sees it. Main thread only; notifications are posted with the
// document as sender (QXDocumentNotification lists their names).
class QXMainModelProtocol : public QXDocumentProtocol, public QXDocumentCommandsProtocol {
public:
    ~QXMainModelProtocol() override = default;

    // The document as a QObject, for controllers that hold it through a QPointer.
    virtual QObject* documentObject() = 0;

    // ---- objects; each service is made on its first request and kept
    virtual std::shared_ptr<QXAppStateService> appState() = 0;
    // Null before the first load.
    virtual std::shared_ptr<QXRavxProcessor> imageProcessor() const = 0;
    // Replaced with the processor; null while nothing can make one.
    virtual std::shared_ptr<QXImageProcessorViewModel> imageProcessorWrapper() const = 0;
    // The alternate history while a tool has one installed, else the document's own.
    virtual std::shared_ptr<QXHistoryManagerProtocol> historyManager() = 0;
    // A new history from the locator, not installed.
    virtual std::shared_ptr<QXHistoryManagerProtocol> newHistoryManager() = 0;
    virtual std::shared_ptr<QXHistoryManagerProtocol> alternateHistoryManager() const = 0;
    virtual void setAlternateHistoryManager(const std::shared_ptr<QXHistoryManagerProtocol>& manager) = 0;
    virtual QWidget* mainViewController() = 0;
    // Null until a locator row can make them; asked again on every request until then.
    virtual std::shared_ptr<QXUIValidatorProtocol> validator() = 0;
    virtual void setValidator(const std::shared_ptr<QXUIValidatorProtocol>& validator) = 0;
    virtual std::shared_ptr<QXUIReactionProtocol> reaction() = 0;
    virtual void setReaction(const std::shared_ptr<QXUIReactionProtocol>& reaction) = 0;

    // ---- loading
    // Sets the image location and starts loading once a window exists.
    virtual void setURL(const QUrl& url) = 0;
    virtual void setURL(const QUrl& url, const QString& typeName) = 0;
    // Loads the image into a new processor; the completion runs when done (also when cancelled).
    virtual void load(std::function<void()> completion) = 0;
    // Enters the editing mode and loads; leaves it.
    virtual void loadModel() = 0;
    virtual void unloadModel() = 0;
    virtual bool documentLoaded() const = 0;
    virtual bool isShowUserOboarding() const = 0;

    // ---- images
    // The display thumbnail, made from the processed thumbnail or the original.
    virtual QImage preview() = 0;
    virtual std::shared_ptr<QXImageProtocol> processedThumbnail() const = 0;
    virtual void setProcessedThumbnail(const std::shared_ptr<QXImageProtocol>& thumbnail) = 0;
    virtual std::shared_ptr<QXImageProtocol> quickLookThumbnail() const = 0;
    virtual void setQuickLookThumbnail(const std::shared_ptr<QXImageProtocol>& thumbnail) = 0;
    virtual QUrl originalImageURL() = 0;
    virtual QString originalImagePath() const = 0;
    virtual QString originalImageName() const = 0;
    // The original's properties without orientation; nothing without an original image.
    virtual std::optional<QVariantMap> imageProperties() = 0;
    // The history's cached copy of a file (made when missing).
    virtual QUrl cachedUrlForUrl(const QUrl& url) = 0;
    virtual QUrl cachedUrlForPath(const QString& path) = 0;

    // ---- project package and history
    using QXDocumentProtocol::fileWrapperOfType;
    using QXDocumentProtocol::readFromFileWrapper;
    virtual std::shared_ptr<QXFileWrapper> fileWrapperOfType(const QString& typeName, bool saveHistory,
        bool removeOriginalCachedTextures, bool removeCachedOrigImage, QXError* error)
        = 0;
    // An empty `replaceOrigImgResourceHistoryWithImageAtPath` keeps the package's cached original.
    virtual bool readFromFileWrapper(const QXFileWrapper& wrapper, const QString& typeName,
        const QString& replaceOrigImgResourceHistoryWithImageAtPath, QXError* error)
        = 0;
    // Save options; nothing until decided.
    virtual std::optional<bool> needSaveFullHistory() const = 0;
    virtual void setNeedSaveFullHistory(std::optional<bool> value) = 0;
    virtual std::optional<bool> deleteOrigResources() const = 0;
    virtual void setDeleteOrigResources(std::optional<bool> value) = 0;
    // Runs the block with history registration off (one count, given back afterwards).
    virtual void runBlockWithoutHistoryRegistration(const std::function<void()>& block) = 0;
    virtual bool hasChanges() = 0;
    virtual void resetChanges() = 0;
    virtual bool isDocumentEdited() = 0;

    // ---- export and print
    virtual void exportToImage() = 0;
    virtual bool canExportToImage() = 0;
    // Renders the document at `newSize` (an empty size: the image's own) and hands the bitmap
    // (null on failure) to the completion on the main thread.
    virtual void generateImageForExport(std::function<void(QImage)> completion, QSizeF newSize,
        QXImageColorSpace colorSpace, int depth)
        = 0;
    virtual void didFinishSaveImage() = 0;

    // ---- menus
    virtual void setDisplayNameWhenUrlOfContents(const QUrl& url) = 0;
};

// The subclass the document controller opens files as: adds the copy form of the package.
class QXZevMainModelProtocol : public virtual QXMainModelProtocol {
public:
    ~QXZevMainModelProtocol() override = default;
    // The package without the original's path, type code, thumbnail or size key.
    virtual std::shared_ptr<QXFileWrapper> fileWrapperForCopy(QXError* error) = 0;
};
