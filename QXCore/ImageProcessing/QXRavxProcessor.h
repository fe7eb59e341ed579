#pragma once

#include "Frameworks/QXClasses/QXComputeUnitProtocol.h"
#include "Frameworks/QXClasses/QXTCropDescription.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationObserver.h"
#include "Platform/QXOperationQueue.h"
#include "QXCore/Helpers/QXFollower.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXLayerState.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXIPProcessOperation.h"
#include "QXCore/ImageProcessing/QXIPProcessParams.h"
#include "QXCore/ImageProcessing/QXImageProcessorProtocol.h"
#include "QXCore/ImageProcessing/QXLayerHostProtocol.h"
#include "QXCore/ImageProcessing/QXNotificationQueue.h"
#include "QXCore/ImageProcessing/QXParentProtocol.h"
#include "QXCore/ImageProcessing/QXRavxCache.h"
#include "QXCore/Services/History/QXHistoryManagerDelegate.h"
#include "ravx/processor/ImageProcessor.h"

#include <QColor>
#include <QList>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QMetaObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

class QXHistoryManagerProtocol;
class QXIPImageLayer;
class QXIPLayer;
class QXLayerSettingsProtocol;
class QXLayerState;
class QXCloneAndStampProcessor;
class QXExifInfo;
class QXIPMask;

// The image processor of one open document: the engine processor, the serial queue its
// engine work runs on, the render requests with their caches, orientation and sizes.
// Made through create() (closures it queues hold it weakly). Called on the main thread;
// renders run on the processing queue and deliver on the main thread unless a request
// asks for the queue.
class QXRavxProcessor : public virtual QXImageProcessorProtocol,
                        public QXParentProtocol,
                        public QXLayerHostProtocol,
                        public QXComputeUnitProtocol,
                        public QXHistoryManagerDelegate,
                        public std::enable_shared_from_this<QXRavxProcessor> {
public:
    static inline const QString kQXImageProcessorDidStartProcessingNotification
        = QStringLiteral("QXImageProcessorDidStartProcessingNotification");
    static inline const QString kQXImageProcessorDidEndProcessingNotification
        = QStringLiteral("QXImageProcessorDidEndProcessingNotification");
    static inline const QString kQXImageProcessorDidClearRavxCache = QStringLiteral("kQXImageProcessorDidClearRavxCache");
    static inline const QString kQXImageProcessorDidUpdate = QStringLiteral("kQXImageProcessorDidUpdate");
    static inline const QString kQXImageProcessorIninitialLayerUpdated
        = QStringLiteral("kQXImageProcessorIninitialLayerUpdated");
    static inline const QString kQXImageProcessorImageOrientationDidChange
        = QStringLiteral("kQXImageProcessorImageOrientationDidChange");
    // The coalesced change notification (user info: the change info, or none).
    static inline const QString kQXImageProcessorStateDidChange = QStringLiteral("kQXImageProcessorStateDidChange");
    // User info kQXSublayersIndexes: the reporting top-level layer's index.
    static inline const QString kQXImageProcessorFiltersArrangementDidChange
        = QStringLiteral("kQXImageProcessorFiltersArrangementDidChange");
    static inline const QString kQXImageProcessorHardStateStartChangeNotification
        = QStringLiteral("kQXImageProcessorHardStateStartChangeNotification");
    static inline const QString kDevelopAdjustmentLayerIdentifier = QStringLiteral("DevelopAdjustmentLayer");
    static inline const QString kRavxLayersValidationFailedMessage = QStringLiteral("RAVX LAYERS VALIDATION FAILED");
    static constexpr int kRavxLayersValidationRetryMs = 200;
    static inline const QString kChangeOrientationActionName = QStringLiteral("Change Orientation");
    static inline const QString kOrientationOutOfRangeMessage
        = QStringLiteral("Orientation should be integer in range 1..8");
    static inline const QString kOriginalImageNameKey = QStringLiteral("Original Image");
    static constexpr quint64 kCacheCountLimit = 5;
    static constexpr float kLowResMaxSide = 1700.0f;
    static constexpr double kLowResScale = 0.3;

    // Preview, thumbnail, original region, state hash, fit size, rectangle.
    using Completion = std::function<void(std::shared_ptr<QXIPImage>, std::shared_ptr<QXIPImage>,
                                          std::shared_ptr<QXIPImage>, std::optional<QString>, QSizeF, QRectF)>;

    // A processor over a new engine processor.
    template <typename T = QXRavxProcessor> static std::shared_ptr<T> create()
    {
        std::shared_ptr<T> processor(new T);
        processor->m_newProcessorOfSameClass = [] { return std::shared_ptr<QXRavxProcessor>(create<T>()); };
        processor->setUp();
        return processor;
    }
    // A new default processor of this processor's own class (the variant it was made as).
    std::shared_ptr<QXRavxProcessor> newProcessorOfSameClass() const { return m_newProcessorOfSameClass(); }
    // A processor adopting `engine` (shared, not copied); its first layer becomes the initial layer.
    template <typename T = QXRavxProcessor>
    static std::shared_ptr<T> createWithRavxProcessor(std::shared_ptr<ravx::ImageProcessor> engine)
    {
        auto processor = create<T>();
        processor->adoptRavxProcessor(std::move(engine));
        return processor;
    }
    // A processor over a deep copy of `other`'s engine processor (copied on its queue), so
    // that changing either leaves the other as it was.
    template <typename T = QXRavxProcessor> static std::shared_ptr<T> createWithImageProcessor(QXRavxProcessor& other)
    {
        std::shared_ptr<ravx::ImageProcessor> copy;
        other.performOnImageProcessingQueue([&] { copy = std::make_shared<ravx::ImageProcessor>(*other.cppProcessor()); },
                                            true);
        auto processor = createWithRavxProcessor<T>(std::move(copy));
        processor->setOrientation(other.orientation());
        processor->selectLayerAtActiveIndexOf(other);
        return processor;
    }
    // A processor whose initial layer is read from the file at once, on the calling thread
    // (the service locator's road); without an image when the file cannot be read.
    template <typename T = QXRavxProcessor> static std::shared_ptr<T> createWithURL(const QString& path)
    {
        auto processor = create<T>();
        if (auto layer = processor->loadImageFromURL(path))
            processor->setInitialLayer(layer);
        return processor;
    }
    ~QXRavxProcessor() override;
    QXRavxProcessor(const QXRavxProcessor&) = delete;
    QXRavxProcessor& operator=(const QXRavxProcessor&) = delete;

    std::shared_ptr<ravx::ImageProcessor> cppProcessor() const { return m_cppProcessor; }

    // QXImageProcessorProtocol
    std::shared_ptr<QXLayerProtocol> activeLayer() const override { return m_activeLayer; }

    // The composite below the active layer's top-level layer as this processor's renders of
    // `params` keep it (null when none is kept), and the same handed to a processor whose layers
    // below are as this one's (a copy of the same state), whose renders of `params` then start
    // from there (false when it does not fit them). Both on the processing queue, waited for.
    using KeptComposite = std::shared_ptr<const ravx::render::PlanarImage>;
    KeptComposite keptCompositeBelowActiveLayer(const QXIPProcessParams& params);
    bool keepCompositeBelowActiveLayer(const QXIPProcessParams& params, KeptComposite composite);

    // Inline when `sync` and already on the processing queue; otherwise queued, and waited
    // for when `sync`.
    void performOnImageProcessingQueue(std::function<void()> block, bool sync);
    // `work(self)` on the processing queue, later, if the processor still lives then.
    template <typename Work> void performWhileAlive(Work work)
    {
        performOnImageProcessingQueue(whileAlive(weak_from_this(), std::move(work)), false);
    }
    // The processing queue's round trip: `work(self)` on the queue, then `deliver(self, result)`
    // (or `deliver(self)` for work without a result) on the main thread, each only while the
    // processor lives. When `counted`, the processing counter covers the trip from the start of
    // the work to the end of the delivery.
    template <typename Work, typename Delivery> void processThenDeliver(Work work, Delivery deliver, bool counted);
    QXOperationQueue& imageProcessingQueue() const { return *m_imageProcessingQueue; }

    // Orientation (EXIF 1..8; unset reads 1).
    quint64 orientation() const { return m_orientation; }
    void setOrientation(quint64 orientation);
    // 0 and 1 turn a quarter each way, 2 and 3 mirror horizontally and vertically.
    void rotateFlip(quint64 operation);
    static quint64 orientationAfterRotateFlip(quint64 operation, quint64 orientation);

    QSizeF canvasSize() override;
    void setCanvasSize(const QSizeF& size);
    QSizeF imageSize();

    virtual bool useInitialLayerAsFirst() const { return false; }
    virtual QString initialLayerDefaultName() const;

    std::shared_ptr<QXIPImageLayer> initialLayer() const override;
    virtual void setInitialLayer(const std::shared_ptr<QXIPImageLayer>& layer);
    bool isLoaded() const { return initialLayer() != nullptr; }
    quint64 loadedImageState() const { return m_loadedImageState; }
    static quint64 updateLoadStateFromLayer(const QXIPLayer* layer);
    virtual void update();
    bool isInvalid() const { return m_invalid; }

    std::shared_ptr<ravx::Image> originalImage() const;
    virtual std::shared_ptr<const ravx::RGBImageData> originalImageForPreview() const;

    // Crop: nothing or an identity description means not cropped.
    std::optional<QXTCropDescription> cropDescription() const override;
    void setCropDescription(const std::optional<QXTCropDescription>& description);
    // Sets the engine crop rectangle (pixels of the uncropped image, origin bottom left).
    void updateCropRect(const QRectF& rect);

    // Stores the manager weakly and, for a new manager, becomes its delegate (the previous
    // manager is left as it is).
    void setHistoryManager(std::weak_ptr<QXHistoryManagerProtocol> manager);

    // ---- history state files (QXRavxProcessorHistory.cpp). Main thread.
    // Keys of a state file ("<history>/<UUID>.state", an XML property list).
    static inline const QString kQXHistoryCropDescriptionKey = QStringLiteral("CropDescription");
    static inline const QString kQXHistoryDictionaryOrientationKey = QStringLiteral("kQXHistoryDictionaryOrientationKey");
    static inline const QString& kQXHistoryInitialLayerDictionaryKey = QXLayerState::kInitialLayerDictionaryKey;
    static inline const QString kQXHistoryActiveLayerIndexKey = QStringLiteral("ActiveLayerIndex");
    static inline const QString& kQXHistoryLayersKey = QXLayerState::kLayersKey;
    static constexpr qint64 kQXHistoryNotFoundIndex = std::numeric_limits<qint64>::max();
    static inline const QString kQXImageProcessorBottomLayersDidChange
        = QStringLiteral("kQXImageProcessorBottomLayersDidChange");
    static inline const QString kQXImageProcessorHardStateFinishChangeNotification
        = QStringLiteral("kQXImageProcessorHardStateFinishChangeNotification");
    // The fixed name the HDR processor keeps its middle bracket under in the resources.
    static inline const QString kQXCachedMiddleBracketFileName
        = QStringLiteral("cachedMiddleBracketData.ravxcompressedimagedata");

    // QXHistoryManagerDelegate. Only the processor's own manager is served: a request from
    // any other writes, changes and deletes nothing.
    void historyManagerSaveStateForHistoryWithUUID(QXHistoryManagerProtocol& manager, const QString& uuid,
                                                   const QXHistoryStateCompletion& completion) override;
    // A state that is missing, unreadable or names files it may not name answers none and
    // leaves the document as it is.
    void historyManagerRestoreStateForUUID(QXHistoryManagerProtocol& manager, const std::optional<QString>& uuid,
                                           const QXHistoryStateCompletion& completion) override;
    void historyManagerRemoveStateForUUID(QXHistoryManagerProtocol& manager, const QString& uuid) override;
    std::optional<QStringList> historyManagerAllTexturesFromStateUUID(QXHistoryManagerProtocol& manager,
                                                                      const QString& uuid) override;
    // The resources files the state of `uuid` uses, from the own manager's folder; none when
    // the state cannot be read or names a file that is not a generated resources name.
    virtual std::optional<QStringList> allTexturesFromStateUUID(const QString& uuid);
    // The state file's dictionary for the live document.
    QVariantMap historyStateDictionary();
    // The first layer whose state has the identifier of `state`.
    static std::shared_ptr<QXIPLayer> findLayerWithState(const QXLayerState& state,
                                                         const QList<std::shared_ptr<QXIPLayer>>& layers);
    // Whether every file name a state dictionary holds is a name this history generates.
    static bool stateNamesAreSafe(const QVariantMap& state);

    // Modes passed with each request.
    bool isLocalCacheDisabled() const { return m_localCacheDisabled; }
    void setLocalCacheDisabled(bool disabled) { m_localCacheDisabled = disabled; }
    bool isLowResMode() const { return m_lowResMode; }
    void setLowResMode(bool on) { m_lowResMode = on; }
    bool isQuickPreviewMode() const { return m_quickPreviewMode; }
    void setQuickPreviewMode(bool on) { m_quickPreviewMode = on; }
    bool isExportMode() const { return m_exportMode; }
    void setExportMode(bool on) { m_exportMode = on; }
    bool workInBackground() const { return m_workInBackground; }
    void setWorkInBackground(bool on) { m_workInBackground = on; }
    bool isProcessorCacheEnabled() const { return m_processorCacheEnabled; }
    void setProcessorCacheEnabled(bool on) { m_processorCacheEnabled = on; }
    // Set while a mask is painted: every request renders and fills no preview cache.
    bool hasEditedLayer() const { return m_hasEditedLayer; }
    void setHasEditedLayer(bool edited) { m_hasEditedLayer = edited; }

    // ---- change notifications and state identity
    // QXParentProtocol: how the top-level layers report. Did-change turns the info into cache
    // decisions and "kQXImageProcessorStateDidChange": coalesced on the main thread, or at
    // once on the changing thread when the info has kQXProcessingSyncNotifyKey YES.
    void childWillChangeState(const void* child, const QVariantMap& info) override;
    void childDidChangeState(const void* child, const QVariantMap& info) override;
    QXOperationQueue* parentProcessingQueue() const override { return m_imageProcessingQueue.get(); }
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() const override { return m_historyManager.lock(); }
    std::optional<QString> fullName() const override { return std::nullopt; }
    void childInvalidated(const void* child) override;
    std::shared_ptr<QXLayerHostProtocol> layerHost() const override
    {
        return std::const_pointer_cast<QXRavxProcessor>(weak_from_this().lock());
    }

    // Marks the rendered state as changed and queues `info` for the state notification.
    void setNeedsDisplayWithInfo(const QXNotificationQueue::Info& info);
    void setNeedsDisplay() { setNeedsDisplayWithInfo(std::nullopt); }
    // Posts everything queued now.
    void forcePostStateNotifications();
    void setPostStateNotificationsSuspended(bool suspended) override;
    // Off: no state notifications at all (changes still update caches and the engine).
    bool notify() const { return m_notify; }
    void setNotify(bool notify);
    QXNotificationQueue& notificationQueue() const { return *m_notificationQueue; }
    bool needProgressForChangingState() const { return m_needProgressForChangingState; }
    void setNeedProgressForChangingState(bool need) { m_needProgressForChangingState = need; }

    // The layer states in list order (the initial layer last unless it is in the list), then
    // ":" and the active layer's index, then with `cropInfo` ":" and the MD5 of the crop
    // description's property list. Stored with every history state.
    QString stateHashWithCropInfo(bool cropInfo) const;
    // The state hash, then ":<hot>:<cold>" (the overlay switches, 0 or 1). Keys the caches.
    QString stateIDWithCropInfo(bool cropInfo) const;
    // The text form of a state hash from its parts.
    static QString stateHashFromParts(const QStringList& layerHashes, std::optional<quint64> activeLayerIndex,
                                      const std::optional<QVariantMap>& cropDescriptionDictionary);

    // ---- the top-level layer list (QXRavxProcessorLayers.cpp). Main thread only.
    static inline const QString kQXImageProcessorLayersListDidChange = QStringLiteral("kQXImageProcessorLayersListDidChange");
    static inline const QString kQXImageProcessorAddedLayersIndexes = QStringLiteral("kQXImageProcessorAddedLayersIndexes");
    static inline const QString kQXRemovedLayersIndexes = QStringLiteral("kQXRemovedLayersIndexes");
    static inline const QString kQXImageProcessorLayersArrangementDidChange
        = QStringLiteral("kQXImageProcessorLayersArrangementDidChange");
    static inline const QString kQXImageProcessorActiveLayerDidChange
        = QStringLiteral("kQXImageProcessorActiveLayerDidChange");
    static inline const QString kQXImageProcessorEditedLayerWillChange
        = QStringLiteral("kQXImageProcessorEditedLayerWillChange");
    static inline const QString kQXImageProcessorEditedLayerDidChange
        = QStringLiteral("kQXImageProcessorEditedLayerDidChange");
    // History action formats (%1: a layer's name; moves carry the 1-based target as info).
    static inline const QString kNewAdjustmentLayerActionFormat = QStringLiteral("New Adjustment Layer: %1");
    static inline const QString kNewOriginalImageLayerActionFormat = QStringLiteral("New Original Image Layer: %1");
    static inline const QString kMovedToPositionActionFormat = QStringLiteral("%1: Moved To Position");
    static inline const QString kDuplicatedActionFormat = QStringLiteral("%1: Duplicated");
    static inline const QString kDeletedActionFormat = QStringLiteral("%1: Deleted");
    static inline const QString kActivatedActionFormat = QStringLiteral("%1: Activated");
    // Localisation keys.
    static inline const QString kAdjustmentLayerNameKey = QStringLiteral("Adjustment Layer");
    static inline const QString kCopyOfPrefixKey = QStringLiteral("Copy of");
    static inline const QString kSharpenEffectIdentifier = QStringLiteral("RAVXSharpenEffect");

    // Top-level layers, bottom first.
    QList<std::shared_ptr<QXIPLayer>> layers() const override;
    // The position of a top-level layer, or -1.
    qsizetype indexOfLayer(const QXLayerProtocol* layer) const;
    qsizetype indexOfLayer(const std::shared_ptr<QXIPLayer>& layer) const;

    // Creation. Each registers its history step and inserts the layer; limits are the caller's to ask.
    std::shared_ptr<QXIPLayer> createLayer();
    virtual std::shared_ptr<QXIPLayer> createLayerAtIndex(quint64 index);
    virtual std::shared_ptr<QXIPLayer> createImageLayerAtIndex(quint64 index);
    virtual std::shared_ptr<QXIPLayer> createLayerAtIndex(quint64 index, quint64 layerType);
    virtual std::shared_ptr<QXIPLayer> createOriginalImageLayerAtIndex(quint64 index, const QString& imageName);
    // Level 0 gives nothing.
    std::shared_ptr<QXIPLayer> createSharpenLayerWithLevel(unsigned level, quint64 index);
    // "<base> <n>" with n past the largest number in use by a top-level layer (at least `startIndex`).
    QString incrementedLayerName(const QString& base, quint64 startIndex) const;
    QString layerNameWithNumber(quint64 number) const;
    bool canAddNewLayers() const;
    // Against the filters limit of the shipped settings, or of `settings`.
    bool canAddNewFilters() const;
    bool canAddNewFilters(const QXLayerSettingsProtocol& settings) const;

    // Insertion, moves, duplication and removal; each leaves the engine list equal to the tree.
    void addLayer(const std::shared_ptr<QXIPLayer>& layer) { addLayer(layer, quint64(m_layers.size())); }
    void addLayer(const std::shared_ptr<QXIPLayer>& layer, quint64 index);
    void moveLayer(const std::shared_ptr<QXIPLayer>& layer, quint64 index);
    virtual bool canDuplicateLayer(const std::shared_ptr<QXIPLayer>& layer) const;
    std::shared_ptr<QXIPLayer> duplicateLayer(const std::shared_ptr<QXIPLayer>& layer);
    virtual bool canRemoveLayer(const std::shared_ptr<QXIPLayer>& layer) const;
    void removeLayer(const std::shared_ptr<QXIPLayer>& layer);
    void removeLastLayer();
    // Drops the top element only: no engine work, history or notification.
    void forceRemoveLastLayer();

    // ---- whole-list operations (QXRavxProcessorMerge.cpp)
    static inline const QString kQXImageProcessorCropDescriptionWillChange
        = QStringLiteral("kQXImageProcessorCropDescriptionWillChange");
    static inline const QString kQXImageProcessorWillRestoreFromCropState
        = QStringLiteral("kQXImageProcessorWillRestoreFromCropState");
    static inline const QString kQXImageProcessorCropDescriptionDidChange
        = QStringLiteral("kQXImageProcessorCropDescriptionDidChange");
    static inline const QString kCropApplyActionName = QStringLiteral("Crop: Apply");
    static inline const QString kMergedLayerNameKey = QStringLiteral("Merged Layer ");
    static inline const QString kStampedLayerNameKey = QStringLiteral("Stamped Layer");
    static inline const QString kRasterizeLayerNameKey = QStringLiteral("Rasterize Layer ");
    static inline const QString kMergeRenderFailedMessage = QStringLiteral("ALARM!!! !proccessedImage");
    // Which layers of the merged range leave the list.
    enum MergeLeaveState : quint64 {
        kMergeLeaveSelected = 0,       // the selected layers
        kMergeLeaveVisible = 1,        // the selected layers that are enabled
        kMergeLeaveStamp = 2,          // none: the visible result is stamped into a new layer
        kMergeLeaveRasterize = 3,      // the selected ones and the disabled ones between them
    };
    using MergeCompletion = std::function<void(std::shared_ptr<QXIPLayer>)>;
    // Renders the selected top-level positions into one image layer (main thread; the completion
    // runs on the main thread). Layers leave the list only once the render gave an image: a failed
    // render leaves the list as it was and hands out nothing.
    void mergeLayersWithIndexes(const QList<qint64>& indexes, quint64 leaveState, MergeCompletion completion);
    // Replaces the filters of `layer` (or of the active layer) and marks the preset.
    virtual void applyPresetWithLayers(const QList<std::shared_ptr<QXIPLayer>>& layers, const QString& presetUUID,
                                       const std::shared_ptr<QXIPLayer>& layer);
    // A plain layer holding the filters, appended at the top.
    std::shared_ptr<QXIPLayer> applyLayers(const QList<std::shared_ptr<QXIPLayer>>& layers);
    // Every top-level layer is asked; true when one of them had strokes to turn into a mask.
    bool migrateBrushStackToLayerMask();
    // Empties the processor for another image (main thread): list, active and edited layer,
    // canvas size and initial layer go, and the engine list with them.
    void clearAndPrepareForReuse();

    // ---- image loading (QXRavxProcessorLoading.cpp)
    static inline const QString kQXImageProcessorImageDidLoad = QStringLiteral("kQXImageProcessorImageDidLoad");
    // Reads the first file on the processing queue and installs it as the initial layer on the main
    // thread (whatever `loadInitialInMain` says: the list changes there only); the completion runs
    // on the main thread with the original's preview and thumbnail, or nothing when the file
    // could not be read.
    void loadImageFromURLs(const QStringList& paths, bool useFastRaw, bool loadInitialInMain, Completion completion);
    void loadImageFromURLs(const QStringList& paths, bool useFastRaw, Completion completion)
    {
        loadImageFromURLs(paths, useFastRaw, true, std::move(completion));
    }
    void loadImageFromURLs(const QStringList& paths, Completion completion);
    void loadImageFromURL(const QString& path, Completion completion) { loadImageFromURLs({ path }, std::move(completion)); }
    // Set before a load by whoever shows its first picture: the full decode behind a quick first
    // stage then waits for startHeldLoadCompletion (or a wait for the full pixels, or the
    // reader's timeout), so it does not take the cores from that picture.
    bool holdsLoadCompletion() const { return m_holdsLoadCompletion; }
    void setHoldsLoadCompletion(bool hold) { m_holdsLoadCompletion = hold; }
    // Main thread; nothing when the initial layer's image holds nothing back.
    void startHeldLoadCompletion();
    // Reads the file on the calling thread; the layer becomes the active one but is not
    // installed in the list.
    std::shared_ptr<QXIPImageLayer> loadImageFromURL(const QString& path);
    // Reads the file on the queue, installs it on the main thread and hands the original fitted to
    // `fitSize` (or nothing when the file could not be read) to the completion there.
    void loadImageAtURL(const QString& path, const QSizeF& fitSize, std::function<void(std::shared_ptr<QXIPImage>)> completion);
    // Replaces the canvas image under the stack; the initial layer's transform follows the new size.
    void applyNewCanvasImageFromURL(const QString& path, std::function<void(bool)> completion);
    virtual bool configureInitialLayer(const std::shared_ptr<QXIPImageLayer>& layer, const QStringList& paths,
                                       bool fastRawPreview = true);
    // The road every asynchronous load takes: a fresh image layer (the loading layer meanwhile)
    // configured from `paths` on the processing queue, handed to `deliver` on the main thread
    // with whether it could be read, while the processor lives.
    using LayerDelivery = std::function<void(const std::shared_ptr<QXRavxProcessor>& self,
                                             const std::shared_ptr<QXIPImageLayer>& layer, bool configured)>;
    void loadInitialLayer(const QStringList& paths, bool fastRawPreview, LayerDelivery deliver);
    std::shared_ptr<QXIPImageLayer> loadingLayer() const { return m_loadingLayer; }
    void setLoadingLayer(std::shared_ptr<QXIPImageLayer> layer) { m_loadingLayer = std::move(layer); }
    // Made on first demand (waits for the queue), dropped by loads, update and clearMemory.
    std::shared_ptr<QXIPImage> originalLowResImage();
    void setOriginalLowResImage(std::shared_ptr<QXIPImage> image);
    std::shared_ptr<QXIPImage> imageFittingSize(const QSizeF& size);

    // Active and edited layer.
    void setActiveLayer(const std::shared_ptr<QXIPLayer>& layer) { setActiveLayer(layer, false); }
    // Makes active the layer at the position `other`'s active layer has in its own list (a
    // copy of `other` has the same list); nothing when that position is not in this list.
    void selectLayerAtActiveIndexOf(const QXRavxProcessor& other);
    void setActiveLayer(const std::shared_ptr<QXIPLayer>& layer, bool skipStateDidChangeNotification);
    // The active layer as a member of the list, or nothing.
    std::shared_ptr<QXIPLayer> activeIPLayer() const;
    void validateActiveLayerAndSkipStateDidChangeNotification(bool skipStateDidChangeNotification);
    virtual bool canEditLayer(const std::shared_ptr<QXIPLayer>& layer) const;
    std::shared_ptr<QXIPLayer> editedLayer() const { return m_editedLayer; }
    void setEditedLayer(const std::shared_ptr<QXIPLayer>& layer);
    void finishDrawing();
    // The enabled non-adjustment layer at or below the active one, else the initial layer.
    std::shared_ptr<QXIPLayer> getLastTextureLayer() const;

    // ---- picked white balance, pixel overlays and the mask clipboard (QXRavxProcessorPickers.cpp)
    static inline const QString kQXImageProcessorMaskVisibilityDidChange
        = QStringLiteral("kQXImageProcessorMaskVisibilityDidChange");
    static inline const QString kQXImageProcessorShowClippingDidChange
        = QStringLiteral("kQXImageProcessorShowClippingDidChange");
    static inline const QString kMaskPastedActionFormat = QStringLiteral("%1: Mask Pasted");
    static constexpr float kDefaultPickedTemperature = 6500.0f;
    static constexpr float kDefaultPickedTint = 0.0f;

    // The temperature and tint that make the pixel under `pickedPoint` (canvas coordinates,
    // origin bottom left) of the texture layer's image neutral. False, outputs untouched,
    // when there is no image or the point lies outside it.
    bool getTemperature(float& temperature, float& tint, const QPointF& pickedPoint);
    // The same for a colour (red, green, blue) on the texture layer's image, measured from
    // its as-shot balance. False, outputs untouched, when there is no image.
    bool getTemperature(float& temperature, float& tint, const QColor& pickedPointColor);

    // The texture layer, else the initial layer.
    std::shared_ptr<QXIPLayer> pickedTextureLayer() const;

    // Only stored and announced: the interface draws the mask over the image.
    bool showMask() const { return m_showMask; }
    void setShowMask(bool show);
    // Clipped highlights and shadows, drawn by the engine.
    bool showHotPixels() const { return m_showHotPixels; }
    void setShowHotPixels(bool show);
    bool showColdPixels() const { return m_showColdPixels; }
    void setShowColdPixels(bool show);
    // 0 none; 1 and 2 the engine's two point overlays; anything else reaches the engine as 0.
    quint64 overlayPixelsType() const { return m_overlayPixelsType; }
    void setOverlayPixelsType(quint64 type);

    // The document's mask clipboard (named by the history identificator). The layer defaults
    // to the edited layer, else the active one. Copying a layer without a mask does nothing.
    void copyMask() { copyMaskFromLayer(nullptr); }
    void copyMaskFromLayer(const std::shared_ptr<QXIPLayer>& layer);
    // False, with no history step and the mask unchanged, when the clipboard holds no mask of
    // exactly the canvas size (short, long or mismatched data included).
    bool pasteMask() { return pasteMaskToLayer(nullptr); }
    bool pasteMaskToLayer(const std::shared_ptr<QXIPLayer>& layer);
    bool canReadMaskFromPasteboard() const;
    // The history identificator, or nothing without a history manager.
    QString maskPasteboardName() const;

    // Asks the engine's memory manager to let go of its caches (queued).
    void cleanMemory();
    // The engine's last render and its size (0 × 0 before any).
    // Read on the processing queue (waited), so a render in flight never tears them.
    std::shared_ptr<const ravx::RGBImageData> lastResult();
    std::shared_ptr<const ravx::RGBImageData> lastResultThumbnail();
    qint64 imageWidth();
    qint64 imageHeight();
    // The initial layer's EXIF record, or nothing without an initial layer.
    std::optional<QXExifInfo> exifInfo() const;
    // A picture of the engine's thumbnail of the original, or nothing.
    std::shared_ptr<QXIPImage> getOriginalThumbnail();

    // ---- derived processors and products (QXRavxProcessorDerived.cpp). Main thread; each takes
    // its snapshot on the processing queue behind the work queued before it, and calls its
    // completion on the main thread.
    using ProcessorCompletion = std::function<void(std::shared_ptr<QXRavxProcessor>)>;
    // A clone-and-stamp processor over the whole rendered image, with the image layers'
    // coverage as its process mask.
    void obtainCloneAndStampProcessor(std::function<void(std::shared_ptr<QXCloneAndStampProcessor>)> completion);
    // A processor of this class whose initial layer is the rendered image (without the clipping
    // overlays), as stored, shown at this processor's orientation; no history, no other layers;
    // nothing when there was nothing to render.
    void obtainProcessorWithRasterizedImage(ProcessorCompletion completion);
    // The luminance of the uncropped render, per canvas pixel in [0, 1]. A newer request cancels
    // the one before, whose completion is then never called.
    void obtainLuminosityMask(std::function<void(std::shared_ptr<QXIPMask>)> completion);
    std::shared_ptr<QXOperation> obtainLuminosityMaskOperation() const { return m_obtainLuminosityMaskOperation; }
    // A processor over a copy of the engine processor, with the layer tree rebuilt from it and
    // the active layer at the same position. Nothing happens (no completion) without an initial
    // layer. With `sync` the caller waits until the copy is taken.
    virtual void obtainCopyAndDisableShowMask(bool disableShowMask, bool useCache, bool workInBackground,
                                      ProcessorCompletion completion, bool sync);
    void obtainCopyAndDisableShowMask(bool disableShowMask, ProcessorCompletion completion, bool sync)
    {
        obtainCopyAndDisableShowMask(disableShowMask, true, true, std::move(completion), sync);
    }
    void obtainCopyAndDisableShowMask(bool disableShowMask, ProcessorCompletion completion)
    {
        obtainCopyAndDisableShowMask(disableShowMask, std::move(completion), false);
    }
    // A copy whose layers are paired with this processor's and follow its changes, with its own
    // local result caches off; nothing when the pairing fails or this processor has gone.
    void obtainSyncronizedCopy(ProcessorCompletion completion, bool useCache, bool workInBackground);
    void obtainSyncronizedCopy(ProcessorCompletion completion, bool workInBackground)
    {
        obtainSyncronizedCopy(std::move(completion), true, workInBackground);
    }
    void obtainSyncronizedCopy(ProcessorCompletion completion) { obtainSyncronizedCopy(std::move(completion), true, false); }
    void obtainSyncronizedCopyForExport(ProcessorCompletion completion)
    {
        obtainSyncronizedCopy(std::move(completion), false, false);
    }
    // The engine's preview processor of the image layer alone and the background processor of
    // everything else, both plain processors in low-resolution mode. Nothing for adjustment layers.
    void obtainImageLayerPreviewAndBackgroundProcessors(
        std::function<void(std::shared_ptr<QXRavxProcessor>, std::shared_ptr<QXRavxProcessor>)> completion,
        const std::shared_ptr<QXIPLayer>& layer);
    // The size whole-image renders have: the crop's when there is one, else the canvas (queue only).
    ravx::_Size<int> wholeImageRenderSize() const;
    // Settings of a render of the whole (cropped) picture at `size`, for export (no cache).
    static ravx::ImageProcessorSettings wholeImageRenderSettings(const ravx::_Size<int>& size, bool applyCrop = true);

    // ---- erase and denoise (QXRavxProcessorErase.cpp). Main thread.
    static inline const QString kEraseLayerNameKey = QStringLiteral("Erase");
    static inline const QString kErasedImageLayerNameKey = QStringLiteral("Erased image layer");
    static inline const QString kDenoiseLayerNameKey = QStringLiteral("Denoise layer");
    static inline const QString kEraseCantBeDoneTitleKey = QStringLiteral("Erase can't be done");
    static inline const QString kEraseAreaTooLargeMessageKey
        = QStringLiteral("Sorry, but selected area is too large to be removed. Please select smaller objects.");
    static constexpr int kEraseInpaintMethod = 1;
    static constexpr float kEraseInpaintParameter = 0.5f;
    using LayerCompletion = std::function<void(std::shared_ptr<QXIPLayer>)>;
    using EraseErrorHandler = std::function<void(const QString& title, const QString& message)>;
    // A new top layer named "Erase" with an empty mask, edited and active, the mask shown and
    // ready for painting.
    void makeNewEraseLayer();
    // Empties the top layer's mask and makes it the active and edited layer again.
    void clearEraseLayer();
    // Fills what the edited layer's mask covers from its surroundings and inserts the result as
    // an image layer just below the edited layer (active and edited). Refused, through `error`
    // and with nothing changed, when the mask covers more than half the picture, all of it, or
    // the inpainting does not succeed. Returns at once; the closures run on the main thread.
    void applyErase(LayerCompletion completion, EraseErrorHandler error);
    // Progress of a running inpainting (0…1), on the main thread. Nothing is done with it here.
    virtual void updateProgress(float fraction);
    // Renders `processor` whole and inserts the picture as "Denoise layer" above the active layer
    // (at the top without one), active and edited. Returns at once.
    void applyDenoise(const std::shared_ptr<QXRavxProcessor>& processor, LayerCompletion completion);

    // Render requests.
    std::shared_ptr<QXIPProcessOperation> operationForProcessImageWithParams(const QXIPProcessParams& params,
                                                                             Completion completion);
    void processImageWithParams(const QXIPProcessParams& params, Completion completion);
    // A rect request built and not queued; the fields not given are those of the default params.
    std::shared_ptr<QXIPProcessOperation> operationForProcessImageRect(
        const QRectF& rect, const QSizeF& fitSize, qint64 colorspace, qint64 depth, Completion completion)
    {
        return operationForProcessImageRect(rect, fitSize, colorspace, depth, true, std::move(completion));
    }
    std::shared_ptr<QXIPProcessOperation> operationForProcessImageRect(const QRectF& rect,
        const QSizeF& fitSize, qint64 colorspace, qint64 depth, bool applyCrop, Completion completion)
    {
        return operationForProcessImageRect(
            rect, fitSize, colorspace, depth, applyCrop, false, true, std::move(completion));
    }
    std::shared_ptr<QXIPProcessOperation> operationForProcessImageRect(const QRectF& rect,
        const QSizeF& fitSize, qint64 colorspace, qint64 depth, bool applyCrop, bool obtainOriginalRoi,
        bool async, Completion completion)
    {
        return operationForProcessImageRect(rect, fitSize, colorspace, depth, applyCrop, false, false, false,
            false, obtainOriginalRoi, async, false, std::move(completion));
    }
    std::shared_ptr<QXIPProcessOperation> operationForProcessImageRect(const QRectF& rect,
        const QSizeF& fitSize, qint64 colorspace, qint64 depth, bool applyCrop, bool disableShowMask,
        bool disableHotPixels, bool disableColdPixels, bool disableCache, bool obtainOriginalRoi, bool async,
        bool runCallbackInBackground, Completion completion);
    // Canvas tiles: no crop, no engine cache, delivered on the processing queue.
    void processImageRect(const QRectF& rect, const QSizeF& fitSize, Completion completion);
    void processImageRect(const QRectF& rect, const QSizeF& fitSize, qint64 colorspace, qint64 depth,
                          bool obtainOriginalRoi, bool async, Completion completion);
    void processImageRect(const QRectF& rect, const QSizeF& fitSize, bool obtainOriginalRoi, bool async,
                          Completion completion)
    {
        processImageRect(rect, fitSize, QXImageColorSpaceUnspecified, 16, obtainOriginalRoi, async, std::move(completion));
    }
    // Parts of the region a processImageRect(rect, fitSize, obtainOriginalRoi, true, …) would
    // render: its output pixels `parts` (top down), each rendered on its own with the filters
    // reading around it, as pictures of the same kind as that request's; with `obtainOriginal`
    // the first layer's own pixels of each too (else none). One request in the region
    // requests' place. On the main thread; no pictures when interrupted or when the engine
    // cannot render the parts alone (a quick preview's proxy).
    using PartsCompletion
        = std::function<void(QList<QImage> pictures, QList<QImage> originals, std::optional<QString> stateHash)>;
    void processImageRectParts(const QRectF& rect, const QSizeF& fitSize, const QList<QRect>& parts,
                               bool obtainOriginal, PartsCompletion completion);
    void processLowResAndClampResult(bool clampResult, bool async, Completion completion);
    void processLowResWithCompletionHandler(Completion completion, bool async = true)
    {
        processLowResAndClampResult(false, async, std::move(completion));
    }
    void processLowResAndClampResultWithCompletionHandler(Completion completion)
    {
        processLowResAndClampResult(true, true, std::move(completion));
    }
    void processOriginalLowResAndClampResultWithCompletionHandler(Completion completion);
    // The full-size request of `params` (its space, size, depth and switches): the cropped picture,
    // or the whole canvas without the crop.
    void processFullSizeImageWithParams(QXIPProcessParams params, Completion completion);
    void processNotCroppedFullSizeImageWithParams(QXIPProcessParams params, Completion completion);
    // The one place the positional forms below become a request.
    static QXIPProcessParams fullSizeParams(qint64 colorspace, const QSizeF& newSize, qint64 depth, bool disableShowMask,
                                            bool disableHotPixels, bool disableColdPixels, bool disableCache, bool async);
    void processFullSizeImageWithColorspace(qint64 colorspace, const QSizeF& newSize, qint64 depth, bool disableShowMask,
                                            bool disableHotPixels, bool disableColdPixels, bool disableCache, bool async,
                                            Completion completion);
    void processFullSizeImageWithColorspace(qint64 colorspace, qint64 depth, Completion completion);
    // The full-size image without the crop; the document's crop is back in the engine
    // before anything else runs on the queue, whether the request rendered or not.
    void processNotCroppedFullSizeImageWithColorspace(qint64 colorspace, const QSizeF& newSize, qint64 depth,
                                                      bool disableShowMask, bool disableHotPixels,
                                                      bool disableColdPixels, bool disableCache, bool async,
                                                      Completion completion);
    virtual std::shared_ptr<QXIPImage> obtainOriginalRoiFromLayer(const std::shared_ptr<ravx::BaseLayer>& layer,
                                                                  bool quickPreviewMode, bool compare);
    // ---- the unedited image for comparing (QXRavxProcessorCompare.cpp)
    // The original's low-resolution preview cut to the crop (turned by its angle), or the
    // preview itself without a crop; nothing before an image is loaded.
    std::shared_ptr<QXIPImage> originalCroppedLowResImage();
    virtual std::shared_ptr<QXIPImage> originalCroppedImageForCompare() { return originalCroppedLowResImage(); }
    // Argument-free: the tile is the whole cropped preview, as the compare view expects.
    std::shared_ptr<QXIPImage> originalTileForRect(const QRectF& rect, const QSizeF& fitToSize);
    QSizeF lowResFitSize();
    static double lowResScale() { return kLowResScale; }
    // The canvas and the crop rectangle at the low-resolution scale, rounded down.
    QSizeF lowResSize();
    QRectF lowResRect() const;

    // Cancellation.
    void cancelImageProcessingOperations();
    void cancelProcessingQueue();
    void cancelProcessingOperationsAndCompletions();
    void setSuspendProcessing(bool suspend);
    // Cancels every read of the shared image reader.
    static void cancelImageReader();
    // QXComputeUnitProtocol
    void cancelWithCompletionHandler(std::function<void(QXComputeUnitProtocol&)> completion) override;

    // Running requests (main thread).
    void increaseProcessingCounter() override;
    void decreaseProcessingCounter() override;
    // From any thread: counts a request as running once the main thread gets to it.
    void increaseProcessingCounterOnMain();
    bool isProcessing() const { return m_processing; }
    quint64 processingCounter() const { return m_processingCounter; }

    // Result caches.
    QXRavxCache& previewsCache() { return m_previewsCache; }
    QXRavxCache& thumbnailsCache() { return m_thumbnailsCache; }
    QXRavxCache& originalRoiCache() { return m_originalRoiCache; }
    void clearMemory();
    void clearRavxCache();

    // ---- following another processor (QXRavxProcessorSync.cpp). Main thread.
    // Pairs the initial layer and then the top-level layers, position by position, with
    // `other`'s (QXIPLayer::syncWithLayer) and from then on follows `other`'s list, active
    // layer, orientation and cache clearing. False when the lists differ in length or a pair
    // fails (earlier pairs stay made, the previous source is still followed).
    bool syncWithProcessor(const std::shared_ptr<QXRavxProcessor>& other);
    std::shared_ptr<QXRavxProcessor> syncProcessor() const { return m_syncProcessor.leader(); }
    // Observing replaces what was observed: a processor follows one source at a time.
    void observeNotificationsFromImageProcessor(const std::shared_ptr<QXRavxProcessor>& source);
    void stopObservingNotificationsFromImageProcessor(const QXRavxProcessor* source);
    // Handlers of the source's notifications. A change that cannot be mirrored (a bad index,
    // a move, an image layer) makes this processor invalid, and it follows no more.
    void layersListDidChange(const QXNotification& notification);
    void activeLayerDidChange(const QXNotification& notification);
    void imageOrientationDidChange(const QXNotification& notification);
    void layerArrangementDidChange(const QXNotification& notification);
    void didClearRavxCache(const QXNotification& notification);
    // ---- end of following another processor

protected:
    QXRavxProcessor();
    virtual void setUp();
    void adoptRavxProcessor(std::shared_ptr<ravx::ImageProcessor> engine);
    // The content hash of one layer's state (captured when the layer holds none).
    virtual QString stateHashOfLayer(QXIPLayer& layer) const;
    QString originalRoiKey(const QString& requestKey) const;
    static qint64 resultColorSpace(const QXIPProcessParams& params, const ravx::RGBImageData& result);
    // The space an original region is shown in: its own, or sRGB for linear working data
    // (drawn as it is, that shows the picture a stop or more dark).
    static qint64 displayColorSpace(const ravx::RGBImageData& data);
    // Checks the engine's flat list against the tree after sublayer changes.
    // Brings the engine's flat list into line with the tree (queued; a gap in the tree is
    // logged and retried kRavxLayersValidationRetryMs later on the main thread).
    virtual void doRavxLayersValidation();
    void scheduleRavxLayersValidation();
    QList<std::shared_ptr<QXIPLayer>>& mutableLayers() { return m_layers; }

private:
    struct Request;
    enum class Slot { Rect, LowRes, OriginalLowRes, FullSize };

    void enqueue(Slot slot, const QXIPProcessParams& params, Completion completion, bool uncropped = false);
    // `wholeImage`: a render of every pixel (export, merge, apply), which waits for an image
    // still being completed from its quick stage.
    std::shared_ptr<QXIPProcessOperation> buildOperation(const QXIPProcessParams& params, Completion completion,
                                                         bool uncropped, bool wholeImage = false);
    void execute(QXIPProcessOperation& operation, Request& request);
    std::shared_ptr<QXIPImage> render(QXIPProcessOperation& operation, Request& request);
    // The engine's region of a request (crop space, origin top left); empty when it lies wholly
    // outside the picture.
    ravx::_Rect<float> engineRoi(const QXIPProcessParams& params) const;
    static ravx::ImageProcessorSettings engineSettings(const QXIPProcessParams& params, const ravx::_Rect<float>& roi,
                                                       bool lowRes, bool exportMode, bool quickPreview);
    void deliver(QXIPProcessOperation& operation, Request& request);
    std::shared_ptr<QXIPProcessOperation> takeSlot(Slot slot);
    void cancelSlot(Slot slot);
    void storeSlot(Slot slot, const std::shared_ptr<QXIPProcessOperation>& operation);
    void clearSlotIfHolds(Slot slot, const QXIPProcessOperation* operation);
    QString requestKeySecondPart(const QXIPProcessParams& params) const;
    QRectF fullSizeRect();
    void updateProcessingFlag();
    void writeEngineCrop();
    void setClippingOverlay(std::atomic<bool>& field, bool show, void (ravx::ImageProcessor::*engineSetter)(bool));

    std::shared_ptr<ravx::ImageProcessor> m_cppProcessor;
    std::unique_ptr<QXOperationQueue> m_imageProcessingQueue;
    QXRavxCache m_previewsCache, m_thumbnailsCache, m_originalRoiCache;

    mutable std::mutex m_mutex; // fields read from the engine's and the queue's threads
    std::shared_ptr<QXIPImageLayer> m_initialLayer;
    std::shared_ptr<QXIPProcessOperation> m_slots[4];
    std::vector<std::weak_ptr<QXIPProcessOperation>> m_liveOperations;
    std::optional<QXTCropDescription> m_cropDescription;

    std::shared_ptr<QXLayerProtocol> m_activeLayer;
    QList<std::shared_ptr<QXIPLayer>> m_layers; // main thread
    std::shared_ptr<QXIPLayer> m_editedLayer;   // main thread
    std::shared_ptr<QXIPImageLayer> m_loadingLayer; // main thread
    std::atomic<bool> m_holdsLoadCompletion { false }; // read on the queue
    std::shared_ptr<QXIPImage> m_originalLowResImage; // under m_mutex
    std::atomic<quint64> m_validationGeneration { 0 };
    std::shared_ptr<QXNotificationQueue> m_notificationQueue;
    std::atomic<bool> m_notify { false };
    std::atomic<bool> m_needProgressForChangingState { false };
    std::atomic<bool> m_showHotPixels { false }, m_showColdPixels { false };
    std::weak_ptr<QXHistoryManagerProtocol> m_historyManager;
    std::atomic<quint64> m_orientation { 1 };
    std::atomic<quint64> m_loadedImageState { 0 };
    QSizeF m_canvasSize;
    bool m_localCacheDisabled = false, m_lowResMode = false, m_quickPreviewMode = false, m_exportMode = false;
    bool m_workInBackground = false, m_processorCacheEnabled = false, m_hasEditedLayer = false;
    std::atomic<bool> m_invalid { false };
    std::atomic<quint64> m_overlayPixelsType { 0 };
    std::atomic<bool> m_showMask { false };
    bool m_processing = false;
    quint64 m_processingCounter = 0;
    QMetaObject::Connection m_willTerminate;
    // Derived processors, erase and denoise.
    // Inserts an image layer of `image` at `index` as the active and edited layer, announced once;
    // nothing when the insertion did not happen.
    std::shared_ptr<QXIPLayer> insertResultLayer(const std::shared_ptr<const ravx::RGBImageData>& image,
                                                 const QString& nameKey, qsizetype index, bool announceActiveLayer);
    std::function<std::shared_ptr<QXRavxProcessor>()> m_newProcessorOfSameClass;
    std::shared_ptr<QXOperation> m_obtainLuminosityMaskOperation; // main thread
    // The running request's completion until it is answered, on the main thread only.
    std::shared_ptr<std::function<void(std::shared_ptr<QXIPMask>)>> m_obtainLuminosityMaskCompletion;
    std::shared_ptr<QXIPImage> m_originalCroppedLowResImage;      // under m_mutex, with the two below
    std::shared_ptr<QXIPImage> m_originalCroppedLowResSource;
    std::optional<QXTCropDescription> m_originalCroppedLowResCrop;
    // Handed to the inpainting; nothing raises it, so a started inpainting runs to its end.
    std::shared_ptr<std::atomic<uint8_t>> m_inpaintingCancelFlag = std::make_shared<std::atomic<uint8_t>>(0);

    // ---- following another processor (QXRavxProcessorSync.cpp)
    bool followListChange(const QVariantMap& userInfo);
    // A copy out of step with its source stops following it (layers, effects and parameters
    // alike), so nothing the source does later can drift it further or log again, and says so
    // once. It is invalid from then on; its users make a new copy.
    void stopFollowing(const QString& why);
    QXFollower<QXRavxProcessor> m_syncProcessor;
};

template <typename Work, typename Delivery>
void QXRavxProcessor::processThenDeliver(Work work, Delivery deliver, bool counted)
{
    using Self = std::shared_ptr<QXRavxProcessor>;
    performWhileAlive([work = std::move(work), deliver = std::move(deliver), counted](const Self& self) mutable {
        if (counted)
            self->increaseProcessingCounterOnMain();
        const auto finish = [counted](const Self& self) {
            if (counted)
                self->decreaseProcessingCounter();
        };
        if constexpr (std::is_void_v<std::invoke_result_t<Work&, const Self&>>) {
            work(self);
            qxdispatch::asyncMain(whileAlive(self, [deliver, finish](const Self& self) mutable {
                deliver(self);
                finish(self);
            }));
        } else {
            auto result = work(self);
            qxdispatch::asyncMain(whileAlive(self, [deliver, finish, result = std::move(result)](const Self& self) mutable {
                deliver(self, std::move(result));
                finish(self);
            }));
        }
    });
}
