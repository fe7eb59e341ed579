#pragma once

#include "Classes/Batch/QXBatchNameClashPrompt.h"
#include "Classes/Batch/QXBatchOptions.h"
#include "Platform/QXError.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QTemporaryDir;
class QXImageSource;
class QXOperationQueue;
class QXRavxProcessor;

// Runs one batch: every item (one image, or one bracket) becomes one output file,
// rendered on a processor of its own with the options' preset, sharpening, size,
// colour space and type, written atomically under the options' naming rule.
// Made with create(); lives as long as its window. Called on the main thread.
class QXZevraneBatchProcessingController : public std::enable_shared_from_this<QXZevraneBatchProcessingController> {
public:
    static inline const QString ErrorDomain = QStringLiteral("com.quorbeck.batchprocessing");
    enum ErrorCode : qint64 { SavingError = 1, ImageReadingError = 2 };
    static inline const QString kSavingErrorText = QStringLiteral("Image can't be saved to the chosen path");
    static inline const QString kImageReadingErrorText = QStringLiteral("Can't open image at selected path");

    // (source path, output path), on the batch queue before the item is read.
    using StartBlock = std::function<void(const QString& sourcePath, const QString& outputPath)>;
    // (item's files, index, success, error, stop flag), on the main thread; the flag holds
    // the current stop state and what the closure leaves there becomes it.
    using EndBlock = std::function<void(const QList<QUrl>& urls, qint64 index, bool success,
                                        const std::optional<QXError>& error, bool* stop)>;
    using CompletionBlock = std::function<void(bool finished)>;
    using ImageBlock = std::function<void(const QImage& image)>;

    static std::shared_ptr<QXZevraneBatchProcessingController> create();
    virtual ~QXZevraneBatchProcessingController();
    QXZevraneBatchProcessingController(const QXZevraneBatchProcessingController&) = delete;
    QXZevraneBatchProcessingController& operator=(const QXZevraneBatchProcessingController&) = delete;

    // The process-wide serial queues of every batch.
    static QXOperationQueue& processQueue();
    static QXOperationQueue& cancelQueue();
    static QXOperationQueue& thumbQueue();

    QXBatchOptions batchOptions() const;
    void setBatchOptions(const QXBatchOptions& options);
    QList<QUrl> imageUrls() const;
    void setImageUrls(const QList<QUrl>& urls);
    QList<QList<QUrl>> brackets() const { return m_brackets; }
    void setBrackets(const QList<QList<QUrl>>& brackets) { m_brackets = brackets; }
    bool useBrackets() const { return m_useBrackets; }
    void setUseBrackets(bool use) { m_useBrackets = use; }
    bool toneMappingOn() const { return m_toneMappingOn; }
    void setToneMappingOn(bool on) { m_toneMappingOn = on; }
    void setCancelProcessBlock(std::function<void()> block) { m_cancelProcessBlock = std::move(block); }
    // Without a prompt a taken name is kept and the new file gets a free one.
    void setNameClashPrompt(std::shared_ptr<QXBatchNameClashPromptProtocol> prompt) { m_prompt = std::move(prompt); }

    qint64 itemCount() const;
    // The item's files and the file that names it (the middle one of a bracket).
    QList<QUrl> urlsForItem(qint64 index) const;
    QUrl representativeUrlForItem(qint64 index) const;

    // Starts a run and returns at once.
    void processImagesWithImageStartProcessBlock(StartBlock start, EndBlock end, CompletionBlock completion);
    // Any time, from the main thread: the run ends at its next check, completing with NO.
    void cancelProcessing();
    bool isCanceled() const;
    bool shouldStop() const { return m_shouldStop; }
    qint64 currentProcessingImageIndex() const { return m_currentProcessingImageIndex; }
    // Empty at or past the last item, or once stopped or cancelled.
    QUrl currentImageURL() const;

    // The current item's thumbnail, then its preview with the preset applied.
    void getThumbnailWithSize(const QSizeF& size, ImageBlock originalThumbnailHandler, ImageBlock completionHandler);
    // A thumbnail covering `size` points at the screen's pixel ratio, centred; an empty image
    // when the file cannot be read. Synchronous, on the calling thread.
    static void thumbnailForPath(const QString& path, const QSizeF& size, const ImageBlock& completionHandler);
    void cancelThumbnailGenerationForUrl(const QUrl& url);
    void cancelAllThumbnailsGeneration();

    std::shared_ptr<QXRavxProcessor> imageProcessor() const;
    std::shared_ptr<QXRavxProcessor> thumbnailImageProcessor() const;

    // The render's colour space for the options' colour-space type: 0…2 are sRGB, Adobe RGB
    // and ProPhoto; anything else requests none.
    static qint64 colorSpaceForColorSpaceType(qint64 type) { return type >= 0 && type <= 2 ? type + 1 : 0; }

    static QXError errorWithCode(qint64 code, const QString& description);
    static QXError savingError() { return errorWithCode(SavingError, kSavingErrorText); }
    static QXError imageReadingError() { return errorWithCode(ImageReadingError, kImageReadingErrorText); }

protected:
    QXZevraneBatchProcessingController() = default;
    // Steps a product variant may replace.
    virtual std::shared_ptr<QXRavxProcessor> makeImageProcessor();
    virtual void prepareImageProcessorWithURLs(const std::shared_ptr<QXRavxProcessor>& processor,
                                               const QList<QUrl>& urls);
    virtual void applyPresetAmount(double amount, const std::shared_ptr<QXRavxProcessor>& processor);

private:
    struct Item;
    void scheduleNextImage();
    void executeProcessingOfNextImage();
    void loadItem(const std::shared_ptr<Item>& item);
    void renderItem(const std::shared_ptr<Item>& item, const std::shared_ptr<QXRavxProcessor>& processor);
    void writeItem(const std::shared_ptr<Item>& item, const QImage& picture);
    // The output path; none when the item must not be written (Stop, or no name).
    std::optional<QString> exportPathForImageWithUrl(const QUrl& url, qint64 index, std::optional<QXError>* error);
    QString folderPathWithImageUrl(const QUrl& url) const;
    static bool canWriteToFolderFile(const QString& folder, QXError* error);
    QSizeF newSizeForImageSource(const QUrl& url) const;
    QSizeF constraintingSizeForImageSource(const QUrl& url) const;
    static QVariantMap extractPropertiesFromImageSource(const QString& path);
    QVariantMap newImagePropertiesFromInfo(const QVariantMap& properties) const;
    void applyPresetToProcessor(const std::shared_ptr<QXRavxProcessor>& processor);
    void triggerEndCallbackWithImageURL(const QList<QUrl>& urls, qint64 index, const std::optional<QXError>& error);
    void completeBatchProcessing();
    void setCanceled(bool canceled);
    QString privateThumbnailFolder();

    mutable std::mutex m_mutex; // options and URLs, read by the queue and set from the main thread
    QXBatchOptions m_batchOptions = QXBatchOptions::newBatchOptions();
    QList<QUrl> m_imageUrls;
    QList<QList<QUrl>> m_brackets;
    bool m_useBrackets = false;
    bool m_toneMappingOn = false;
    bool m_canceled = false;           // on the cancel queue only
    QList<QUrl> m_thumbnailsInProgress; // on the cancel queue only
    std::atomic<bool> m_shouldStop = false;
    qint64 m_modalResultToUse = -1;
    std::atomic<qint64> m_currentProcessingImageIndex = 0;
    std::atomic<bool> m_completionPending = false;
    StartBlock m_startProcessBlock;
    EndBlock m_endProcessBlock;
    CompletionBlock m_completionHandler;
    std::function<void()> m_cancelProcessBlock;
    std::shared_ptr<QXBatchNameClashPromptProtocol> m_prompt;
    // Main thread only.
    std::shared_ptr<QXRavxProcessor> m_imageProcessor;
    std::shared_ptr<QXRavxProcessor> m_thumbnailImageProcessor;
    std::unique_ptr<QTemporaryDir> m_thumbnailFolder;
};
