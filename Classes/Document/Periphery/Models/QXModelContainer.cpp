/*
 * Manages one list entry whose document can be loaded, swapped out and loaded again. Replacing an
 * edited document writes it to a cached package, which becomes the wrapper that initializeModel()
 * reads next time. Previews come from the file's thumbnail, from the loaded document's
 * notifications or from the shared generator, and each new one is reported to the delegate. The
 * flag m_haveActualPreview separates a rendered preview from a mere file thumbnail and decides
 * whether the generator is asked.
 */
#include "Classes/Document/Periphery/Models/QXModelContainer.h"

#include "Classes/Document/Base/QXFileWrapper.h"
#include "Classes/Document/Periphery/Models/QXPreviewWithEffectsGenerator.h"
#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Document/QXZevDocument.h"
#include "Classes/Document/Validation/QXContentValidationService.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXNotificationObserver.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/QXImageProtocol.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXImageUtilsCache.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

std::shared_ptr<QXModelContainer> QXModelContainer::initWithImageUrl(const QUrl& imageURL)
{
    // The constructor is private, which rules out make_shared. The container must be owned by a
    // shared pointer, because later calls use weak_from_this() and shared_from_this().
    std::shared_ptr<QXModelContainer> container(new QXModelContainer);
    container->m_imageURL = imageURL;
    return container;
}

std::shared_ptr<QXModelContainer> QXModelContainer::initWithModelWrapper(std::shared_ptr<QXFileWrapper> wrapper)
{
    std::shared_ptr<QXModelContainer> container(new QXModelContainer);
    container->m_modelWrapper = std::move(wrapper);
    return container;
}

QXModelContainer::~QXModelContainer()
{
    m_thumbnailObserver.reset();
    deleteCachedPackage();
}

QXContentValidationService& QXModelContainer::contentValidationService()
{
    if (!m_contentValidationService)
        m_contentValidationService = std::make_unique<QXContentValidationService>();
    return *m_contentValidationService;
}

QString QXModelContainer::temporaryFolder()
{
    const auto held = delegate();
    const QString offered = held ? held->catalogTemporaryFolderForModelContainer(*this) : QString();
    // Only a folder that is ours alone holds what we write and delete.
    if (!offered.isEmpty() && qxfile::isPrivateFolder(offered))
        return offered;
    return qxfile::privateFolder(QStringLiteral("Zevrane2018-models"));
}

// Tries the loaded model, then the package, then a valid image address, and otherwise installs an
// empty document, so the result is not null. A package that fails to read still leaves its
// document installed.
std::shared_ptr<QXMainModelProtocol> QXModelContainer::initializeModel()
{
    if (m_model)
        return m_model;
    const auto document = QXDocument::create<QXZevDocument>();
    if (m_modelWrapper) {
        QXError error;
        const bool read = document->readFromFileWrapper(*m_modelWrapper, QXDocument::kQXProjectDocumentType, &error);
        // Must precede applySyncUUID(), which reads the delegate's package into m_model and stops
        // early when there is none.
        setModel(document);
        if (read && !m_syncUUID.isEmpty())
            applySyncUUID(m_syncUUID);
        return m_model;
    }
    if (!m_imageURL.isEmpty() && contentValidationService().isContentValidAtURL(m_imageURL)) {
        document->setURL(m_imageURL);
        setModel(document);
        if (!m_syncUUID.isEmpty())
            applySyncUUID(m_syncUUID);
        return m_model;
    }
    setModel(document);
    return m_model;
}

void QXModelContainer::applySyncUUID(const QString& syncUUID)
{
    // Cleared before the delegate is told, so a row that asks again during the callback can get a
    // new preview queued.
    m_haveActualPreview = false;
    m_syncUUID = syncUUID;
    if (const auto held = delegate())
        held->thumbnailDidChange(*this);
    const auto held = delegate();
    if (m_syncUUID.isEmpty() || !m_model || !held)
        return;
    if (const auto wrapper = held->fileWrapperForSyncUUID(m_syncUUID)) {
        QXError error;
        // A failed read is only logged; the identifier stays set.
        if (!m_model->readFromFileWrapper(*wrapper, QXDocument::kQXProjectDocumentType, QString(), &error))
            QXLOG(QStringLiteral("The package of %1 cannot be read: %2").arg(m_syncUUID, error.localizedDescription()));
    }
}

void QXModelContainer::setModel(std::shared_ptr<QXMainModelProtocol> model)
{
    if (model == m_model)
        return;
    // Stops listening first, so nothing the old document posts while it is saved or unloaded
    // changes this entry's preview.
    m_thumbnailObserver.reset();
    // The member is already null while the old document is being saved, so calls that come back in
    // during that time see no model.
    if (const auto old = std::exchange(m_model, nullptr)) {
        if (!old->originalImageURL().isEmpty()) {
            const auto history = old->historyManager();
            if (old->isDocumentEdited() && history) {
                // The edits go into a cached package, read back file by file so memory stays low.
                QXError error;
                const auto package = old->fileWrapperOfType(QXDocument::kQXProjectDocumentType, true, true, false, &error);
                const QString path = package ? casheURLForFileWrapper(*package) : QString();
                std::shared_ptr<QXFileWrapper> written;
                if (package && package->writeToPath(path, &error))
                    written = QXFileWrapper::readFromPath(path, &error);
                if (written) {
                    // The cached package now holds the newest state. With the identifier left in
                    // place, the next initializeModel() would read the delegate's package over
                    // these edits.
                    m_syncUUID.clear();
                    history->unload();
                    // The order matters: setModelWrapper() deletes the package at m_cachePath, so
                    // the new path is stored only afterwards. Stored earlier, it would make the
                    // package just written the one that is deleted.
                    setModelWrapper(written);
                    m_cachePath = path;
                } else {
                    QXLOG(QStringLiteral("The edited document cannot be cached: %1").arg(error.localizedDescription()));
                }
            }
        }
        old->unloadModel();
    }
    m_model = std::move(model);
    if (!m_model)
        return;
    // The observer belongs to this container, so it holds a weak pointer; a strong one would keep
    // the container alive for good.
    const std::weak_ptr<QXModelContainer> weak = weak_from_this();
    m_thumbnailObserver = std::make_unique<QXNotificationObserver>(
        QXDocumentNotification::kQXProcessedThumbnailDidChange, m_model->documentObject(),
        whileAlive(weak, [](const auto& self, const QXNotification&) { self->thumbnailDidChange(); }));
}

QString QXModelContainer::casheURLForFileWrapper(const QXFileWrapper&)
{
    // A name from the package never becomes a path: the cache is named by us.
    return QDir(temporaryFolder()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".zvrn"));
}

void QXModelContainer::deleteCachedPackage()
{
    if (m_cachePath.isEmpty())
        return;
    // Emptying the member first makes a second call do nothing.
    const QString path = std::exchange(m_cachePath, QString());
    const QFileInfo info(path);
    // Deletes only a real directory, not a link, whose parent folder is private. For "/a/b.zvrn"
    // the parent tested is "/a".
    if (!info.isSymLink() && info.isDir() && qxfile::isInsideFolder(path, info.absolutePath())
        && qxfile::isPrivateFolder(info.absolutePath()))
        QDir(path).removeRecursively();
}

void QXModelContainer::setModelWrapper(std::shared_ptr<QXFileWrapper> wrapper)
{
    // Without this test, setting the current wrapper again would delete the cached files it was
    // read from.
    if (wrapper == m_modelWrapper)
        return;
    m_haveActualPreview = false;
    deleteCachedPackage();
    m_modelWrapper = std::move(wrapper);
}

void QXModelContainer::setPreview(const QImage& preview)
{
    // Leaves m_haveActualPreview alone, so a file thumbnail set here does not stop the edits from
    // being rendered later.
    m_preview = preview;
    if (const auto held = delegate())
        held->thumbnailDidChange(*this);
}

void QXModelContainer::applyGeneratedPreview(const QImage& preview)
{
    // Set before the delegate hears of the change, so a row that asks for a thumbnail in response
    // does not queue the same work again.
    m_haveActualPreview = true;
    setPreview(preview);
}

void QXModelContainer::thumbnailDidChange()
{
    if (!m_model)
        return;
    if (const auto thumbnail = m_model->processedThumbnail())
        applyGeneratedPreview(thumbnail->image());
}

void QXModelContainer::requestGenerateThumbnail()
{
    if (m_preview.isNull() && m_imageURL.isLocalFile()) {
        const std::weak_ptr<QXModelContainer> weak = weak_from_this();
        QXImageUtilsCache::getCachedThumbForPath(m_imageURL.toLocalFile(), kThumbnailMaxSide, [weak](const QImage& thumbnail) {
            const auto self = weak.lock();
            // Checked again on arrival: a rendered preview may have come in meanwhile, and the
            // plain file thumbnail must not replace it.
            if (self && self->m_preview.isNull() && !thumbnail.isNull())
                self->setPreview(thumbnail);
        });
    }
    // A loaded document brings its own thumbnail, by notification.
    if (m_model && !m_model->processedThumbnail())
        return;
    // An entry with neither an identifier nor a package has no stored edits to render, so the
    // file's thumbnail is enough.
    if (m_syncUUID.isEmpty() && !m_modelWrapper)
        return;
    if (!m_haveActualPreview)
        QXPreviewWithEffectsGenerator::sharedPreviewWithEffectsGenerator().generatePreviewForModelContainer(shared_from_this());
}

void QXModelContainer::cancelGenerateThumbnail()
{
    QXPreviewWithEffectsGenerator::sharedPreviewWithEffectsGenerator().cancelGeneratePreviewForModelContainer(shared_from_this());
}
