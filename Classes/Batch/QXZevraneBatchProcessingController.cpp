/*
 * Runs a batch one item at a time, hopping between threads. executeProcessingOfNextImage picks the
 * output path and size on processQueue, loadItem and renderItem drive a fresh processor from the
 * main thread, and writeItem encodes and saves on processQueue again. Success or failure, an item
 * ends in triggerEndCallbackWithImageURL, which queues the next one; the end of the list, a stop
 * or a cancellation leads to completeBatchProcessing. The steps share the current index and the
 * stop and cancel flags. Apart from the run, it makes thumbnails, plain or with the preset
 * applied.
 */
#include "Classes/Batch/QXZevraneBatchProcessingController.h"

#include "Classes/Batch/QXBatchSettingsKeys.h"
#include "Classes/Batch/QXBatchThreads.h"
#include "Classes/Export/QXExportHelper.h"
#include "Classes/Presets/QXPresetHelpers.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXOperationQueue.h"
#include "Platform/QXUUID.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXZivezor18ImageProcessorProtocol.h"
#include "QXCore/QXCoreInjectorService.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "QXCore/Services/ImageIO/QXImageReader.h"
#include "QXCore/Services/ImageIO/QXImageSource.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"
#include "QXCore/Services/Presets/QXPresetService.h"

#include <QColorSpace>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

#include <cmath>

namespace {

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

QStringList pathsOf(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls)
        paths << url.toLocalFile();
    return paths;
}

// Falls back to 1.0 when no GUI application runs or it has no screen, so thumbnails can also be
// made under a plain QCoreApplication.
double screenScale()
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        ? QGuiApplication::primaryScreen()
        : nullptr;
    return screen ? screen->devicePixelRatio() : 1.0;
}

} // namespace

// One item of a run, as its steps hand it on.
struct QXZevraneBatchProcessingController::Item {
    qint64 index = 0;
    QList<QUrl> urls;
    QUrl representative;
    QString outputPath;
    QSizeF newSize;
    QVariantMap properties;
    // A copy taken when the item starts. Colour space, sharpening, depth and save type are read
    // from it later, so changing the options mid-item does not mix two settings in one picture.
    QXBatchOptions options;
};

std::shared_ptr<QXZevraneBatchProcessingController> QXZevraneBatchProcessingController::create()
{
    return std::shared_ptr<QXZevraneBatchProcessingController>(new QXZevraneBatchProcessingController);
}

QXZevraneBatchProcessingController::~QXZevraneBatchProcessingController()
{
    // Stops queued processor work, as its results would have no receiver left.
    if (m_imageProcessor)
        m_imageProcessor->cancelProcessingQueue();
    if (m_thumbnailImageProcessor)
        m_thumbnailImageProcessor->cancelProcessingQueue();
}

QXOperationQueue& QXZevraneBatchProcessingController::processQueue()
{
    // Never destroyed: runs may still be waited for while the process ends.
    static auto* queue = new QXOperationQueue(QStringLiteral("com.quorbeck.batchProcessing"));
    return *queue;
}

// Stands in for a lock: the cancel flag and m_thumbnailsInProgress are reached through operations
// that run here while the caller waits. Nothing already running on this queue may call isCanceled
// or setCanceled, since it would wait for itself.
QXOperationQueue& QXZevraneBatchProcessingController::cancelQueue()
{
    static auto* queue = new QXOperationQueue(QStringLiteral("com.quorbeck.batchCancelQueue"));
    return *queue;
}

QXOperationQueue& QXZevraneBatchProcessingController::thumbQueue()
{
    static auto* queue = new QXOperationQueue(QStringLiteral("com.quorbeck.thumbnailQueue"));
    return *queue;
}

QXBatchOptions QXZevraneBatchProcessingController::batchOptions() const
{
    std::lock_guard lock(m_mutex);
    return m_batchOptions;
}

void QXZevraneBatchProcessingController::setBatchOptions(const QXBatchOptions& options)
{
    std::lock_guard lock(m_mutex);
    m_batchOptions = options;
}

QList<QUrl> QXZevraneBatchProcessingController::imageUrls() const
{
    std::lock_guard lock(m_mutex);
    return m_imageUrls;
}

void QXZevraneBatchProcessingController::setImageUrls(const QList<QUrl>& urls)
{
    std::lock_guard lock(m_mutex);
    m_imageUrls = urls;
}

// The count is in items, not files: with brackets on, a bracket of three files is one item.
qint64 QXZevraneBatchProcessingController::itemCount() const
{
    std::lock_guard lock(m_mutex);
    return m_useBrackets ? m_brackets.size() : m_imageUrls.size();
}

// The files to load as one item: a whole bracket, or a list of one. An index out of range gives an
// empty list.
QList<QUrl> QXZevraneBatchProcessingController::urlsForItem(qint64 index) const
{
    std::lock_guard lock(m_mutex);
    if (m_useBrackets)
        return m_brackets.value(index);
    if (index < 0 || index >= m_imageUrls.size())
        return {};
    return {m_imageUrls.at(index)};
}

// Names the output and supplies the size and metadata for the whole item. A bracket is stood for
// by its middle file: index 1 of three, index 2 of four.
QUrl QXZevraneBatchProcessingController::representativeUrlForItem(qint64 index) const
{
    const QList<QUrl> urls = urlsForItem(index);
    if (urls.isEmpty())
        return {};
    return m_useBrackets ? urls.at(urls.size() / 2) : urls.first();
}

// The description is a localization key, looked up here, so callers pass the key and not finished
// text.
QXError QXZevraneBatchProcessingController::errorWithCode(qint64 code, const QString& description)
{
    return QXError(ErrorDomain, code, localized(description));
}

bool QXZevraneBatchProcessingController::isCanceled() const
{
    bool canceled = false;
    cancelQueue().addOperationAndWait([&] { canceled = m_canceled; });
    return canceled;
}

void QXZevraneBatchProcessingController::setCanceled(bool canceled)
{
    cancelQueue().addOperationAndWait([&] { m_canceled = canceled; });
}

std::shared_ptr<QXRavxProcessor> QXZevraneBatchProcessingController::imageProcessor() const
{
    return m_imageProcessor;
}

std::shared_ptr<QXRavxProcessor> QXZevraneBatchProcessingController::thumbnailImageProcessor() const
{
    return m_thumbnailImageProcessor;
}

// Null when the injector supplies no processor of this class, so callers must test the result
// before using it.
std::shared_ptr<QXRavxProcessor> QXZevraneBatchProcessingController::makeImageProcessor()
{
    auto processor = std::dynamic_pointer_cast<QXRavxProcessor>(
        QXCoreInjectorService::shared().makeInstanceByProtocol<QXZivezor18ImageProcessorProtocol>());
    if (processor)
        processor->setExportMode(true);
    return processor;
}

void QXZevraneBatchProcessingController::prepareImageProcessorWithURLs(const std::shared_ptr<QXRavxProcessor>&,
                                                                        const QList<QUrl>&)
{
}

void QXZevraneBatchProcessingController::applyPresetAmount(double amount,
                                                           const std::shared_ptr<QXRavxProcessor>& processor)
{
    // Without an active layer of this kind the amount is dropped and the preset stays at the
    // strength it was installed with.
    if (const auto layer = std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer()))
        layer->setEffectsAmount(float(amount));
}

void QXZevraneBatchProcessingController::processImagesWithImageStartProcessBlock(StartBlock start, EndBlock end,
                                                                                 CompletionBlock completion)
{
    // All run state is reset before the first item is queued, because the worker reads it as soon
    // as it starts.
    setCanceled(false);
    // -1 means that no answer about name clashes has been kept yet; exportPathForImageWithUrl
    // replaces it once the user picks one for all.
    m_modalResultToUse = -1;
    m_shouldStop = false;
    m_currentProcessingImageIndex = 0;
    m_completionPending = true;
    m_startProcessBlock = std::move(start);
    m_endProcessBlock = std::move(end);
    m_completionHandler = std::move(completion);
    m_imageProcessor = makeImageProcessor();
    scheduleNextImage();
}

// One operation per item. The next is queued only from the end of the current one, so the items of
// a run never overlap.
void QXZevraneBatchProcessingController::scheduleNextImage()
{
    std::weak_ptr<QXZevraneBatchProcessingController> weak = weak_from_this();
    processQueue().addOperation([weak] {
        if (auto self = weak.lock()) {
            self->executeProcessingOfNextImage();
            qxReleaseOnMain(std::move(self));
        }
    });
}

// On the batch queue: everything up to the load request.
void QXZevraneBatchProcessingController::executeProcessingOfNextImage()
{
    const qint64 index = m_currentProcessingImageIndex;
    // The common exit of a run. An empty list leaves here at once and counts as finished, since
    // nothing was stopped or cancelled.
    if (index >= itemCount() || m_shouldStop || isCanceled()) {
        completeBatchProcessing();
        return;
    }
    auto item = std::make_shared<Item>();
    item->index = index;
    item->urls = urlsForItem(index);
    item->representative = representativeUrlForItem(index);
    item->options = batchOptions();

    std::optional<QXError> pathError;
    const std::optional<QString> outputPath = exportPathForImageWithUrl(item->representative, index, &pathError);
    // The path step may have waited for the user, so both flags are read again. A Stop answer also
    // comes back without a path; testing the flags first ends the run instead of reporting that
    // item as failed.
    if (isCanceled() || m_shouldStop) {
        completeBatchProcessing();
        return;
    }
    if (!outputPath) {
        triggerEndCallbackWithImageURL(item->urls, index, pathError.value_or(savingError()));
        return;
    }
    item->outputPath = *outputPath;
    const QString sourcePath = item->representative.toLocalFile();
    // Called on the batch queue's thread, before the folder and the source are checked, so an item
    // that fails those checks has still been announced.
    if (m_startProcessBlock)
        m_startProcessBlock(sourcePath, item->outputPath);

    QXError folderError;
    // The folder is taken from the finished path, not from the options, because the generated name
    // may itself contain subfolders.
    if (!canWriteToFolderFile(QFileInfo(item->outputPath).absolutePath(), &folderError)) {
        triggerEndCallbackWithImageURL(item->urls, index, folderError);
        return;
    }
    // Opened only to see whether it can be read, so an unreadable source fails before a processor
    // is set up for it.
    if (!QXImageSource::createWithPath(sourcePath)) {
        triggerEndCallbackWithImageURL(item->urls, index, imageReadingError());
        return;
    }
    // Size and metadata are worked out here, on the worker, to keep file reading off the main
    // thread.
    item->newSize = newSizeForImageSource(item->representative);
    item->properties = newImagePropertiesFromInfo(extractPropertiesFromImageSource(sourcePath));

    // Processors are driven from the main thread.
    std::weak_ptr<QXZevraneBatchProcessingController> weak = weak_from_this();
    qxdispatch::asyncMain(whileAlive(weak, [item](const auto& self) { self->loadItem(item); }));
}

void QXZevraneBatchProcessingController::loadItem(const std::shared_ptr<Item>& item)
{
    if (isCanceled()) {
        completeBatchProcessing();
        return;
    }
    // Each item gets a processor of its own, so layers and pixels of the previous picture cannot
    // carry over. Pending work of the old one is cancelled before it is let go.
    if (m_imageProcessor)
        m_imageProcessor->cancelProcessingQueue();
    m_imageProcessor = makeImageProcessor();
    const auto processor = m_imageProcessor;
    if (!processor) {
        triggerEndCallbackWithImageURL(item->urls, item->index, imageReadingError());
        return;
    }
    prepareImageProcessorWithURLs(processor, item->urls);
    processor->setNotify(false);
    processor->setExportMode(true);
    std::weak_ptr<QXZevraneBatchProcessingController> weak = weak_from_this();
    // The callback is handed to the processor itself; a strong pointer in it could keep the
    // processor alive through its own callback.
    std::weak_ptr<QXRavxProcessor> weakProcessor = processor;
    processor->loadImageFromURLs(pathsOf(item->urls), false, [weak, weakProcessor, item](auto, auto, auto, auto, auto, auto) {
        const auto self = weak.lock();
        const auto loaded = weakProcessor.lock();
        if (!self)
            return;
        // A processor that is gone by now was dropped by a cancellation or a newer load, so the
        // run ends rather than reporting a bad image.
        if (self->isCanceled() || !loaded) {
            self->completeBatchProcessing();
            return;
        }
        // A file that does not load fails alone: the end callback gets the error and the run goes
        // on with the next item.
        if (!loaded->isLoaded()) {
            self->triggerEndCallbackWithImageURL(item->urls, item->index, imageReadingError());
            return;
        }
        self->renderItem(item, loaded);
    });
    // Catches a cancellation that came while the load was being requested. If the callback noticed
    // it too, the second completion is ignored.
    if (isCanceled())
        completeBatchProcessing();
}

// Serves both the full render and the preview thumbnail, so the two show the same preset at the
// same amount. With an unknown or absent UUID the processor is left as it was loaded.
void QXZevraneBatchProcessingController::applyPresetToProcessor(const std::shared_ptr<QXRavxProcessor>& processor)
{
    const QVariantMap settings = batchOptions().imageProcessingSettings();
    const auto preset = QXPresetService::extractPresetWithUUID(settings.value(kQXBatchSettingsPresetUUID).toString());
    if (!preset)
        return;
    QXPresetHelpers::installBatchLayersCreatedWithPreset(preset, processor->activeIPLayer(), processor);
    // Set after the layers are installed, because the amount goes to the active layer as the
    // preset leaves it.
    applyPresetAmount(settings.value(kQXBatchSettingsPresetAmount, kQXBatchDefaultPresetAmount).toFloat(), processor);
}

// On the main thread, once the item's image is in its processor.
void QXZevraneBatchProcessingController::renderItem(const std::shared_ptr<Item>& item,
                                                    const std::shared_ptr<QXRavxProcessor>& processor)
{
    // The next file is read while this one renders and is written: its decode (serial for
    // most JPEGs) no longer waits for this item's end.
    if (item->index + 1 < itemCount())
        if (const QList<QUrl> next = urlsForItem(item->index + 1); !next.isEmpty())
            QXImageReader::sharedReader()->readAhead(next.first().toLocalFile(), false);
    const QXBatchOptions& options = item->options;
    const qint64 colorSpace = colorSpaceForColorSpaceType(options.colorSpaceType());
    applyPresetToProcessor(processor);
    const qint64 level = options.imageProcessingSettings()
                             .value(kQXZevraneBatchSettingsSharpeningLevel, kQXZevraneBatchDefaultSharpeningLevel)
                             .toLongLong();
    // Level 0 adds no layer. Otherwise the sharpening layer goes right after the active one: with
    // the active layer at index 2 it is created at 3. This follows the preset step, so it sits
    // behind the layer the preset made active.
    if (level != 0) {
        const qsizetype active = processor->indexOfLayer(processor->activeLayer().get());
        if (auto sharpen = processor->createSharpenLayerWithLevel(unsigned(level), quint64(active + 1)))
            processor->setActiveLayer(sharpen);
    }
    const QSizeF imageSize = processor->imageSize();
    // The processor renders no larger than the picture's own size. For 4000 × 3000 and a wanted
    // 2000 × 1500 it renders the small size directly; for 6000 × 4500 it renders 4000 × 3000 and
    // the result is resized afterwards. One longer side is enough to count as enlargement.
    const bool enlargement = item->newSize.width() > imageSize.width() || item->newSize.height() > imageSize.height();
    const QSizeF renderSize = enlargement ? imageSize : item->newSize;
    // Read now and carried by value, so the callback does not need the processor.
    const quint64 orientation = processor->orientation();
    std::weak_ptr<QXZevraneBatchProcessingController> weak = weak_from_this();
    processor->processFullSizeImageWithColorspace(colorSpace, renderSize, options.depth(), true, true, true,
        true, true,
        whileAlive(weak,
            [item, enlargement, orientation, colorSpace](
                const auto& self, std::shared_ptr<QXIPImage> image, auto, auto, auto, auto, auto) {
                // Asked again after the render, which can take long; a cancelled run must not go
                // on to write a file.
                if (self->isCanceled()) {
                    self->completeBatchProcessing();
                    return;
                }
                // The same turn as an export of the document: the processor's own rotations last.
                if (image && orientation >= 2 && orientation <= 8)
                    image = image->imageByApplyingOrientation(
                        orientation, colorSpace, quint64(item->options.depth()));
                // The enlargement comes after the turn, as the last step on the pixels. A missing
                // render gives a null picture, which fails the item just below.
                const QImage picture
                    = image ? (enlargement ? image->resize(item->newSize) : image->image()) : QImage();
                if (picture.isNull()) {
                    self->triggerEndCallbackWithImageURL(item->urls, item->index, imageReadingError());
                    return;
                }
                // Encoding and writing leave the main thread free; the queue is idle until the item ends.
                std::weak_ptr<QXZevraneBatchProcessingController> again = self;
                processQueue().addOperation([again, item, picture] {
                    if (auto controller = again.lock()) {
                        controller->writeItem(item, picture);
                        qxReleaseOnMain(std::move(controller));
                    }
                });
            }));
}

// Turns the finished picture into a file and ends the item, whether that works or not.
void QXZevraneBatchProcessingController::writeItem(const std::shared_ptr<Item>& item, const QImage& picture)
{
    if (isCanceled()) {
        completeBatchProcessing();
        return;
    }
    QXError error;
    const std::optional<QByteArray> bytes = QXImageDestination::encode(
        picture, item->options.saveType(), item->properties, item->representative.toLocalFile(), &error);
    // The last look at the flag before the disk is touched: a run cancelled during encoding leaves
    // the existing file as it was.
    if (isCanceled()) {
        completeBatchProcessing();
        return;
    }
    if (!bytes) {
        QXLOG(QStringLiteral("Batch output not encoded: %1").arg(error.localizedDescription()));
        // The encoder's own message goes to the log and the caller gets the general saving error;
        // a failed write below hands on its own error instead.
        triggerEndCallbackWithImageURL(item->urls, item->index, savingError());
        return;
    }
    // A link standing at the output's name is replaced, never written through.
    if (!qxfile::atomicWrite(item->outputPath, *bytes, &error)) {
        triggerEndCallbackWithImageURL(item->urls, item->index, error);
        return;
    }
    triggerEndCallbackWithImageURL(item->urls, item->index, std::nullopt);
}

// Choosing a folder without naming one counts as not choosing: the output then goes beside its
// source.
QString QXZevraneBatchProcessingController::folderPathWithImageUrl(const QUrl& url) const
{
    const QXBatchOptions options = batchOptions();
    if (options.chooseFolder() && !options.outputFolderPath().isEmpty())
        return QDir::cleanPath(options.outputFolderPath());
    return QFileInfo(url.toLocalFile()).absolutePath();
}

// An existing folder passes without a trial write, so a refusal there surfaces in writeItem. A
// missing one is created, and error is filled in only by that attempt.
bool QXZevraneBatchProcessingController::canWriteToFolderFile(const QString& folder, QXError* error)
{
    if (QFileInfo(folder).isDir())
        return true;
    return !qxfile::findOrCreateDirectory(folder, error).isEmpty();
}

// Settles the full output path, asking the user when the name is taken. Without a path, either
// error is set or m_shouldStop is, and the caller has to tell these apart.
std::optional<QString> QXZevraneBatchProcessingController::exportPathForImageWithUrl(const QUrl& url, qint64 index,
                                                                                    std::optional<QXError>* error)
{
    const QXBatchOptions options = batchOptions();
    // Drops the last extension only: "trip.day1.jpg" gives "trip.day1".
    const QString name = QFileInfo(url.toLocalFile()).completeBaseName();
    const QString folder = folderPathWithImageUrl(url);
    const QString extension = QXImageDestination::fileExtensionForType(options.saveType());
    const std::optional<QString> base = options.properFileNameFromName(name, index);
    const auto pathFor = [&](const QString& fileName) {
        return QDir(folder).filePath(extension.isEmpty() ? fileName : fileName + u'.' + extension);
    };
    // The name comes from a user's pattern and may hold path parts, so the joined path has to stay
    // inside the folder. A name like "../x" ends in the saving error.
    if (!base || !qxfile::isInsideFolder(pathFor(*base), folder)) {
        *error = savingError();
        return std::nullopt;
    }
    // Any name there counts as taken, a link (even one to nothing) included.
    const auto taken = [](const QString& candidate) {
        const QFileInfo info(candidate);
        return info.exists() || info.isSymLink();
    };
    QString path = pathFor(*base);
    // When the options do not ask, a taken name is returned as it is and writeItem replaces the
    // file.
    if (!options.askForPermission() || !taken(path))
        return path;

    // An answer kept for the whole run skips the prompt; -1 means it has to be asked.
    qint64 answer = m_modalResultToUse;
    if (answer == -1) {
        QXBatchNameClashPromptProtocol::Result result;
        if (m_prompt) {
            const auto prompt = m_prompt;
            const QString taken = QFileInfo(*base).fileName();
            // The prompt belongs on the main thread, and the batch queue's worker waits here until
            // it is answered. The prompt was copied to a local first, which keeps it alive
            // meanwhile.
            qxdispatch::syncMain([&] { result = prompt->askAboutExistingName(taken); });
        }
        answer = result.answer;
        if (result.applyToAll)
            m_modalResultToUse = answer;
    }
    // The flag lets the caller end the run; no error is set, because the user chose this.
    if (answer == QXBatchNameClashPromptProtocol::Stop) {
        m_shouldStop = true;
        return std::nullopt;
    }
    if (answer == QXBatchNameClashPromptProtocol::KeepBoth) {
        // Counts from 2 to the first free name: with "photo.jpg" and "photo 2.jpg" there, the
        // result is "photo 3.jpg". The folder test is repeated because this is a new path.
        for (qint64 n = 2;; ++n) {
            path = pathFor(QStringLiteral("%1 %2").arg(*base).arg(n));
            if (taken(path))
                continue;
            if (!qxfile::isInsideFolder(path, folder)) {
                *error = savingError();
                return std::nullopt;
            }
            break;
        }
    }
    // Reached with a free numbered name, or with the original one when the answer was to replace.
    return path;
}

// The shape of the answer depends on the fit type. For a long or short side just the height
// carries the edge length and the width is 0; newSizeForImageSource passes the type along, which
// tells how to read it.
QSizeF QXZevraneBatchProcessingController::constraintingSizeForImageSource(const QUrl& url) const
{
    const QXBatchOptions options = batchOptions();
    switch (options.sizeToFitType()) {
    case QXExportHelper::LongSide:
        return QSizeF(0, options.longEdge());
    case QXExportHelper::ShortSide:
        return QSizeF(0, options.shortEdge());
    case QXExportHelper::Dimensions:
        return options.dimensions();
    default: {
        const QString path = url.toLocalFile();
        // The native reader is asked first; the general one steps in when that gives an empty
        // size.
        const QSizeF native = QXImageUtils::getImageSizeNatively(path);
        return native.isEmpty() ? QXImageUtils::sizeForImageWithPath(path) : native;
    }
    }
}

QSizeF QXZevraneBatchProcessingController::newSizeForImageSource(const QUrl& url) const
{
    const QXBatchOptions options = batchOptions();
    const QSizeF sourceSize = QXImageUtils::sizeForImageWithPath(url.toLocalFile());
    // Types outside 1 to 3 are folded to 0, which goes with the default case above, where the
    // constraint is the image's own size.
    const quint64 type = options.sizeToFitType() >= 1 && options.sizeToFitType() <= 3 ? options.sizeToFitType() : 0;
    return QXExportHelper::imageSizeFromOriginalSize(sourceSize, constraintingSizeForImageSource(url), type,
                                                     options.doNotEnlarge());
}

QVariantMap QXZevraneBatchProcessingController::extractPropertiesFromImageSource(const QString& path)
{
    // No orientation at the top or in "{TIFF}", no EXIF colour space: the export form.
    return QXImageUtils::imagePropertiesAtPath(path).value_or(QVariantMap());
}

// Adds the output settings to the source's metadata, on a copy: compression for TIFF, quality for
// JPEG and JPEG 2000, and depth for all types.
QVariantMap QXZevraneBatchProcessingController::newImagePropertiesFromInfo(const QVariantMap& info) const
{
    const QXBatchOptions options = batchOptions();
    QVariantMap properties = info;
    const QString type = options.saveType();
    if (type == QXImageDestination::TypeTIFF) {
        // The dictionary is taken out, extended and put back, so the source's other TIFF entries
        // survive.
        QVariantMap tiff = properties.value(qximageproperty::TIFFDictionary).toMap();
        tiff.insert(qximageproperty::TIFFCompression, options.tiffCompression());
        properties.insert(qximageproperty::TIFFDictionary, tiff);
    } else if (type == QXImageDestination::TypeJPEG || type == QXImageDestination::TypeJPEG2000) {
        properties.insert(qximageproperty::LossyCompressionQuality, options.compressionQuality());
    }
    properties.insert(qximageproperty::Depth, options.depth());
    return properties;
}

// The single end of an item that was not cancelled. It moves to the main thread, tells the caller,
// advances the index and queues the next item; calling it twice for one item would start two
// chains.
void QXZevraneBatchProcessingController::triggerEndCallbackWithImageURL(const QList<QUrl>& urls, qint64 index,
                                                                       const std::optional<QXError>& error)
{
    std::weak_ptr<QXZevraneBatchProcessingController> weak = weak_from_this();
    qxdispatch::asyncMain(whileAlive(weak, [urls, index, error](const auto& self) {
        if (self->m_endProcessBlock) {
            // Seeded with the present flag, so a callback that leaves it alone keeps an earlier
            // stop. Setting it to true makes the next turn of the queue end the run.
            bool stop = self->m_shouldStop;
            self->m_endProcessBlock(urls, index, !error.has_value(), error, &stop);
            self->m_shouldStop = stop;
        }
        // Advanced after the callback, so during it currentImageURL still means the item that has
        // just ended.
        self->m_currentProcessingImageIndex = index + 1;
        self->scheduleNextImage();
    }));
}

void QXZevraneBatchProcessingController::completeBatchProcessing()
{
    // Several steps may notice one cancellation; the run completes once.
    if (!m_completionPending.exchange(false))
        return;
    // A run that ends early may have asked for a next file that nobody will load now.
    QXImageReader::sharedReader()->forgetReadAhead();
    std::weak_ptr<QXZevraneBatchProcessingController> weak = weak_from_this();
    qxdispatch::asyncMain(whileAlive(weak, [](const auto& self) {
        if (self->m_thumbnailImageProcessor)
            self->m_thumbnailImageProcessor->cancelProcessingQueue();
        if (self->m_imageProcessor) {
            self->m_imageProcessor->cancelProcessingQueue();
            self->m_imageProcessor->cleanMemory();
        }
        // The progress page's pictures go with the run.
        self->m_thumbnailFolder.reset();
        // The handler hears true only for a run that reached its end: both a user's cancellation
        // and a Stop give false.
        const bool finished = !self->isCanceled() && !self->m_shouldStop;
        if (self->m_completionHandler)
            self->m_completionHandler(finished);
    }));
}

void QXZevraneBatchProcessingController::cancelProcessing()
{
    // Raised before the processors go, so a step that wakes up because of their end already finds
    // the flag set.
    setCanceled(true);
    for (auto* processor : {&m_imageProcessor, &m_thumbnailImageProcessor}) {
        if (*processor) {
            (*processor)->cancelProcessingQueue();
            (*processor)->clearMemory();
            // Empties the member itself, as the loop runs over pointers to both; weak pointers in
            // pending callbacks then no longer lock, unless something else still holds the
            // processor.
            processor->reset();
        }
    }
    if (m_cancelProcessBlock)
        m_cancelProcessBlock();
    // A load or render in flight dies with its processor and reports nothing, so the run
    // completes from here; a step that notices the flag later finds it completed.
    completeBatchProcessing();
}

// Empty when there is no item to show: past the end, after a stop or after a cancellation.
// getThumbnailWithSize does nothing in that case.
QUrl QXZevraneBatchProcessingController::currentImageURL() const
{
    const qint64 index = m_currentProcessingImageIndex;
    if (index >= itemCount() || m_shouldStop || isCanceled())
        return {};
    return representativeUrlForItem(index);
}

void QXZevraneBatchProcessingController::cancelThumbnailGenerationForUrl(const QUrl& url)
{
    cancelQueue().addOperationAndWait([&] { m_thumbnailsInProgress.removeAll(url); });
}

void QXZevraneBatchProcessingController::cancelAllThumbnailsGeneration()
{
    cancelQueue().addOperationAndWait([&] { m_thumbnailsInProgress.clear(); });
}

QString QXZevraneBatchProcessingController::privateThumbnailFolder()
{
    // Ours alone (mode 0700), removed when the run ends.
    if (!m_thumbnailFolder || !m_thumbnailFolder->isValid())
        m_thumbnailFolder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("zevrane-batch-XXXXXX")));
    return m_thumbnailFolder->isValid() ? m_thumbnailFolder->path() : QString();
}

// Delivers in two stages for the current item: first the plain thumbnail, then the same picture
// with the preset applied. A file without a thumbnail calls neither handler, and the second stage
// is dropped once the run has moved on or been cancelled.
void QXZevraneBatchProcessingController::getThumbnailWithSize(const QSizeF& size, ImageBlock originalThumbnailHandler,
                                                              ImageBlock completionHandler)
{
    // Kept beside the request so that late results can be compared with the item then being
    // processed.
    const qint64 index = m_currentProcessingImageIndex;
    const QUrl url = currentImageURL();
    if (url.isEmpty())
        return;
    const QString folder = privateThumbnailFolder();
    cancelQueue().addOperationAndWait([&] { m_thumbnailsInProgress.append(url); });
    std::weak_ptr<QXZevraneBatchProcessingController> weak = weak_from_this();
    thumbQueue().addOperation([weak, url, size, index, folder, originalThumbnailHandler, completionHandler] {
        QImage thumbnail;
        thumbnailForPath(url.toLocalFile(), size, [&](const QImage& image) { thumbnail = image; });
        if (thumbnail.isNull())
            return;
        const QString jpeg = folder.isEmpty() ? QString()
                                              : QDir(folder).filePath(qxNewUUIDString() + QStringLiteral(".jpg"));
        // The preset stage loads this small JPEG instead of the source, which spares a second full
        // decode. Quality 100 keeps compression marks out of the preview, and a fresh UUID as name
        // keeps requests apart.
        const bool written = !jpeg.isEmpty() && thumbnail.save(jpeg, "JPEG", 100);
        qxdispatch::asyncMain(whileAlive(weak,
            [weak, url, size, index, jpeg, written, thumbnail, originalThumbnailHandler, completionHandler](
                const auto& self) {
                // Shown even when the JPEG could not be written; just the preset stage depends on
                // that file.
                if (originalThumbnailHandler)
                    originalThumbnailHandler(thumbnail);
                if (!completionHandler || !written || self->isCanceled()
                    || self->m_currentProcessingImageIndex != index)
                    return;
                // A new request replaces the previous one, whose unfinished work is cancelled.
                // This processor is separate from the run's, so previews never disturb the item
                // being rendered.
                if (self->m_thumbnailImageProcessor)
                    self->m_thumbnailImageProcessor->cancelProcessingQueue();
                self->m_thumbnailImageProcessor = self->makeImageProcessor();
                const auto processor = self->m_thumbnailImageProcessor;
                if (!processor)
                    return;
                processor->setNotify(false);
                std::weak_ptr<QXRavxProcessor> weakProcessor = processor;
                processor->loadImageFromURLs({ jpeg }, false,
                    [weak, weakProcessor, size, index, completionHandler](
                        auto, auto, auto, auto, auto, auto) {
                        const auto self = weak.lock();
                        const auto loaded = weakProcessor.lock();
                        if (!self || !loaded || !loaded->isLoaded() || self->isCanceled())
                            return;
                        self->applyPresetToProcessor(loaded);
                        loaded->setLowResMode(true);
                        const QSizeF picture = loaded->imageSize();
                        const double W = picture.width(), H = picture.height();
                        if (W <= 0 || H <= 0)
                            return;
                        // Finds the centred part of the picture that fills the wanted size. For
                        // 400 × 300 and a wanted 200 × 100, s is max(0.5, 0.33) = 0.5, so the
                        // visible part is 400 × 200 and starts at x 0, y 150 - 100 = 50. The
                        // limits keep the rectangle inside the picture after rounding.
                        const double s = std::max(size.width() / W, size.height() / H);
                        const double x
                            = std::min(W, std::floor(std::max(0.0, W / 2 - size.width() / (2 * s))));
                        const double y
                            = std::min(H, std::floor(std::max(0.0, H / 2 - size.height() / (2 * s))));
                        const double w = std::min(W - x, std::floor(size.width() / s));
                        const double h = std::min(H - y, std::floor(size.height() / s));
                        loaded->processImageRect(QRectF(x, y, w, h), size, false, true,
                            whileAlive(weak,
                                [index, size, completionHandler](const auto& self,
                                    std::shared_ptr<QXIPImage> image, auto, auto, auto, auto, auto) {
                                    // The run may have advanced during the render; an older item's
                                    // preview must not replace the current one.
                                    if (!image || self->isCanceled()
                                        || self->m_currentProcessingImageIndex != index)
                                        return;
                                    const QImage result = image->image();
                                    // Whole-pixel rounding of the rectangle can shift its
                                    // proportions slightly, so the result is brought to exactly
                                    // the wanted size.
                                    if (!result.isNull())
                                        completionHandler(result.scaled(
                                            size.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
                                }));
                    });
            }));
    });
}

// Makes a thumbnail that fills the whole size, cropping what sticks out. The handler is called
// before this returns, once on each path and with a null image on failure; callers rely on that
// when they capture locals by reference.
void QXZevraneBatchProcessingController::thumbnailForPath(const QString& path, const QSizeF& size,
                                                          const ImageBlock& completionHandler)
{
    const auto give = [&](const QImage& image) {
        if (completionHandler)
            completionHandler(image);
    };
    const QSizeF imageSize = QXImageUtils::sizeForImageWithPath(path);
    const double W = imageSize.width(), H = imageSize.height();
    const double scale = screenScale();
    // The target in device pixels: 200 × 100 points on a screen of scale 2 gives 400 × 200.
    const QSizeF T(std::round(size.width() * scale), std::round(size.height() * scale));
    if (W <= 0 || H <= 0 || T.isEmpty()) {
        give(QImage());
        return;
    }
    // The divisor that shrinks the picture until it just covers the target. A 4000 × 3000 picture
    // is narrower in shape than 400 × 200, so m = 4000 / 400 = 10 and the cover is 400 × 300.
    // Rounding up avoids an uncovered edge.
    const double m = W / H >= T.width() / T.height() ? H / T.height() : W / T.width();
    const QSize cover(int(std::ceil(W / m)), int(std::ceil(H / m)));
    QImage picture = QXImageUtils::thumbnailJPEGFromImageAtPath(path, std::max(cover.width(), cover.height()));
    if (picture.isNull()) {
        give(QImage());
        return;
    }
    // The picture obtained may be smaller than the cover, for instance when the file itself is
    // small; it is then scaled up so that the target is filled.
    if (picture.width() < cover.width() || picture.height() < cover.height()) {
        const double ratio = T.width() / T.height() * 100;
        QSize enlarged;
        // When the target's width-to-height ratio is a whole number of hundredths (400 × 200 gives
        // 200), the cover is used as it is. Otherwise, as with 448 × 300, the size is worked out
        // from the picture obtained: 225 × 150 gives factor 150 / 300 = 0.5 and thus 450 × 300.
        if (std::abs(ratio - std::round(ratio)) < 1e-9) {
            enlarged = cover;
        } else {
            const double factor = double(picture.width()) / picture.height() >= T.width() / T.height()
                ? picture.height() / T.height()
                : picture.width() / T.width();
            enlarged = QSize(int(std::ceil(picture.width() / factor)), int(std::ceil(picture.height() / factor)));
        }
        picture = picture.scaled(enlarged, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (picture.isNull()) {
            give(QImage());
            return;
        }
    }
    // Drawn as plain sRGB pixels: the picture may carry another space (engine thumbnails are linear).
    if (picture.colorSpace().isValid() && picture.colorSpace() != QColorSpace(QColorSpace::SRgb))
        picture.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    QImage result(T.toSize(), QImage::Format_RGB32);
    result.fill(Qt::black);
    {
        // The block ends the painter before the image is changed further and handed out.
        QPainter painter(&result);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Centres the crop: a 400 × 300 picture for a 400 × 200 target is drawn from (0, 50),
        // losing 50 rows above and below. A side without excess starts at 0.
        const QPointF offset(std::max(0.0, (picture.width() - T.width()) / 2),
                             std::max(0.0, (picture.height() - T.height()) / 2));
        painter.drawImage(QPointF(0, 0), picture, QRectF(offset, T));
    }
    // Set after painting, because the drawing above counts in device pixels; set earlier, it would
    // make the painter scale those coordinates. With it the image measures the requested size in
    // points.
    result.setDevicePixelRatio(scale);
    give(result);
}
