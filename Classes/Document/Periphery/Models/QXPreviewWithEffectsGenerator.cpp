/*
 * Renders small previews of edited documents, one container at a time. A request joins the queue;
 * startGenerate() takes the next entry and prepares a processor from its package, then a thumbnail
 * is saved as a temporary JPEG, applied as the canvas, given the stored history and rendered.
 * Steps move between the global and main queues, and m_workingContainer marks the current job, so
 * late callbacks compare against it. Every job ends in completeWithResult(), which frees that slot
 * and schedules the next.
 */
#include "Classes/Document/Periphery/Models/QXPreviewWithEffectsGenerator.h"

#include "Classes/Document/Base/QXFileWrapper.h"
#include "Classes/Document/Periphery/Models/QXModelContainer.h"
#include "Classes/Document/QXZevDocument.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXDispatch.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXImageColorSpace.h"
#include "QXCore/ImageProcessing/QXImageProcessorProtocol.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXImageUtilsCache.h"

#include <QDir>
#include <QFile>
#include <QUuid>

QXPreviewWithEffectsGenerator& QXPreviewWithEffectsGenerator::sharedPreviewWithEffectsGenerator()
{
    // Never deleted, which is why the queued blocks below can capture a plain this.
    static QXPreviewWithEffectsGenerator* shared = new QXPreviewWithEffectsGenerator; // lives as long as the process
    return *shared;
}

void QXPreviewWithEffectsGenerator::generatePreviewForModelContainer(const std::shared_ptr<QXModelContainer>& container)
{
    if (!container)
        return;
    // The container being worked on has already left the queue, so a request for it is added
    // again; startGenerate() drops it later if the first run succeeded.
    if (!m_containersToGenerate.contains(container))
        m_containersToGenerate.append(container);
    startGenerate();
}

void QXPreviewWithEffectsGenerator::cancelGeneratePreviewForModelContainer(const std::shared_ptr<QXModelContainer>& container)
{
    // Containers last reported as visible stay queued, and a job already running is not stopped.
    if (!m_visibleContainers.contains(container))
        m_containersToGenerate.removeAll(container);
}

void QXPreviewWithEffectsGenerator::makeHigherPriorityForContainers(const QList<std::shared_ptr<QXModelContainer>>& containers)
{
    m_visibleContainers = containers;
    QList<std::shared_ptr<QXModelContainer>> first, rest;
    // Keeps the order within both groups: with A, B, C, D queued and B and D visible, the queue
    // becomes B, D, A, C.
    for (const auto& queued : m_containersToGenerate)
        (containers.contains(queued) ? first : rest).append(queued);
    m_containersToGenerate = first + rest;
}

void QXPreviewWithEffectsGenerator::startGenerate()
{
    // A job that fails at once frees the slot before returning, so the loop goes straight on to
    // the next entry; a job that waits for a callback ends the loop.
    while (!m_workingContainer && !m_containersToGenerate.isEmpty()) {
        const auto next = m_containersToGenerate.takeFirst();
        if (next->haveActualPreview())
            continue;
        m_workingContainer = next;
        // The processor is reused only for the same non-empty identifier. Entries without one
        // always get a new processor, since two empty identifiers say nothing about sharing a
        // package.
        if (!m_workingProcessor || m_workingWrapperUUID.isEmpty() || m_workingWrapperUUID != next->syncUUID()) {
            m_workingWrapperUUID = next->syncUUID();
            makeProcessorForCurrentContainer();
        }
        continueGenerateForConfiguredProcessor();
    }
}

void QXPreviewWithEffectsGenerator::makeProcessorForCurrentContainer()
{
    // Everything is cleared first, so any early return leaves a null processor, which the next
    // step treats as a failed job.
    m_workingProcessor.reset();
    m_historyManager.reset();
    m_workingDocument.reset();
    m_workingImagePath.clear();
    const auto& container = m_workingContainer;
    const auto delegate = container->delegate();
    // With both an identifier and a delegate, only the delegate's package counts: if it returns
    // null, the container's own wrapper is not tried.
    const auto package = !container->syncUUID().isEmpty() && delegate ? delegate->fileWrapperForSyncUUID(container->syncUUID())
                                                                      : container->modelWrapper();
    if (!package)
        return;
    const auto document = QXDocument::create<QXZevDocument>();
    QXError error;
    if (!document->readFromFileWrapper(*package, QXDocument::kQXProjectDocumentType, QString(), &error)) {
        QXLOG(QStringLiteral("The package cannot be read for a preview: %1").arg(error.localizedDescription()));
        return;
    }
    const auto history = document->historyManager();
    history->setDisableHistoryRegistration(true);
    // The cast yields null when the injector supplies another kind of processor, and the job then
    // fails.
    const auto processor = std::dynamic_pointer_cast<QXRavxProcessor>(
        QXInjectorService::shared().makeInstanceByProtocol<QXImageProcessorProtocol>());
    if (!processor)
        return;
    processor->setProcessorCacheEnabled(false);
    processor->setHistoryManager(history);
    ++m_processorsMade;
    m_workingDocument = document;
    m_historyManager = history;
    m_workingProcessor = processor;
    m_workingImagePath = document->originalImagePath();
}

void QXPreviewWithEffectsGenerator::thumbnailForPath(const QString& path, std::function<void(const QImage&)> completion)
{
    // When a thumbnail source is set, it replaces the shared cache.
    if (m_thumbnailSource)
        m_thumbnailSource(path, kThumbnailMaxSide, std::move(completion));
    else
        QXImageUtilsCache::getCachedThumbForPath(path, kThumbnailMaxSide, std::move(completion));
}

void QXPreviewWithEffectsGenerator::continueGenerateForConfiguredProcessor()
{
    if (!m_workingProcessor) {
        completeWithResult({});
        return;
    }
    const QUrl url = m_workingContainer->imageURL();
    // An entry made from a package alone shows the package's own picture.
    const QString path = url.isLocalFile() ? url.toLocalFile() : m_workingImagePath;
    const QString folder = m_workingContainer->temporaryFolder();
    const auto working = m_workingContainer;
    thumbnailForPath(path, [this, working, folder](const QImage& thumbnail) {
        if (working != m_workingContainer)
            return;
        if (thumbnail.isNull() || folder.isEmpty()) {
            completeWithResult({});
            return;
        }
        // A fresh name for each job keeps one job's file from overwriting another's.
        const QString jpeg = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpeg"));
        // Encoding and writing run off the main queue; the check of the current job waits until
        // control is back on it.
        qxdispatch::asyncGlobal([this, working, thumbnail, jpeg] {
            const bool written = thumbnail.save(jpeg, "JPEG", kJpegQuality);
            qxdispatch::asyncMain([this, working, jpeg, written] {
                if (working != m_workingContainer)
                    return;
                if (written)
                    applyNewCanvasImageFromURL(jpeg);
                else
                    completeWithResult({});
            });
        });
    });
}

void QXPreviewWithEffectsGenerator::applyNewCanvasImageFromURL(const QString& path)
{
    const auto processor = m_workingProcessor;
    const auto working = m_workingContainer;
    processor->applyNewCanvasImageFromURL(path, [this, processor, working, path](bool applied) {
        if (working != m_workingContainer || !applied) {
            // The temporary file is removed even when the job is no longer current, but only the
            // current job may be completed.
            QFile::remove(path);
            if (working == m_workingContainer)
                completeWithResult({});
            return;
        }
        // The history is restored after the small canvas is in place and before rendering, so the
        // stored edits are part of the rendered result.
        if (m_historyManager)
            m_historyManager->restoreHistory();
        processor->processFullSizeImageWithColorspace(QXImageColorSpaceUnspecified, 8,
            [this, processor, working, path](std::shared_ptr<QXIPImage> image, auto, auto, auto, auto, auto) {
                const quint64 orientation = processor->orientation();
                qxdispatch::asyncGlobal([this, working, path, image, orientation] {
                    QImage result;
                    if (image) {
                        // Orientation 1 means upright in EXIF, so that image is used as it is; a
                        // value such as 6 goes through the conversion.
                        const auto oriented = orientation == 1 ? image : QXIPImage::imageByApplyingOrientation(image, orientation);
                        if (oriented)
                            result = oriented->image();
                    }
                    // Removed only once the result has been produced, and also when rendering gave
                    // no image.
                    QFile::remove(path);
                    qxdispatch::asyncMain([this, working, result] {
                        if (working == m_workingContainer)
                            completeWithResult(result);
                    });
                });
            });
    });
}

void QXPreviewWithEffectsGenerator::completeWithResult(const QImage& result)
{
    // A container that got an actual preview in the meantime, for instance from its loaded
    // document, keeps it. After a null result the flag stays false, so a later request can try
    // again.
    if (result.isNull() || m_workingContainer->haveActualPreview())
        QXLOG(QStringLiteral("Error: generating preview"));
    else
        m_workingContainer->applyGeneratedPreview(result);
    // Released only after the preview is delivered, so a request made from the delegate's callback
    // is queued without starting a second job. The processor is kept for possible reuse.
    m_workingContainer.reset();
    // The next one starts on a later turn, so a long queue never nests.
    qxdispatch::asyncMain([this] { startGenerate(); });
}
