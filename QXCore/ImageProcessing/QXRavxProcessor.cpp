/*
 * Keeps a model tree of layers in step with the engine and turns requests for regions of the
 * picture into rendered images. A request is keyed by the document's state, answered from the
 * caches if possible, and otherwise run as an operation on one serial queue, where execute renders
 * and deliver stores the results and calls back. Model changes climb in through
 * childDidChangeState, which repairs the engine's layers and queues a notification. Engine writes
 * go through the same queue as renders; m_mutex guards the initial layer, crop, slots and live
 * operations. setUp needs a shared_ptr owner.
 */
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/Layers/QXLayerState.h"
#include "QXCore/ImageProcessing/QXRavxProcessorChangeGroup.h"

#include "Frameworks/QXClasses/QXComputeUnitsManager.h"
#include "QXCore/Helpers/AffineTransformAddition.h"
#include "Frameworks/QXClasses/QXDictionarySerialization.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/Layers/QXRavxLayersValidation.h"
#include "QXCore/ImageProcessing/QXRavxHelper.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXImageReader.h"

#include <QCoreApplication>
#include <QCryptographicHash>

#include <algorithm>
#include <cmath>

// Everything one queued render needs, captured when the request was built.
struct QXRavxProcessor::Request {
    QXIPProcessParams params;
    Completion completion;
    // Looked up when the request is built. A cached thumbnail or original region is reused by
    // execute; the preview is rendered again whenever the operation runs.
    std::shared_ptr<QXIPImage> cachedPreview, cachedThumbnail, cachedRoi;
    // Governs previews and thumbnails only. The original region has its own key and is looked up
    // and stored regardless.
    bool cachesUsed = false;
    QString previewKey, thumbnailKey, roiKey;
    std::optional<QString> stateHash;
    // Copied from the processor when the request is built, so switching a mode later does not
    // alter a render already waiting in the queue.
    bool lowResMode = false, exportMode = false, quickPreviewMode = false;
    // The engine's crop is lifted for this render and put back afterwards, both inside execute.
    bool uncropped = false;
    // Makes render wait for the full images first; enqueue sets it for the full-size slot.
    bool wholeImage = false;
    std::shared_ptr<QXIPImage> preview, thumbnail, roi;
    // Weak, because the operation's block owns the request: a strong pointer back would keep both
    // alive for ever. `self` is weak for the same reason. Both let execute take strong references
    // for the hop to the main thread.
    std::weak_ptr<QXIPProcessOperation> operation;
    std::weak_ptr<Request> self;
};

static QString rectText(const QRectF& r)
{
    // Serves as part of a cache key: a 100 × 50 rectangle at the origin gives {{0, 0}, {100, 50}}.
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

static QString sizeText(const QSizeF& s)
{
    return QStringLiteral("{%1, %2}").arg(s.width()).arg(s.height());
}

static bool isCropped(const std::optional<QXTCropDescription>& crop)
{
    // A description that is present but changes nothing counts as no crop, so sizes then come from
    // the canvas.
    return crop && !crop->isIdentity();
}

QXRavxProcessor::QXRavxProcessor()
    : m_cppProcessor(std::make_shared<ravx::ImageProcessor>())
    , m_imageProcessingQueue(std::make_unique<QXOperationQueue>(
          QXOperationQueue::queueName(QString::number(quintptr(this), 16))))
{
    for (QXRavxCache* cache : { &m_previewsCache, &m_thumbnailsCache, &m_originalRoiCache })
        cache->setCountLimit(kCacheCountLimit);
    m_notificationQueue = std::make_shared<QXNotificationQueue>(kQXImageProcessorStateDidChange, this);
    // The queue starts with sending switched off, and this opens it. It relies on m_notify
    // starting out false, because setNotify ignores an equal value.
    setNotify(true);
}

// Separate from the constructor because weak_from_this and shared_from_this work only once a
// shared_ptr owns the object. Call it after construction and before the engine's updates are
// needed.
void QXRavxProcessor::setUp()
{
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    // The processor owns the engine and the engine owns this listener, so a strong capture would
    // keep the processor alive for ever.
    m_cppProcessor->setUpdateCallback(ravx::makeListener([weak](const ravx::_Rect<int>&) {
        if (const auto self = weak.lock()) {
            // The load state is refreshed before update, whose main-thread step notifies observers
            // that new pixels have arrived.
            self->m_loadedImageState = updateLoadStateFromLayer(self->initialLayer().get());
            self->update();
        }
    }));
    if (QCoreApplication* app = QCoreApplication::instance())
        m_willTerminate = QObject::connect(app, &QCoreApplication::aboutToQuit,
            whileAlive(weak, [](const auto& self) { self->cancelProcessingQueue(); }));
    QXComputeUnitsManager::sharedManager().registerComputeUnit(shared_from_this());
}

QXRavxProcessor::~QXRavxProcessor()
{
    QObject::disconnect(m_willTerminate);
    QXComputeUnitsManager::sharedManager().unregisterComputeUnit(this);
    // Layers share the engine through setProcessor and may keep it beyond this object, so the
    // listener is removed explicitly rather than left to go with the engine.
    m_cppProcessor->setUpdateCallback(nullptr);
    // The queue goes first: its running operation (if any) finishes while the rest is still here.
    m_imageProcessingQueue.reset();
}

// Replaces the engine and rebuilds crop, initial layer, list and active layer from what the new
// one holds. Null is ignored. It fills an empty model: layers are appended to m_layers without
// removing existing ones, and the processor must already have a shared_ptr owner.
void QXRavxProcessor::adoptRavxProcessor(std::shared_ptr<ravx::ImageProcessor> engine)
{
    if (!engine)
        return;
    // The old engine may live on in layers that share it; without this, its updates would still
    // clear this processor's caches.
    m_cppProcessor->setUpdateCallback(nullptr);
    m_cppProcessor = std::move(engine);
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    m_cppProcessor->setUpdateCallback(ravx::makeListener([weak](const ravx::_Rect<int>&) {
        if (const auto self = weak.lock()) {
            self->m_loadedImageState = updateLoadStateFromLayer(self->initialLayer().get());
            self->update();
        }
    }));
    const ravx::CropDescription crop = m_cppProcessor->getCropDescription();
    if (crop != ravx::CropDescriptionNone) {
        const ravx::_Size<int> canvas = m_cppProcessor->canvasSize();
        QXTCropDescription description;
        description.setRotation(crop.angle);
        // The engine's rectangle has its origin top left, the model's bottom left.
        description.setCropRect(QRectF(crop.rect.x, canvas.height - crop.rect.y - crop.rect.height, crop.rect.width,
                                       crop.rect.height));
        m_cropDescription = description;
    }
    // The model tree is rebuilt from the engine's top-level entries (each wraps its own
    // filters): the first is the initial layer, the rest the list, bottom first. Without the
    // filters in the model, the first validation pass would drop them from the engine.
    std::vector<std::shared_ptr<ravx::BaseLayer>> topLevel;
    // The engine's list is read on the queue so no queued write changes it halfway through. The
    // wait is what makes capturing topLevel by reference possible.
    performOnImageProcessingQueue(
        [&] {
            // Index 0 is taken whatever its level, so the loop below can see when the engine's
            // first layer is not a top-level one. Nested layers are left to the wrapper of their
            // parent.
            for (size_t i = 0; i < m_cppProcessor->getLayersCount(); ++i)
                if (const auto layer = m_cppProcessor->layerAtIndex(i); layer && (layer->level() == 0 || i == 0))
                    topLevel.push_back(layer);
        },
        true);
    const auto self = shared_from_this();
    for (size_t i = 0; i < topLevel.size(); ++i) {
        const auto& cpp = topLevel[i];
        if (i == 0) {
            // The engine has no usable initial layer then, and nothing after it is wrapped either.
            if (cpp->level() != 0)
                break;
            auto wrapped = std::dynamic_pointer_cast<QXIPImageLayer>(QXIPLayerFactory::layerWithCppLayer(cpp, self, m_cppProcessor));
            // When the factory gives no image layer for the first entry, a plain one is put around
            // it, so an initial layer exists in any case.
            auto initial = wrapped ? wrapped : std::make_shared<QXIPImageLayer>(cpp);
            {
                std::lock_guard lock(m_mutex);
                m_initialLayer = initial;
            }
            if (useInitialLayerAsFirst())
                m_layers.append(initial);
        } else if (const auto layer = QXIPLayerFactory::layerWithCppLayer(cpp, self, m_cppProcessor)) {
            m_layers.append(layer);
        }
    }
    m_loadedImageState = updateLoadStateFromLayer(initialLayer().get());
    // The list runs from bottom to top, so the last entry is the topmost layer.
    if (!m_layers.isEmpty())
        setActiveLayer(m_layers.last(), true);
}

void QXRavxProcessor::performOnImageProcessingQueue(std::function<void()> block, bool sync)
{
    // Only the waiting form may capture the caller's locals by reference; a block added without
    // waiting can outlive the caller's frame. Behind a running render the wait lasts until that
    // render ends.
    if (sync)
        m_imageProcessingQueue->addOperationAndWait(std::move(block));
    else
        m_imageProcessingQueue->addOperation(std::move(block));
}

// ---- orientation and sizes

quint64 QXRavxProcessor::orientationAfterRotateFlip(quint64 operation, quint64 orientation)
{
    // Rows are the operation, columns the current orientation minus one: operation 2 on
    // orientation 6 reads table[2][5] and gives 5. Rows 0 and 1 undo each other, and rows 2 and 3
    // each undo themselves; a changed entry has to keep both properties.
    static constexpr quint64 table[4][8] = {
        { 8, 5, 6, 7, 4, 1, 2, 3 },
        { 6, 7, 8, 5, 2, 3, 4, 1 },
        { 2, 1, 4, 3, 6, 5, 8, 7 },
        { 4, 3, 2, 1, 8, 7, 6, 5 },
    };
    // The value goes back unchanged, and setOrientation then sees no difference and does nothing.
    if (operation > 3 || orientation < 1 || orientation > 8)
        return orientation;
    return table[operation][orientation - 1];
}

void QXRavxProcessor::rotateFlip(quint64 operation)
{
    setOrientation(orientationAfterRotateFlip(operation, orientation()));
}

// Accepts 1 to 8. An equal value returns before any undo step is registered, so repeated calls
// leave no empty steps in the history.
void QXRavxProcessor::setOrientation(quint64 orientation)
{
    if (orientation < 1 || orientation > 8) {
        QXLOG(kOrientationOutOfRangeMessage);
        return;
    }
    if (orientation == m_orientation)
        return;
    // Registered while m_orientation still holds the old value, before the model or the engine is
    // touched.
    if (const auto history = m_historyManager.lock())
        history->registerHistoryWithActionName(kChangeOrientationActionName);
    m_orientation = orientation;
    // The canvas is the picture as stored and keeps its size; the layers' kept states, which
    // hold the orientation, are made anew.
    m_canvasSize = QSizeF();
    if (const auto initial = initialLayer())
        initial->setImageOrientation(orientation);
    // A std::function rather than auto, because the lambda has to call itself to reach sublayers
    // at every depth.
    const std::function<void(QXIPLayer&)> forget = [&forget](QXIPLayer& layer) {
        layer.resetState(false);
        for (const auto& sublayer : layer.layers())
            forget(*sublayer);
    };
    for (const auto& layer : m_layers)
        forget(*layer);
    // The initial layer is not necessarily in m_layers, so it is handled on its own. When it leads
    // the list, its states are simply reset twice.
    if (const auto initial = initialLayer())
        forget(*initial);
    // The value is captured now and written in turn on the queue, so a render already running
    // finishes with the old orientation.
    performWhileAlive(
        [orientation](const auto& self) { self->m_cppProcessor->setOrientation(int(orientation)); });
    QXNotificationCenter::defaultCenter().post(kQXImageProcessorImageOrientationDidChange, this);
}

QSizeF QXRavxProcessor::canvasSize()
{
    // Filled on first use and kept until setOrientation, setCanvasSize or clearMemory empties it.
    // The first read waits for the queue, so it can block behind a render. An engine that reports
    // an empty canvas is asked again on every call.
    if (m_canvasSize.isEmpty()) {
        ravx::_Size<int> size;
        performOnImageProcessingQueue([&] { size = m_cppProcessor->canvasSize(); }, true);
        m_canvasSize = QSizeF(size.width, size.height);
    }
    return m_canvasSize;
}

void QXRavxProcessor::setCanvasSize(const QSizeF& size)
{
    // An empty size is not stored as an answer: it makes the next canvasSize call ask the engine.
    m_canvasSize = size;
}

QSizeF QXRavxProcessor::imageSize()
{
    const auto crop = cropDescription();
    // A 4000 × 3000 canvas cropped to 1000 × 500 reports 1000 × 500; without an effective crop it
    // reports the canvas.
    return isCropped(crop) ? crop->cropRect().size() : canvasSize();
}

QString QXRavxProcessor::initialLayerDefaultName() const
{
    return QXSLocalization::localizedStringForKey(kOriginalImageNameKey);
}

// ---- initial layer and updates

std::shared_ptr<QXIPImageLayer> QXRavxProcessor::initialLayer() const
{
    // Returned as a strong copy taken under the lock, so the layer survives its use even if
    // setInitialLayer replaces it meanwhile.
    std::lock_guard lock(m_mutex);
    return m_initialLayer;
}

// Replaces the source image. The pointer is swapped first, then the old layer leaves the list and
// the selection, and only then is the new one connected and validated. Passing the current layer
// does nothing, not even a notification.
void QXRavxProcessor::setInitialLayer(const std::shared_ptr<QXIPImageLayer>& layer)
{
    std::shared_ptr<QXIPImageLayer> previous;
    {
        // Held for the swap alone, because initialLayer(), called further down, takes the same
        // mutex.
        std::lock_guard lock(m_mutex);
        if (layer == m_initialLayer)
            return;
        previous = m_initialLayer;
        // Nothing clears it: a processor without an image does not count as loaded.
        m_initialLayer = layer;
    }
    if (previous) {
        // Taken out directly: the old image is replaced, not deleted by the user, and the
        // list's own removal refuses the bottom layer of the current editor.
        const qsizetype index = indexOfLayer(previous);
        if (index >= 0)
            m_layers.removeAt(index);
        // An editing session inside the old image ends with it, whether the edited layer is the
        // old image itself or lies below it.
        if (m_editedLayer && m_editedLayer->belongsTo(previous))
            setEditedLayer(nullptr);
        // The active layer is dropped only when it is no longer in the list; a selected layer that
        // stays in the document remains selected.
        if (indexOfLayer(m_activeLayer.get()) < 0)
            m_activeLayer.reset();
    }
    if (layer) {
        // Engine, parent and orientation are set before the validation pass, which compares the
        // model tree with the engine and needs the new layer attached and in its place.
        layer->setProcessor(m_cppProcessor);
        layer->setParent(shared_from_this());
        layer->setImageOrientation(orientation());
        if (useInitialLayerAsFirst() && indexOfLayer(layer) < 0)
            m_layers.insert(0, layer);
        doRavxLayersValidation();
    } else {
        // Without an initial layer the pass does nothing: the old image's engine layers
        // leave the engine here.
        const auto expected = QXRavxLayersValidation::expectedEngineLayers(nullptr, m_layers);
        // The expected layers are worked out on the calling thread and captured by value, so the
        // queued repair does not read the model list from the queue.
        performWhileAlive([expected](const auto& self) {
            QXRavxLayersValidation::repair(*self->cppProcessor(), expected);
        });
    }
    m_loadedImageState = updateLoadStateFromLayer(initialLayer().get());
    QXNotificationCenter::defaultCenter().post(kQXImageProcessorIninitialLayerUpdated, this);
}

quint64 QXRavxProcessor::updateLoadStateFromLayer(const QXIPLayer* layer)
{
    if (!layer)
        return 0;
    const quint32 state = layer->loadState();
    // Shifted by one so that 0 can mean "no layer or unknown state": a layer state of 2 gives 3,
    // while 4 gives 0.
    return state <= 3 ? state + 1 : 0;
}

void QXRavxProcessor::update()
{
    // Held strongly until the main-thread step has run.
    const auto self = shared_from_this();
    qxdispatch::asyncMain([self] {
        // The caches are emptied before the notification, since an observer may request an image
        // straight away and would otherwise be handed one made from the old pixels.
        self->m_previewsCache.removeAllObjects();
        self->m_thumbnailsCache.removeAllObjects();
        self->m_originalRoiCache.removeAllObjects();
        self->setOriginalLowResImage(nullptr);
        QXNotificationCenter::defaultCenter().post(kQXImageProcessorDidUpdate, self.get());
        // New source pixels (the full ones replacing a quick first stage) are a state change:
        // the canvas renders them, and its progress ends with that render.
        self->setNeedsDisplayWithInfo(
            QVariantMap { { kQXChangeTypeStateInfoKey, kQXImageProcessorLoadStateDidChangeNotification } });
    });
}

std::shared_ptr<ravx::Image> QXRavxProcessor::originalImage() const
{
    return m_cppProcessor->getOriginalImage();
}

std::shared_ptr<const ravx::RGBImageData> QXRavxProcessor::originalImageForPreview() const
{
    return m_cppProcessor->getOriginalImageWithRawDevelop(false, true);
}

// ---- crop

std::optional<QXTCropDescription> QXRavxProcessor::cropDescription() const
{
    // Returned by value under the lock, because the crop is read for requests while
    // setCropDescription may be storing a new one.
    std::lock_guard lock(m_mutex);
    return m_cropDescription;
}

// Brings the document's crop to its three holders in order: this object, then every layer, then
// the engine. The "will" notification goes out before the first of them changes and the "did"
// after the last write is issued. An equal description returns without an undo step.
void QXRavxProcessor::setCropDescription(const std::optional<QXTCropDescription>& description)
{
    if (description == cropDescription())
        return;
    if (const auto history = m_historyManager.lock())
        history->registerHistoryWithActionName(kCropApplyActionName);
    auto& center = QXNotificationCenter::defaultCenter();
    // Removing the crop is announced under a different name from setting one, but the "did"
    // notification below is the same for both.
    center.postOnMainThread(description ? kQXImageProcessorCropDescriptionWillChange : kQXImageProcessorWillRestoreFromCropState,
                            this);
    {
        std::lock_guard lock(m_mutex);
        // The lock ends here because writeEngineCrop reads the value back through
        // cropDescription(), which locks again.
        m_cropDescription = description;
    }
    // Every layer places its pixels by the document's crop.
    if (const auto initial = initialLayer())
        initial->setCropDescription(description);
    for (const auto& layer : m_layers)
        layer->setCropDescription(description);
    writeEngineCrop();
    center.postOnMainThread(kQXImageProcessorCropDescriptionDidChange, this);
    setNeedsDisplay();
}

void QXRavxProcessor::writeEngineCrop()
{
    const auto crop = cropDescription();
    // The description is captured by value, so each queued write carries the crop of its own
    // moment. The canvas, by contrast, is read on the queue, after engine writes queued earlier.
    performWhileAlive(
        [crop](const auto& self) {
            ravx::CropDescription engineCrop = ravx::CropDescriptionNone;
            if (isCropped(crop)) {
                const ravx::_Size<int> canvas = self->m_cppProcessor->canvasSize();
                const QRectF r = crop->cropRect();
                engineCrop.angle = float(crop->rotation());
                // Turns the model's bottom-left origin into the engine's top-left one: on a canvas
                // 3000 high, y = 500 with height 1000 becomes 3000 − 500 − 1000 = 1500.
                // adoptRavxProcessor applies the same formula in the other direction, so the two
                // must change together. Fractions are cut off.
                engineCrop.rect = { int(r.x()), int(canvas.height - r.y() - r.height()), int(r.width()), int(r.height()) };
            }
            self->m_cppProcessor->setCropDescription(engineCrop);
        });
}

void QXRavxProcessor::updateCropRect(const QRectF& rect)
{
    // A write like every other: on the queue, so no render sees half of it.
    performWhileAlive(
        [rect](const auto& self) {
            // Changes the engine's rectangle only; m_cropDescription is left as it is, and no undo
            // step or notification follows.
            const ravx::_Size<int> canvas = self->m_cppProcessor->canvasSize();
            if (canvas.isEmpty())
                return;
            // The rectangle is first made relative to the canvas, so an x of 1000 on a canvas 4000
            // wide becomes 0.25. An empty canvas has to be ruled out before these divisions.
            const ravx::RelativeRect relative { rect.x() / canvas.width, rect.y() / canvas.height,
                                                rect.width() / canvas.width, rect.height() / canvas.height };
            const ravx::_Rect<float> roi = ravx::rectRoiFromCGRect(relative, canvas);
            self->m_cppProcessor->setCropRect({ int(roi.x), int(roi.y), int(roi.width), int(roi.height) });
        });
}

// ---- state identity

QList<std::shared_ptr<QXIPLayer>> QXRavxProcessor::layers() const
{
    return m_layers;
}

QString QXRavxProcessor::stateHashOfLayer(QXIPLayer& layer) const
{
    const auto state = std::dynamic_pointer_cast<QXLayerState>(layer.state());
    // A layer whose state is of another type contributes an empty string. It still keeps its place
    // between the colons when the hashes are joined.
    return state ? state->stateHash() : QString();
}

QString QXRavxProcessor::stateHashFromParts(const QStringList& layerHashes, std::optional<quint64> activeLayerIndex,
                                            const std::optional<QVariantMap>& cropDescriptionDictionary)
{
    // Hashes "a" and "b" with active index 1 and no crop give "a:b:1". A missing index or crop
    // leaves its part out together with its colon.
    QString hash = layerHashes.join(QLatin1Char(':'));
    if (activeLayerIndex)
        hash += QLatin1Char(':') + QString::number(*activeLayerIndex);
    if (cropDescriptionDictionary)
        hash += QLatin1Char(':') + md5(plistSerialization(*cropDescriptionDictionary));
    return hash;
}

// Identifies the document's content by its layers' states, the selection and, if asked, the crop.
// Order matters, so moving a layer changes the hash even when no layer's own state does.
QString QXRavxProcessor::stateHashWithCropInfo(bool cropInfo) const
{
    QList<std::shared_ptr<QXIPLayer>> list = m_layers;
    const auto initial = initialLayer();
    // The initial layer always counts: appended unless it leads the list itself.
    if (initial && !(useInitialLayerAsFirst() && list.contains(initial)))
        list.append(initial);
    QStringList hashes;
    for (const auto& layer : list)
        hashes.append(stateHashOfLayer(*layer));
    std::optional<quint64> activeIndex;
    // The index refers to m_layers, not to the list extended above. With no active layer, or one
    // not in m_layers, it is left out.
    if (m_activeLayer) {
        // The active layer is held by its protocol: compare whole objects.
        const void* active = dynamic_cast<const void*>(m_activeLayer.get());
        for (qsizetype i = 0; i < m_layers.size(); ++i)
            if (dynamic_cast<const void*>(m_layers[i].get()) == active)
                activeIndex = quint64(i);
    }
    std::optional<QVariantMap> crop;
    if (cropInfo)
        if (const auto description = cropDescription())
            crop = description->cropDescriptionDictionary();
    return stateHashFromParts(hashes, activeIndex, crop);
}

QString QXRavxProcessor::stateIDWithCropInfo(bool cropInfo) const
{
    // The two overlay switches change the rendered pixels but no layer's state, so the cache keys
    // need them on top of the hash: hot shown and cold hidden appends ":1:0".
    return stateHashWithCropInfo(cropInfo)
        + QStringLiteral(":%1:%2").arg(int(m_showHotPixels.load())).arg(int(m_showColdPixels.load()));
}

// ---- change notifications

void QXRavxProcessor::setNotify(bool notify)
{
    if (notify == m_notify)
        return;
    // Kept in step with the queue's own switch. Turning it off also loses infos still waiting
    // there, because the queue checks the switch again when it posts.
    m_notify = notify;
    m_notificationQueue->setAllowsSendingNotifications(notify);
}

void QXRavxProcessor::setNeedsDisplayWithInfo(const QXNotificationQueue::Info& info)
{
    m_notificationQueue->queueNotificationWithInfo(info);
}

void QXRavxProcessor::forcePostStateNotifications()
{
    m_notificationQueue->forcePostDefferedNotifications();
}

void QXRavxProcessor::setPostStateNotificationsSuspended(bool suspended)
{
    m_notificationQueue->setSuspended(suspended);
}

// Announces a lengthy change only if three things hold: the info is a layer state change, it asks
// for progress, and history is being applied. m_needProgressForChangingState then blocks further
// announcements for as long as it stays set.
void QXRavxProcessor::childWillChangeState(const void*, const QVariantMap& info)
{
    if (info.value(kQXChangeTypeStateInfoKey).toString() != kQXLayerDidChangeStateNotification)
        return;
    if (!info.value(kQXLayerDidChangeStateNeedProgress).toBool() || m_needProgressForChangingState)
        return;
    const auto history = historyManager();
    if (!history || !history->applyingHistoryLevel())
        return;
    m_needProgressForChangingState = true;
    QXNotificationCenter::defaultCenter().post(kQXImageProcessorHardStateStartChangeNotification, this);
}

namespace {
// The group performAsOneStateChange collects on the main thread.
struct StateChangeGroup {
    // Only infos of this processor join the group; changes to another document made inside the
    // same call post as usual.
    const QXRavxProcessor* processor = nullptr;
    std::vector<QVariantMap> infos;
};
// Null outside a group. It points to a local of performAsOneStateChange, so it is reset before
// that function returns.
StateChangeGroup* g_stateChangeGroup = nullptr;

bool collectsFor(const QXRavxProcessor* processor)
{
    return g_stateChangeGroup && g_stateChangeGroup->processor == processor && qxdispatch::isMainThread();
}
} // namespace

// Runs the changes with their notifications held back, then sends what they amount to. The model
// and the engine are updated during the changes as usual; only the posts wait.
void performAsOneStateChange(QXRavxProcessor& processor, const std::function<void()>& changes)
{
    // Away from the main thread nothing is collected. Inside an open group the changes just run,
    // and their infos join the outer group if it is for the same processor.
    if (!qxdispatch::isMainThread() || g_stateChangeGroup) {
        changes();
        return;
    }
    StateChangeGroup group { &processor, {} };
    g_stateChangeGroup = &group;
    changes();
    g_stateChangeGroup = nullptr; // what observers of the posts below change posts as usual
    if (group.infos.empty() || !processor.notify())
        return;
    const auto kind = [](const QVariantMap& info) {
        return std::pair(info.value(kQXChangeTypeStateInfoKey).toString(), info.value(kQXEffectIDUserInfoKey).toString());
    };
    const auto last = kind(group.infos.back());
    // Infos of one kind, meaning equal type and effect ID, shrink to the last: three of kind A
    // leave one. With A, A, B all three stay, in order, since dropping some could hide a change an
    // observer needs.
    if (std::all_of(group.infos.cbegin(), group.infos.cend(), [&](const QVariantMap& info) { return kind(info) == last; }))
        group.infos.erase(group.infos.begin(), group.infos.end() - 1);
    // One synchronous info makes the whole group synchronous. Sending that one alone at once would
    // let it overtake the others waiting in the queue.
    const bool now = std::any_of(group.infos.cbegin(), group.infos.cend(),
                                 [](const QVariantMap& info) { return info.value(kQXProcessingSyncNotifyKey).toBool(); });
    QXNotificationQueue& queue = processor.notificationQueue();
    for (const QVariantMap& info : group.infos) {
        if (now)
            queue.forcePostNotificationWithInfo(info);
        else
            queue.queueNotificationWithInfo(info);
    }
}

// Takes every change report from the tree. The order matters: stale caches go first, then the
// engine's layers are validated, and the state notification is last, so an observer that asks for
// a render at once finds the engine already in step.
void QXRavxProcessor::childDidChangeState(const void* child, const QVariantMap& info)
{
    const QString type = info.value(kQXChangeTypeStateInfoKey).toString();
    const bool sublayers = type == kQXLayerDidChangeSublayersNotification;
    if (sublayers) {
        if (info.value(kQXRemoveLayerKey).toBool()) {
            const auto removed = info.value(kQXModifyedLayer).value<std::shared_ptr<QXLayerProtocol>>();
            // Develop settings shape the original picture itself, so removing their layer drops
            // the original regions, the canvas size and the engine's cache as well as the
            // previews.
            if (removed && removed->identifier() == kDevelopAdjustmentLayerIdentifier)
                clearMemory();
        }
    } else if (type == kQXImageLayerPositionDidChange) {
        // The child is found by address alone. When it is not in m_layers, as with a nested layer,
        // the notification goes out with an empty index list.
        qint64 index = -1;
        for (qsizetype i = 0; i < m_layers.size(); ++i)
            if (m_layers[i].get() == child)
                index = i;
        QVariantMap userInfo;
        QVariantList indexes;
        if (index >= 0)
            indexes.append(index);
        userInfo.insert(kQXSublayersIndexes, indexes);
        QXNotificationCenter::defaultCenter().postOnMainThread(kQXImageProcessorFiltersArrangementDidChange, this,
                                                               userInfo);
    }
    if (info.contains(kQXLayerMaskSettingsDidChange))
        m_previewsCache.removeAllObjects();
    // A move changes the engine order as much as an insertion does.
    if (sublayers || type == kQXImageLayerPositionDidChange)
        doRavxLayersValidation();
    // There are three ways out: into an open group, directly on this thread when the info asks for
    // it, or into the queue, which defers it and merges equal infos. With notifications off the
    // engine is still validated above.
    if (m_notify) {
        if (collectsFor(this))
            g_stateChangeGroup->infos.push_back(info);
        else if (info.value(kQXProcessingSyncNotifyKey).toBool())
            m_notificationQueue->forcePostNotificationWithInfo(info);
        else
            m_notificationQueue->queueNotificationWithInfo(info);
    }
}

void QXRavxProcessor::childInvalidated(const void*)
{
    stopFollowing(QStringLiteral("a layer is out of step with its partner"));
}

// ---- requests

QString QXRavxProcessor::requestKeySecondPart(const QXIPProcessParams& p) const
{
    // Collects what affects the pixels apart from the region and the fit size. Colour space 0,
    // depth 16 and orientation 1, with no crop, no disabled overlays and overlay type 0, give
    // "0:16:1:0:0:0:0". A new parameter that changes the output belongs here, or the caches will
    // return images made with another value.
    QString key = QStringLiteral("%1:%2:%3").arg(p.colorspace).arg(p.depth).arg(orientation());
    if (p.applyCrop) {
        key += QStringLiteral(":1");
        const auto crop = cropDescription();
        // The whole description: aspect, flips and straightening change the result as much
        // as the rectangle does.
        if (isCropped(crop))
            key += QLatin1Char(':') + md5(plistSerialization(crop->cropDescriptionDictionary()));
    }
    key += QStringLiteral(":%1:%2:%3:%4")
               .arg(int(p.disableShowMask))
               .arg(int(p.disableHotPixels))
               .arg(int(p.disableColdPixels))
               .arg(m_overlayPixelsType.load());
    return key;
}

QString QXRavxProcessor::originalRoiKey(const QString& requestKey) const
{
    // The original region depends on the source's state, not the edits above it: the initial
    // layer's transform and its develop settings (the first sublayer of its first sublayer).
    QString key = QStringLiteral("OriginalRoi_") + requestKey;
    const auto initial = initialLayer();
    if (initial && initial->affineTransform())
        key += QLatin1Char('_') + md5(plistSerialization(qxaffine::dictionary(*initial->affineTransform())));
    // Both levels may be empty, in a picture without develop settings for instance, and the key
    // then has no such part.
    if (initial && !initial->layers().isEmpty() && !initial->layers().first()->layers().isEmpty())
        key += QLatin1Char('_') + stateHashOfLayer(*initial->layers().first()->layers().first());
    // A quick preview's original comes from other pixels than the full one, so the two must not
    // share an entry.
    key += m_quickPreviewMode ? QStringLiteral("_quickPreivew_YES") : QStringLiteral("_quickPreview_NO");
    return key;
}

std::shared_ptr<QXIPProcessOperation> QXRavxProcessor::operationForProcessImageWithParams(const QXIPProcessParams& params,
                                                                                          Completion completion)
{
    // The caller has to queue the returned operation itself. Null means that the completion has
    // already been called, from the cache or with nothing.
    return buildOperation(params, std::move(completion), false);
}

std::shared_ptr<QXIPProcessOperation> QXRavxProcessor::operationForProcessImageRect(const QRectF& rect,
    const QSizeF& fitSize, qint64 colorspace, qint64 depth, bool applyCrop, bool disableShowMask,
    bool disableHotPixels, bool disableColdPixels, bool disableCache, bool obtainOriginalRoi, bool async,
    bool runCallbackInBackground, Completion completion)
{
    // Starts from the full-size set, which turns the crop on, so applyCrop has to be assigned
    // after it.
    QXIPProcessParams p = fullSizeParams(colorspace, fitSize, depth, disableShowMask, disableHotPixels,
        disableColdPixels, disableCache, async);
    p.rect = rect;
    p.applyCrop = applyCrop;
    p.obtainOriginalRoi = obtainOriginalRoi;
    p.runCallbackInBackground = runCallbackInBackground;
    return operationForProcessImageWithParams(p, std::move(completion));
}

// Decides whether a request needs the engine. It has three ends: no image or an empty rectangle
// answers with nothing, a complete cache hit answers with the stored images, and anything else
// returns an operation to be queued. In the first two the completion runs on the calling thread
// before this returns, so callers must be ready for it by then.
std::shared_ptr<QXIPProcessOperation> QXRavxProcessor::buildOperation(const QXIPProcessParams& params,
                                                                      Completion completion, bool uncropped,
                                                                      bool wholeImage)
{
    if (!isLoaded() || params.rect.isEmpty()) {
        if (completion)
            completion(nullptr, nullptr, nullptr, std::nullopt, QSizeF(), QRectF());
        return nullptr;
    }
    auto request = std::make_shared<Request>();
    request->params = params;
    request->uncropped = uncropped;
    request->wholeImage = wholeImage;
    QString second = requestKeySecondPart(params);
    // Kept apart from ordinary requests: over the same rectangle, the render with the crop lifted
    // shows other pixels.
    if (uncropped)
        second += QStringLiteral(":uncropped");
    const QString requestKey = rectText(params.rect) + QLatin1Char(':') + sizeText(params.fitSize) + QLatin1Char('_') + second;
    // While a layer is being edited, or with the local cache disabled, nothing is looked up or
    // stored, so the request goes to the engine.
    request->cachesUsed = !m_hasEditedLayer && !m_localCacheDisabled;
    if (request->cachesUsed) {
        // Built without the crop because the request's second part already holds it, and only when
        // the request applies it. Changing the crop thus leaves uncropped previews valid.
        const QString state = stateIDWithCropInfo(false);
        request->previewKey = QStringLiteral("Preview_%1:%2").arg(state, requestKey);
        // The thumbnail key uses neither rectangle nor fit size, so requests for different regions
        // of one state share a single thumbnail.
        request->thumbnailKey = QStringLiteral("Thumbnail_%1:%2").arg(state, second);
        request->cachedPreview = m_previewsCache.cachedObjectForKey(request->previewKey);
        request->cachedThumbnail = m_thumbnailsCache.cachedObjectForKey(request->thumbnailKey);
    }
    request->roiKey = originalRoiKey(requestKey);
    request->cachedRoi = m_originalRoiCache.cachedObjectForKey(request->roiKey);
    // Only a full set of hits avoids the engine. With the caches off, the cached preview is null
    // and this is true.
    const bool needsRender = !request->cachedPreview || !request->cachedThumbnail
        || (params.obtainOriginalRoi && !request->cachedRoi);
    // Low-resolution mode gives no hash, and the completion then receives none.
    if (!m_lowResMode)
        request->stateHash = stateHashWithCropInfo(params.applyCrop);
    if (!needsRender) {
        if (completion)
            completion(request->cachedPreview, request->cachedThumbnail, request->cachedRoi, request->stateHash,
                       params.fitSize, params.rect);
        return nullptr;
    }
    // Moved only after the early exits above, which still call it.
    request->completion = std::move(completion);
    request->lowResMode = m_lowResMode;
    request->exportMode = m_exportMode;
    request->quickPreviewMode = m_quickPreviewMode;
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    // The block owns the request but holds the processor weakly, so a waiting operation does not
    // delay the document's closing. One cancelled before it starts ends here without calling its
    // completion and without touching the processing counter.
    auto operation = std::make_shared<QXIPProcessOperation>([weak, request](QXOperation& op) {
        const auto self = weak.lock();
        if (!self || op.isCancelled())
            return;
        self->execute(static_cast<QXIPProcessOperation&>(op), *request);
    });
    request->operation = operation;
    request->self = request;
    if (m_workInBackground)
        operation->queuePriority = -1;
    std::lock_guard lock(m_mutex);
    // Dead entries are swept on each addition, so the list does not grow with every render. It
    // holds operations weakly and exists for cancelProcessingOperationsAndCompletions.
    std::erase_if(m_liveOperations, [](const auto& w) { return w.expired(); });
    m_liveOperations.push_back(operation);
    return operation;
}

// Runs on the processing queue: render, then thumbnail, then original region, then delivery. Once
// started it always reaches deliver, even when interrupted, because deliver takes back the counter
// step made in the first line.
void QXRavxProcessor::execute(QXIPProcessOperation& operation, Request& request)
{
    increaseProcessingCounterOnMain();
    request.preview = request.cachedPreview;
    request.thumbnail = request.cachedThumbnail;
    const bool clamp = request.params.clampResult;
    if (!operation.isCancelled()) {
        if (request.uncropped) {
            // Render and restore in one operation: nothing queued in between, or a newer
            // request cancelling this one, can leave the engine without the document's crop.
            const ravx::CropDescription saved = m_cppProcessor->getCropDescription();
            m_cppProcessor->setCropDescription(ravx::CropDescriptionNone);
            request.preview = render(operation, request);
            m_cppProcessor->setCropDescription(saved);
        } else {
            request.preview = render(operation, request);
        }
        // The engine gives the thumbnail of its last result, so it has to be read right after this
        // request's render, before another operation can replace that result.
        if (!request.cachedThumbnail && !operation.isInterrupted())
            request.thumbnail = QXIPImage::imageWithImageData(m_cppProcessor->getLastResultThumbnail(), clamp);
    }
    if (request.params.obtainOriginalRoi && !operation.isInterrupted()) {
        request.roi = request.cachedRoi ? request.cachedRoi
                                        : obtainOriginalRoiFromLayer(m_cppProcessor->layerAtIndex(0),
                                                                     request.quickPreviewMode, true);
    }
    // Delivery then happens on the queue's thread, so the completion must not touch anything bound
    // to the main thread.
    if (request.params.runCallbackInBackground) {
        deliver(operation, request);
        return;
    }
    // The operation may leave its slot (and its last owner) before the main thread runs
    // the delivery: the hop holds it, and with it the request.
    const auto self = shared_from_this();
    const auto held = request.operation.lock();
    const auto heldRequest = request.self.lock();
    auto deliverOnMain = [self, held, heldRequest] {
        if (held && heldRequest)
            self->deliver(*held, *heldRequest);
    };
    // The synchronous form keeps the operation unfinished until the completion has run, so a
    // caller waiting for the operation also finds the result delivered.
    if (request.params.isAsync)
        qxdispatch::asyncMain(std::move(deliverOnMain));
    else
        qxdispatch::syncMain(std::move(deliverOnMain));
}

ravx::_Rect<float> QXRavxProcessor::engineRoi(const QXIPProcessParams& p) const
{
    const ravx::_Size<int> canvas = m_cppProcessor->canvasSize();
    const ravx::CropDescription& crop = m_cppProcessor->getCropDescription();
    // The request's rectangle is measured against the cropped picture when the crop applies,
    // otherwise against the canvas. During an uncropped render execute has already cleared the
    // engine's crop, so the canvas is used even though applyCrop is set.
    const ravx::_Size<int> bounds = p.applyCrop && crop != ravx::CropDescriptionNone ? crop.rect.size() : canvas;
    if (bounds.isEmpty())
        return {};
    // The request's rectangle has its origin bottom left; the engine's top left.
    const ravx::RelativeRect relative { p.rect.x() / bounds.width, p.rect.y() / bounds.height,
                                        p.rect.width() / bounds.width, p.rect.height() / bounds.height };
    ravx::_Rect<float> roi = ravx::rectRoiFromCGRect(relative, bounds);
    const float bw = float(bounds.width), bh = float(bounds.height);
    if (!(roi.x >= 0 && roi.y >= 0 && roi.x + roi.width <= bw && roi.y + roi.height <= bh)) {
        // Cuts the region to the bounds rather than moving it: x = −50 with width 200 in a picture
        // 1000 wide becomes x = 0 with width 150. If either side is left without extent, the whole
        // region becomes empty, which render answers with null.
        const float x = std::max(roi.x, 0.0f), w = std::min(bw, roi.x + roi.width) - x;
        if (w <= 0) {
            roi = {};
        } else {
            const float y = std::max(roi.y, 0.0f), h = std::min(roi.y + roi.height, bh) - y;
            roi = h <= 0 ? ravx::_Rect<float> {} : ravx::_Rect<float> { x, y, w, h };
        }
    }
    return roi;
}

// Sets the engine up for one request, renders, and puts the overlays back. It runs on the serial
// queue, so no other render sees the temporary settings. The empty-region exit comes before any of
// them is changed.
std::shared_ptr<QXIPImage> QXRavxProcessor::render(QXIPProcessOperation& operation, Request& request)
{
    const QXIPProcessParams& p = request.params;
    const ravx::_Rect<float> roi = engineRoi(p);
    if (roi.isEmpty())
        return nullptr; // a region wholly outside: nothing to show (zero would mean "everything" to the engine)

    std::shared_ptr<ravx::BaseLayer> showMaskLayer;
    if (p.disableShowMask) {
        showMaskLayer = m_cppProcessor->getShowMaskLayer();
        m_cppProcessor->setShowMaskLayer(nullptr);
    }
    // Both are read and later written back whether or not the request disables them, so the
    // restoring code needs no conditions.
    const bool hot = m_cppProcessor->showHotPixels(), cold = m_cppProcessor->showColdPixels();
    if (p.disableHotPixels)
        m_cppProcessor->setShowHotPixels(false);
    if (p.disableColdPixels)
        m_cppProcessor->setShowColdPixels(false);

    ravx::ImageProcessorSettings settings
        = engineSettings(p, roi, request.lowResMode, request.exportMode, request.quickPreviewMode);
    // Handing the operation's flag to the engine is what lets interrupt() stop a render under way.
    // cancel() alone only affects an operation that has not started.
    settings.interruption = operation.processingInterrupted();
    // Other requests may render from a quick first stage and be repeated when update() announces
    // the full pixels; a full-size result has to wait for them.
    if (request.wholeImage)
        m_cppProcessor->waitForFullImages();
    const bool finished = m_cppProcessor->startProcessing(settings);
    // There is no return between the start of processing and the restoring lines below, so an
    // unfinished render also puts the mask layer and both overlays back.
    const auto result = finished ? m_cppProcessor->getLastResult() : nullptr;

    if (p.disableShowMask)
        m_cppProcessor->setShowMaskLayer(showMaskLayer);
    m_cppProcessor->setShowHotPixels(hot);
    m_cppProcessor->setShowColdPixels(cold);
    if (!result)
        return nullptr;
    return QXIPImage::imageWithImageData(result, resultColorSpace(p, *result), quint64(p.depth), p.clampResult);
}

ravx::ImageProcessorSettings QXRavxProcessor::engineSettings(const QXIPProcessParams& p, const ravx::_Rect<float>& roi,
                                                             bool lowRes, bool exportMode, bool quickPreview)
{
    ravx::ImageProcessorSettings settings;
    settings.roi = roi;
    settings.updateRect = ravx::RectZero;
    // Fractions are cut off here, which is why the low-resolution sizes are rounded before they
    // get this far.
    settings.fitSize = { int(p.fitSize.width()), int(p.fitSize.height()) };
    settings.applyCrop = p.applyCrop;
    settings.lowResolution = lowRes;
    settings.useCache = !p.disableCache;
    settings.isExport = exportMode;
    settings.quickPreview = quickPreview;
    return settings;
}

qint64 QXRavxProcessor::resultColorSpace(const QXIPProcessParams& params, const ravx::RGBImageData& result)
{
    // The space asked for, on every road; else the result's own. The working space is linear,
    // and eight linear bits crush the shadows and show a picture a stop dark: an 8-bit
    // result is always encoded for display.
    if (params.colorspace != QXImageColorSpaceUnspecified)
        return params.colorspace;
    const qint64 own = QXRavxHelper::colorSpaceForColorProfileType(result.colorProfile());
    // Only an 8-bit result is forced to sRGB. At 16 bits Unspecified is passed on, and
    // createImageWith then leaves the pixels in the data's own profile.
    return own == QXImageColorSpaceUnspecified && params.depth == 8 ? QXImageColorSpaceSRGB : own;
}

qint64 QXRavxProcessor::displayColorSpace(const ravx::RGBImageData& data)
{
    const qint64 own = QXRavxHelper::colorSpaceForColorProfileType(data.colorProfile());
    // Unlike resultColorSpace, this falls back to sRGB at any depth; it serves the original
    // region, which is made at 16 bits.
    return own == QXImageColorSpaceUnspecified ? QXImageColorSpaceSRGB : own;
}

// Ends a request on the main thread or the queue. An interrupted one answers with nothing and
// stores nothing. One that was cancelled after it started but was not interrupted still counts as
// finished and is stored.
void QXRavxProcessor::deliver(QXIPProcessOperation& operation, Request& request)
{
    if (operation.isInterrupted()) {
        if (request.completion)
            request.completion(nullptr, nullptr, nullptr, std::nullopt, QSizeF(), QRectF());
    } else {
        // Stored even when the other caches are off, to match buildOperation, which looks it up in
        // every case.
        if (request.roi)
            m_originalRoiCache.cacheObject(request.roi, request.roiKey);
        if (request.cachesUsed) {
            // A failed render is not stored, so the next equal request tries the engine again
            // instead of finding a null entry.
            if (request.preview)
                m_previewsCache.cacheObject(request.preview, request.previewKey);
            if (request.thumbnail)
                m_thumbnailsCache.cacheObject(request.thumbnail, request.thumbnailKey);
        }
        // With cancelCompletion set the caller hears nothing, but the images stay in the caches
        // for a later request.
        if (!operation.cancelCompletion && request.completion)
            request.completion(request.preview, request.thumbnail, request.roi, request.stateHash, request.params.fitSize,
                               request.params.rect);
    }
    // Always through the event loop, behind the increment this operation queued at its start.
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    qxdispatch::asyncMain(whileAlive(weak, [](const auto& self) { self->decreaseProcessingCounter(); }));
}

std::shared_ptr<QXIPImage> QXRavxProcessor::obtainOriginalRoiFromLayer(const std::shared_ptr<ravx::BaseLayer>& layer,
                                                                       bool, bool)
{
    std::shared_ptr<QXIPImage> result;
    // The result is captured by reference, which needs the waiting form. execute calls this from
    // an operation already on the queue, so addOperationAndWait has to keep handling a call from
    // its own queue.
    performOnImageProcessingQueue(
        [&] {
            // For null, or for a layer that is not an image layer, the cast fails and the result
            // stays null.
            const auto image = std::dynamic_pointer_cast<ravx::ImageLayer>(layer);
            if (!image)
                return;
            std::shared_ptr<const ravx::RGBImageData> working = image->getWorkingImage();
            if (working)
                result = QXIPImage::imageWithImageData(working, displayColorSpace(*working), 16, true);
        },
        true);
    return result;
}

// ---- slots

std::shared_ptr<QXIPProcessOperation> QXRavxProcessor::takeSlot(Slot slot)
{
    std::lock_guard lock(m_mutex);
    // Empties the slot and hands over its ownership in one locked step, so two cancelling threads
    // cannot both take the same operation.
    return std::exchange(m_slots[int(slot)], nullptr);
}

void QXRavxProcessor::cancelSlot(Slot slot)
{
    std::lock_guard lock(m_mutex);
    // The operation stays in its slot; the storeSlot that follows replaces it. A render under way
    // is not stopped, as that would take interrupt().
    if (m_slots[int(slot)])
        m_slots[int(slot)]->cancel();
}

void QXRavxProcessor::storeSlot(Slot slot, const std::shared_ptr<QXIPProcessOperation>& operation)
{
    std::lock_guard lock(m_mutex);
    // Null is a normal value here: a request answered from the cache leaves its slot empty.
    m_slots[int(slot)] = operation;
}

void QXRavxProcessor::clearSlotIfHolds(Slot slot, const QXIPProcessOperation* operation)
{
    std::lock_guard lock(m_mutex);
    // Guards against a late completion: by then a newer request may be in the slot, and clearing
    // it blindly would put that one out of reach of cancellation. The pointer is only compared,
    // never followed.
    if (m_slots[int(slot)].get() == operation)
        m_slots[int(slot)].reset();
}

void QXRavxProcessor::enqueue(Slot slot, const QXIPProcessParams& params, Completion completion, bool uncropped)
{
    // A newer request of the kind: the older one never runs when it has not started;
    // when it runs, it finishes and delivers.
    cancelSlot(slot);
    auto operation = buildOperation(params, std::move(completion), uncropped, slot == Slot::FullSize);
    // Stored before it is queued, so a cancellation arriving in between finds it.
    storeSlot(slot, operation);
    if (!operation)
        return;
    m_imageProcessingQueue->addOperation(operation);
    if (!params.isAsync) {
        // The queue is serial, so an operation waiting there for a later one would wait for ever.
        // The request stays queued and delivers afterwards.
        if (m_imageProcessingQueue->isCurrent())
            QXLOG(QStringLiteral("a synchronous request from the processing queue does not wait"));
        else
            operation->waitUntilFinished(); // from the main thread, its delivery is served while waiting
    }
}

// Works like enqueue for the region slot, but also empties the slot once the request has answered.
// The caller's completion runs first, and it receives the rectangle as requested.
void QXRavxProcessor::processImageWithParams(const QXIPProcessParams& params, Completion completion)
{
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    const QRectF rect = params.rect;
    // The wrapper is built before the operation exists, so the address reaches it through this
    // shared box, filled after buildOperation. When the cache answers during the build, the box
    // still holds null and no operation in the slot can match it.
    auto holder = std::make_shared<const QXIPProcessOperation*>(nullptr);
    Completion wrapped = [weak, rect, completion, holder](std::shared_ptr<QXIPImage> preview,
                                                           std::shared_ptr<QXIPImage> thumbnail,
                                                           std::shared_ptr<QXIPImage> roi, std::optional<QString> hash,
                                                           QSizeF fit, QRectF) {
        if (completion)
            completion(std::move(preview), std::move(thumbnail), std::move(roi), std::move(hash), fit, rect);
        if (const auto self = weak.lock()) {
            const QXIPProcessOperation* op = *holder;
            if (qxdispatch::isMainThread())
                self->clearSlotIfHolds(Slot::Rect, op);
            else
                qxdispatch::asyncMain([weak, op] {
                    // The processor is looked up again after the hop, since it may have gone in
                    // the meantime.
                    if (const auto s = weak.lock())
                        s->clearSlotIfHolds(Slot::Rect, op);
                });
        }
    };
    cancelSlot(Slot::Rect);
    auto operation = buildOperation(params, std::move(wrapped), false);
    *holder = operation.get();
    storeSlot(Slot::Rect, operation);
    if (!operation)
        return;
    m_imageProcessingQueue->addOperation(operation);
    // The same rule as in enqueue: a call made from the processing queue itself does not wait.
    if (!params.isAsync && !m_imageProcessingQueue->isCurrent())
        operation->waitUntilFinished();
}

void QXRavxProcessor::processImageRect(const QRectF& rect, const QSizeF& fitSize, Completion completion)
{
    QXIPProcessParams p = QXIPProcessParams::defaultParams();
    p.rect = rect;
    p.fitSize = fitSize;
    p.colorspace = QXImageColorSpaceSRGB;
    p.depth = 16;
    p.disableCache = true;
    // The completion of this short form runs on the processing queue, unlike that of the longer
    // overload below, which leaves this setting at its default.
    p.runCallbackInBackground = true;
    processImageWithParams(p, std::move(completion));
}

void QXRavxProcessor::processImageRect(const QRectF& rect, const QSizeF& fitSize, qint64 colorspace, qint64 depth,
                                       bool obtainOriginalRoi, bool async, Completion completion)
{
    QXIPProcessParams p = QXIPProcessParams::defaultParams();
    p.rect = rect;
    p.fitSize = fitSize;
    p.colorspace = colorspace;
    p.depth = depth;
    p.obtainOriginalRoi = obtainOriginalRoi;
    p.isAsync = async;
    p.applyCrop = true;
    // Out-of-range values are limited because this form takes any colour space and depth for
    // display.
    p.clampResult = true;
    processImageWithParams(p, std::move(completion));
}

QSizeF QXRavxProcessor::lowResFitSize()
{
    const QSizeF size = imageSize();
    const float w = float(size.width()), h = float(size.height());
    const float longest = std::max(w, h);
    // The picture is only ever made smaller. With a limit of 1000, a 4000 × 3000 picture gets the
    // factor 0.25 and becomes 1000 × 750, while 800 × 600 keeps its size. An empty picture gets
    // the factor 1, which avoids dividing by zero.
    const float s = longest > 0 ? std::min(1.0f, kLowResMaxSide / longest) : 1.0f;
    return QSizeF(std::round(w * s), std::round(h * s));
}

void QXRavxProcessor::processLowResAndClampResult(bool clampResult, bool async, Completion completion)
{
    const QSizeF size = imageSize();
    QXIPProcessParams p = QXIPProcessParams::defaultParams();
    p.rect = QRectF(QPointF(0, 0), size);
    p.fitSize = lowResFitSize();
    p.depth = 8;
    p.applyCrop = true;
    p.obtainOriginalRoi = true;
    p.clampResult = clampResult;
    // The request stays asynchronous on the queue; a synchronous caller waits for it here.
    cancelSlot(Slot::LowRes);
    auto operation = buildOperation(p, std::move(completion), false);
    storeSlot(Slot::LowRes, operation);
    if (!operation)
        return;
    m_imageProcessingQueue->addOperation(operation);
    // Waiting from the processing queue would block the very thread that has to run the operation.
    if (!async && !m_imageProcessingQueue->isCurrent())
        operation->waitUntilFinished();
}

void QXRavxProcessor::processOriginalLowResAndClampResultWithCompletionHandler(Completion completion)
{
    // Measured on the canvas rather than imageSize(), so the scale does not depend on the
    // document's crop.
    const QSizeF canvas = canvasSize();
    const float w = float(canvas.width()), h = float(canvas.height());
    const float longest = std::max(w, h);
    const float s = longest > 0 ? std::min(1.0f, kLowResMaxSide / longest) : 1.0f;
    QXIPProcessParams p = QXIPProcessParams::defaultParams();
    p.rect = QRectF(QPointF(0, 0), canvas);
    p.fitSize = QSizeF(std::round(w * s), std::round(h * s));
    p.clampResult = true;
    enqueue(Slot::OriginalLowRes, p, std::move(completion));
}

QRectF QXRavxProcessor::fullSizeRect()
{
    const auto crop = cropDescription();
    // The origin stays at zero even for a crop placed elsewhere, because engineRoi measures
    // against the cropped picture: a 1000 × 800 crop at (500, 300) gives (0, 0, 1000, 800).
    return QRectF(QPointF(0, 0), isCropped(crop) ? crop->cropRect().size() : canvasSize());
}

QXIPProcessParams QXRavxProcessor::fullSizeParams(qint64 colorspace, const QSizeF& newSize, qint64 depth,
                                                  bool disableShowMask, bool disableHotPixels, bool disableColdPixels,
                                                  bool disableCache, bool async)
{
    QXIPProcessParams p = QXIPProcessParams::defaultParams();
    p.fitSize = newSize;
    p.colorspace = colorspace;
    p.depth = depth;
    p.disableShowMask = disableShowMask;
    p.disableHotPixels = disableHotPixels;
    p.disableColdPixels = disableColdPixels;
    p.disableCache = disableCache;
    p.isAsync = async;
    // Also set for the not-cropped requests. Their crop is lifted in the engine while they render,
    // so the flag has no effect there.
    p.applyCrop = true;
    return p;
}

void QXRavxProcessor::processFullSizeImageWithParams(QXIPProcessParams params, Completion completion)
{
    // Replaces whatever rectangle the caller put in, so a full-size request always covers the
    // cropped picture as it is now.
    params.rect = fullSizeRect();
    enqueue(Slot::FullSize, params, std::move(completion));
}

void QXRavxProcessor::processNotCroppedFullSizeImageWithParams(QXIPProcessParams params, Completion completion)
{
    // The whole canvas: without the crop, a crop-sized rectangle would cut a corner of it.
    params.rect = QRectF(QPointF(0, 0), canvasSize());
    enqueue(Slot::FullSize, params, std::move(completion), true);
}

void QXRavxProcessor::processFullSizeImageWithColorspace(qint64 colorspace, const QSizeF& newSize, qint64 depth,
                                                         bool disableShowMask, bool disableHotPixels,
                                                         bool disableColdPixels, bool disableCache, bool async,
                                                         Completion completion)
{
    processFullSizeImageWithParams(fullSizeParams(colorspace, newSize, depth, disableShowMask, disableHotPixels,
                                                  disableColdPixels, disableCache, async),
                                   std::move(completion));
}

void QXRavxProcessor::processFullSizeImageWithColorspace(qint64 colorspace, qint64 depth, Completion completion)
{
    // The fit size equals the region's own size, so this form asks for no reduction. The overlays
    // and the engine's cache stay on, and the request does not wait.
    processFullSizeImageWithParams(fullSizeParams(colorspace, fullSizeRect().size(), depth, false, false, false, false, true),
                                   std::move(completion));
}

void QXRavxProcessor::processNotCroppedFullSizeImageWithColorspace(qint64 colorspace, const QSizeF& newSize,
                                                                   qint64 depth, bool disableShowMask,
                                                                   bool disableHotPixels, bool disableColdPixels,
                                                                   bool disableCache, bool async, Completion completion)
{
    processNotCroppedFullSizeImageWithParams(fullSizeParams(colorspace, newSize, depth, disableShowMask, disableHotPixels,
                                                            disableColdPixels, disableCache, async),
                                             std::move(completion));
}

// ---- cancellation

void QXRavxProcessor::cancelImageProcessingOperations()
{
    // Takes each operation out of its slot and stops it both ways: cancel for one still waiting,
    // interrupt for one already rendering. An operation that was never put in a slot is not
    // reached from here.
    for (Slot slot : { Slot::Rect, Slot::LowRes, Slot::OriginalLowRes, Slot::FullSize }) {
        if (const auto operation = takeSlot(slot)) {
            operation->cancel();
            operation->interrupt();
        }
    }
    // A cancelled mask request still answers its caller, once, with nothing.
    if (const auto operation = std::exchange(m_obtainLuminosityMaskOperation, nullptr)) {
        operation->cancel();
        // The completion is taken away at once, so a second cancellation has nothing to answer. It
        // is called later through the event loop, not from inside this call.
        qxdispatch::asyncMain([pending = std::exchange(m_obtainLuminosityMaskCompletion, nullptr)] {
            // The function is emptied as it is called, so whichever holder of the shared pointer
            // gets here first gives the only answer.
            if (pending && *pending)
                std::exchange(*pending, nullptr)(nullptr);
        });
    }
}

void QXRavxProcessor::cancelProcessingQueue()
{
    // The loading layer's read is left alone: the engine's reader can only cancel every read
    // at once, which would take other documents' loads and a synchronised copy's own with it.
    cancelImageProcessingOperations();
    // Suspended first so that no waiting operation starts while the rest are being cancelled. It
    // has to be resumed at the end, or later requests and engine writes would never run.
    m_imageProcessingQueue->setSuspended(true);
    m_imageProcessingQueue->cancelAllOperations();
    m_imageProcessingQueue->setSuspended(false);
}

void QXRavxProcessor::cancelProcessingOperationsAndCompletions()
{
    std::lock_guard lock(m_mutex);
    for (const auto& weak : m_liveOperations)
        if (const auto operation = weak.lock()) {
            // Set before cancel, so an operation finishing at this moment no longer reports.
            // Nothing is interrupted: a running render goes to its end and may still fill the
            // caches. Unlike the slots, the list also covers operations handed out by
            // operationForProcessImageWithParams.
            operation->cancelCompletion = true;
            operation->cancel();
        }
}

void QXRavxProcessor::cancelImageReader()
{
    // The reader is shared, so this stops the reads of every document, not only this one's.
    // cancelProcessingQueue leaves it out for that reason.
    QXImageReader::sharedReader()->cancelAll();
}

void QXRavxProcessor::setSuspendProcessing(bool suspend)
{
    m_imageProcessingQueue->setSuspended(suspend);
}

// Reports once the queue has become idle after cancelling. If the processor goes away first, the
// completion is not called.
void QXRavxProcessor::cancelWithCompletionHandler(std::function<void(QXComputeUnitProtocol&)> completion)
{
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    auto cancel = [weak, completion = std::move(completion)]() mutable {
        const auto self = weak.lock();
        if (!self)
            return;
        self->cancelProcessingQueue();
        // Added after the cancelling, or it would be cancelled with the rest. The queue is serial,
        // so the completion runs on its thread only after the operation that was still running has
        // ended.
        self->performOnImageProcessingQueue(
            [weak, completion = std::move(completion)] {
                if (const auto s = weak.lock(); s && completion)
                    completion(*s);
            },
            false);
    };
    // Returns without waiting: from another thread the cancelling is handed to the main thread.
    if (qxdispatch::isMainThread())
        cancel();
    else
        qxdispatch::asyncMain(std::move(cancel));
}

// ---- processing counter

void QXRavxProcessor::increaseProcessingCounter()
{
    ++m_processingCounter;
    updateProcessingFlag();
}

void QXRavxProcessor::increaseProcessingCounterOnMain()
{
    // Main-thread hops run in the order they were queued, so this increment comes before the
    // matching decrement, which deliver sends the same way.
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    qxdispatch::asyncMain(whileAlive(weak, [](const auto& self) { self->increaseProcessingCounter(); }));
}

void QXRavxProcessor::decreaseProcessingCounter()
{
    // A decrement without a matching increment is ignored, so the count cannot pass below zero and
    // leave the flag stuck.
    if (m_processingCounter == 0)
        return;
    --m_processingCounter;
    updateProcessingFlag();
}

void QXRavxProcessor::updateProcessingFlag()
{
    const bool processing = m_processingCounter != 0;
    // Observers hear only of the edges: with two overlapping renders the count goes 0, 1, 2, 1, 0,
    // and a start is posted at the first step and an end at the last.
    if (processing == m_processing)
        return;
    m_processing = processing;
    QXNotificationCenter::defaultCenter().postOnMainThread(
        processing ? kQXImageProcessorDidStartProcessingNotification : kQXImageProcessorDidEndProcessingNotification, this);
}

// ---- caches

void QXRavxProcessor::clearMemory()
{
    m_previewsCache.removeAllObjects();
    m_originalRoiCache.removeAllObjects();
    m_thumbnailsCache.removeAllObjects();
    // Forgotten together with the images, so the next canvasSize call reads the engine again and
    // waits for the queue.
    m_canvasSize = QSizeF();
    setOriginalLowResImage(nullptr);
    clearRavxCache();
}

void QXRavxProcessor::clearRavxCache()
{
    // Handed over like the other engine writes, so a render does not lose the engine's cache while
    // it is using it.
    performWhileAlive([](const auto& self) { self->m_cppProcessor->clearCache(); });
    QXNotificationCenter::defaultCenter().postOnMainThread(kQXImageProcessorDidClearRavxCache, this);
}
