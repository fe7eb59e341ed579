/*
 * Makes the thumbnail of one preset and carries out rename, delete, reveal and export on it. A
 * thumbnail passes through two cancellable operations: layers are built on a queue, handed to the
 * main thread, and given to the thumbnail manager, whose image ends in setRenderedImage() and so
 * reaches the observers. Each newer request cancels the older operations, and a late build result
 * is recognised by comparing its operation with the one the model still holds. The model must be
 * owned by a shared_ptr, because the asynchronous steps find it again through a weak reference.
 */
#include "Classes/Presets/Panel/QXPresetCellViewModel.h"

#include "Classes/Presets/Panel/QXMainThreadReference.h"
#include "Classes/Presets/Panel/QXThumbnailGenerating.h"
#include "Classes/Presets/QXLayerManager.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXOperationQueue.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetService.h"

#include <QDir>

#include <atomic>
#include <QFileInfo>

QXPresetCellViewModel::QXPresetCellViewModel(std::shared_ptr<QXPreset> preset, QString imageKey, QSizeF imageSize,
                                             std::shared_ptr<QXThumbnailGenerating> generator)
    : m_preset(std::move(preset))
    , m_thumbnailImageKey(std::move(imageKey))
    , m_thumbnailSize(imageSize)
    , m_thumnailManager(std::move(generator))
{
    configureWithOperationQueue(&sharedQueue());
}

// Cancelling spares work whose result nobody can receive. A build that is already past its
// cancellation check still finishes, but its delivery then finds the weak reference expired.
QXPresetCellViewModel::~QXPresetCellViewModel()
{
    if (m_buildOperation)
        m_buildOperation->cancel();
    if (m_renderOperation)
        m_renderOperation->cancel();
}

QXOperationQueue& QXPresetCellViewModel::sharedQueue()
{
    // Never destroyed: a build may still run while the process ends.
    static auto* queue = new QXOperationQueue(kQueueName);
    return *queue;
}

namespace {

// Atomic because the switch is shared by all models and may be read and written from different
// threads. The function-local static is created on first use, so it does not depend on the
// initialisation order of other globals.
std::atomic<bool>& renderingEnabled()
{
    static std::atomic<bool> enabled { true };
    return enabled;
}

} // namespace

void QXPresetCellViewModel::setThumbnailRenderingEnabled(bool enabled)
{
    renderingEnabled() = enabled;
}

bool QXPresetCellViewModel::isThumbnailRenderingEnabled()
{
    return renderingEnabled();
}

void QXPresetCellViewModel::setPreset(std::shared_ptr<QXPreset> preset)
{
    // Compares pointers, not contents: the same preset object changed in place sends no
    // notification from here.
    if (preset == m_preset)
        return;
    // The new preset is stored before observers are told, so they read it when they ask the model.
    // No thumbnail is requested here; the caller has to do that.
    m_preset = std::move(preset);
    notifyObserversWithSelector<QXPresetCellViewModelObservingProtocol>(
        [this](auto& observer) { observer.didChangePreset(this); });
}

void QXPresetCellViewModel::setRenderedImage(const QImage& image)
{
    // Cache keys make this a cheap identity test. Copies sharing the same pixels count as equal,
    // while a separately made image with identical pixels still notifies the observers.
    if (image.cacheKey() == m_renderedImage.cacheKey() && image.isNull() == m_renderedImage.isNull())
        return;
    m_renderedImage = image;
    notifyObserversWithSelector<QXPresetCellViewModelObservingProtocol>(
        [this](auto& observer) { observer.didUpdateThumbnailImage(this); });
}

void QXPresetCellViewModel::setRenderOperation(std::shared_ptr<QXOperation> operation)
{
    // Without this test, setting the operation already held would cancel it and then keep it as
    // the current one.
    if (operation == m_renderOperation)
        return;
    if (m_renderOperation)
        m_renderOperation->cancel();
    m_renderOperation = std::move(operation);
}

void QXPresetCellViewModel::renderThumbnail()
{
    const auto manager = m_thumnailManager;
    // Each link of the chain from manager to processor to active layer may be missing. The result
    // is then a null layer, and the request ends below without touching the image already shown.
    const auto processor = manager ? manager->presetProcessor() : nullptr;
    const auto layer = processor ? processor->activeIPLayer() : nullptr;
    if (!layer || !m_preset || !isThumbnailRenderingEnabled())
        return;
    if (m_renderOperation)
        m_renderOperation->cancel();
    // Stops a queued build before it starts. One that is already running is caught later, because
    // its operation no longer matches the one stored below.
    if (m_buildOperation)
        m_buildOperation->cancel();
    // The build gets its own shared pointer to the preset, so setPreset() or the end of the model
    // cannot take the preset away in the middle of a build.
    const auto preset = m_preset;
    // If no shared_ptr owns the model, this reference is empty and every finished build is
    // silently dropped.
    const std::weak_ptr<QXPresetCellViewModel> weak = weak_from_this();
    const QXMainThreadReference<QXIPLayer> target(layer);
    QXOperationQueue* buildQueue = manager->layerBuildQueue();
    // The manager's own build queue is preferred, and the queue shared by all cell models is used
    // only when the manager has none.
    m_buildOperation = (buildQueue ? *buildQueue : sharedQueue()).addOperation([weak, preset, target](QXOperation& operation) {
        if (operation.isCancelled())
            return;
        auto layers = QXLayerManager::createLayersWithPreset(*preset, target.get(), true);
        // The new layers are the main thread's from here on, dropped or not.
        qxdispatch::asyncMain([weak, layers = std::move(layers), target, operation = &operation]() mutable {
            const auto self = weak.lock();
            // The build operation is still held by the model that queued it, so the pointer is live.
            if (!self || !self->m_buildOperation || self->m_buildOperation.get() != operation
                || operation->isCancelled() || layers.isEmpty())
                return;
            // Clearing the pointer marks the build as finished, so the next request has no
            // completed operation to cancel.
            self->m_buildOperation.reset();
            const auto manager = self->m_thumnailManager;
            const auto processor = manager ? manager->presetProcessor() : nullptr;
            // Layers made for the active layer of an earlier thumbnail processor belong to it
            // alone; the panel asks again once the new one is ready.
            if (!processor || processor->activeIPLayer() != target.get())
                return;
            // Going through setRenderOperation() cancels an earlier render still held. The
            // callback is tied to the weak reference too, so an image that arrives after the model
            // is gone is not stored.
            self->setRenderOperation(manager->createThumbnailFromLayers(layers, self->m_thumbnailSize,
                self->m_thumbnailImageKey, whileAlive(weak, [](const auto& model, const QImage& image) {
                    model->setRenderedImage(image);
                })));
        });
    });
}

void QXPresetCellViewModel::resetThumbnail()
{
    // The cached image is cleared before the new request, so the render does not start with the
    // old entry still under this key. The image on show stays until its replacement arrives.
    if (m_thumnailManager)
        m_thumnailManager->resetCachedImageForKey(m_thumbnailImageKey);
    renderThumbnail();
}

void QXPresetCellViewModel::setTemporaryImage(const QImage& image)
{
    // A temporary image is stored in the same place as a rendered one. Once a non-null one is in,
    // a second temporary image is ignored, while a real render still replaces it.
    if (m_renderedImage.isNull())
        setRenderedImage(image);
}

bool QXPresetCellViewModel::showPresetInFinder()
{
    return m_preset && QXPresetService::showInFinderPreset(*m_preset);
}

bool QXPresetCellViewModel::deletePreset()
{
    return m_preset && QXPresetService::deletePreset(*m_preset);
}

bool QXPresetCellViewModel::exportPresetToURL(const QString& path, QXError* error)
{
    const QString source = m_preset ? m_preset->path() : QString();
    const QFileInfo sourceInfo(source);
    bool done = !source.isEmpty() && sourceInfo.exists() && !path.isEmpty();
    // Exporting a preset onto itself counts as done, since the steps below would delete the source
    // as the existing target. A target that does not exist yet has an empty canonical path, which
    // cannot equal that of the existing source.
    if (done && sourceInfo.canonicalFilePath() == QFileInfo(path).canonicalFilePath())
        return true;
    // Copied beside the target first, so a failed copy leaves a file already there whole.
    const QString staging = path + QStringLiteral(".export-tmp");
    const auto removeItem = [](const QString& item) {
        const QFileInfo info(item);
        // A link to a folder is removed as a link. Recursing into it would delete the contents of
        // the folder it points to.
        return info.isDir() && !info.isSymLink() ? QDir(item).removeRecursively() : QFile::remove(item);
    };
    if (done) {
        // Clears what an interrupted export may have left, because QFile::copy() refuses to
        // overwrite an existing file. The result is ignored, as usually there is nothing to
        // remove.
        removeItem(staging);
        done = copyItem(source, staging);
        const QFileInfo existing(path);
        // exists() follows links and is false for a dangling one, so the link test is needed to
        // clear that from the path as well.
        if (done && (existing.exists() || existing.isSymLink()))
            done = removeItem(path);
        done = done && QFile::rename(staging, path);
        if (!done)
            removeItem(staging);
    }
    if (!done)
        QXError::assign(error, QXError(QXPreset::ErrorDomain, 2, kExportFailedText));
    return done;
}

bool QXPresetCellViewModel::copyItem(const QString& from, const QString& to)
{
    const QFileInfo info(from);
    if (info.isSymLink())
        return true; // a package's links are not followed out of it
    // QFile::copy() handles single files only; folders are rebuilt entry by entry below.
    if (!info.isDir())
        return QFile::copy(from, to);
    if (!QDir().mkpath(to))
        return false;
    // Hidden entries are asked for explicitly, as Qt otherwise leaves them out. The first failure
    // ends the walk with a partial tree, which exportPresetToURL() removes together with its
    // staging item.
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (!copyItem(entry.filePath(), QDir(to).filePath(entry.fileName())))
            return false;
    return true;
}

bool QXPresetCellViewModel::isFavoritePreset() const
{
    return m_preset && m_preset->isFavorite();
}

bool QXPresetCellViewModel::isEditablePreset() const
{
    return m_preset && m_preset->isInContainersGroup();
}

QString QXPresetCellViewModel::presetName() const
{
    return m_preset ? m_preset->name() : QString();
}

bool QXPresetCellViewModel::setPresetName(const QString& name, QXError* error)
{
    if (!m_preset)
        return false;
    // Both values are taken before the update, which may change them even when it fails.
    const QString oldName = m_preset->name();
    const QString oldIdentifier = m_preset->identifier();
    const bool renamed = QXPresetService::updatePreset(*m_preset, name);
    if (!renamed) {
        // The store may have taken the new name before the write failed: the old one comes back.
        m_preset->updateIdentifierWithName(oldName);
        // The identifier is restored after the name step, so whatever that call left in it is
        // overwritten by the exact old value.
        m_preset->setIdentifier(oldIdentifier);
        QXError::assign(error, QXError(QXPreset::ErrorDomain, 3, kRenameFailedText));
    }
    notifyObserversWithSelector<QXPresetCellViewModelObservingProtocol>(
        [this](auto& observer) { observer.didChangePreset(this); });
    return renamed;
}
