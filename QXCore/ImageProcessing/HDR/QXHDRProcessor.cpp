/*
 * Builds a document from bracketed exposures: the files are merged into one image for the initial
 * layer, and the middle exposure is kept apart as the picture to compare edits with. A merge
 * cached by the history is tried first, and a full merge follows when that fails. The middle
 * exposure comes from the merge, its own cache file, a background read or, failing these, the
 * engine's source; setMiddleBracketDataPtr then announces and caches it. One mutex guards the
 * paths, settings, exposure values and middle pixels.
 */
#include "QXCore/ImageProcessing/HDR/QXHDRProcessor.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/ComputeUnits/ImageDataComputeUnit.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/HDR/QXHDRSettings.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFirst.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxHelper.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXImageReader.h"
#include "QXCore/Services/ImageIO/SortByEvs.h"
#include "QXCore/Services/Workspaces/QXWorkspace.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"
#include "ravx/core/ImageCompressorProxy.h"
#include "ravx/hdr/MakeHDR.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// An unreadable file and an empty one both give an empty array, so callers test the decoded image
// and not the bytes.
QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A whole copy of an image's pixels, which the comparison keeps apart from the engine's.
std::shared_ptr<ravx::RGBImageData> copiedData(const std::shared_ptr<ravx::Image>& image)
{
    if (!image)
        return nullptr;
    const auto data = image->imageData(ravx::SizeZero, ravx::RectZero, true);
    return data ? data->copy(ravx::RectZero) : nullptr;
}

// Image layers and the first layer carry the develop filter of the photograph.
bool hasLens(const QXIPLayer& layer)
{
    return dynamic_cast<const QXLayerWithLensProtocol*>(&layer) != nullptr;
}

} // namespace

// Both switches are shared by the whole process and so reach beyond this processor. They are set a
// single time: a later change made elsewhere is not undone by calling this again.
void QXHDRProcessor::initializeClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QXIPEffectsProvider::setReplaceEffectIDIntoRawID(false);
        QXImageReader::sharedReader()->setApplyRawDevelop(true);
    });
}

// ---- fields

std::shared_ptr<QXHDRSettingsProtocol> QXHDRProcessor::hdrSettings() const
{
    // The lock covers the pointer only. Callers share the settings object itself, and changes made
    // inside it are not guarded here.
    std::lock_guard lock(m_hdrMutex);
    return m_hdrSettings;
}

void QXHDRProcessor::setHdrSettings(std::shared_ptr<QXHDRSettingsProtocol> settings)
{
    std::lock_guard lock(m_hdrMutex);
    m_hdrSettings = std::move(settings);
}

std::shared_ptr<QXHDRSettingsProtocol> QXHDRProcessor::hdrSettingsOrDefaults()
{
    // Test and creation happen under one lock, so two threads asking at once get the same defaults
    // object.
    std::lock_guard lock(m_hdrMutex);
    if (!m_hdrSettings)
        m_hdrSettings = std::make_shared<QXHDRSettings>(QXHDRSettings::defaultSettings());
    return m_hdrSettings;
}

QStringList QXHDRProcessor::paths() const
{
    std::lock_guard lock(m_hdrMutex);
    return m_paths;
}

void QXHDRProcessor::setPaths(const QStringList& paths)
{
    std::lock_guard lock(m_hdrMutex);
    m_paths = paths;
}

void QXHDRProcessor::setHdrEVValues(const std::optional<QList<double>>& values)
{
    std::lock_guard lock(m_hdrMutex);
    m_hdrEVValues = values;
}

std::optional<QList<double>> QXHDRProcessor::hdrEVValues()
{
    const QStringList files = paths();
    if (files.size() < 2)
        return std::nullopt;
    {
        std::lock_guard lock(m_hdrMutex);
        if (m_hdrEVValues)
            return m_hdrEVValues;
    }
    // The files are examined without the lock, so other threads can still use the fields
    // meanwhile. Two first calls at once may both do the search; the last to finish is kept.
    std::optional<QList<double>> found;
    // The callback writes to a local through a reference, so this depends on the sort calling it
    // before returning.
    qxsortbyevs::sortUrlsByEvsWithCompletion(qxsortbyevs::URLsArray(files),
                               [&](const std::optional<QList<QUrl>>&, const std::optional<QList<double>>& evs) { found = evs; });
    std::lock_guard lock(m_hdrMutex);
    // A failed search leaves the field alone, so while it is still unset the next call searches
    // again.
    if (found)
        m_hdrEVValues = found;
    return m_hdrEVValues;
}

std::vector<std::string> QXHDRProcessor::cPathsFromPaths(const QStringList& paths)
{
    // toStdString gives UTF-8, whatever the system's own encoding for file names is.
    std::vector<std::string> list;
    list.reserve(size_t(paths.size()));
    for (const QString& path : paths)
        list.push_back(path.toStdString());
    return list;
}

// ---- merging and the initial layer

std::pair<ravx::ImagePtr, std::shared_ptr<ravx::RGBImageData>> QXHDRProcessor::makeHDRImageWithURLs(
    const QStringList& paths)
{
    // Recorded before the merge, and so kept even when the merge yields no image.
    setPaths(paths);
    const auto settings = hdrSettingsOrDefaults();
    // Any object of the protocol will do: its dictionary carries every option.
    const ravx::HDRSettings record
        = QXHDRSettings::hdrSettingsFromDictionaryRepresentation(settings->dictionaryRepresentation()).ravxHDRSettings();
    // The first of the pair is the merged image, the second the middle exposure's pixels.
    return ravx::make_HDR(cPathsFromPaths(paths), record, ravx::SizeZero, {});
}

bool QXHDRProcessor::configureInitialLayer(const std::shared_ptr<QXIPImageLayer>& layer, const QStringList& paths, bool)
{
    if (!layer)
        return false;
    // A cached merge spares the costly one. No history, no cached path or any failure in using it
    // leads on to the full merge below.
    if (const auto history = historyManager()) {
        if (const std::optional<QString> cached = history->cachedInitialTexturePath();
            cached && configureInitialLayerWithCashedTexturePath(layer, paths, *cached))
            return true;
    }
    auto [merged, middle] = makeHDRImageWithURLs(paths);
    // Stored before the merge is checked, so the comparison image is set even when this returns
    // false.
    setMiddleBracketDataPtr(std::move(middle));
    if (!merged || !layer->configureWithImage(merged))
        return false;
    layer->setExifInfo(QXImageReader::exifInfoForBracketWithPaths(paths));
    return true;
}

bool QXHDRProcessor::configureInitialLayerWithCashedTexturePath(const std::shared_ptr<QXIPImageLayer>& layer,
                                                                const QStringList& paths,
                                                                const QString& cashedTexturePath)
{
    if (!layer || cashedTexturePath.isEmpty())
        return false;
    // Decoded before anything is changed: an unreadable or damaged cache file returns false with
    // the layer and this processor as they were.
    const auto image = QXRavxHelper::ravxImagePtrFromRavxcompressedimagedata(readWholeFile(cashedTexturePath));
    if (!image)
        return false;
    setPaths(paths);
    // Called for its side effect: no merge runs on this road, so the default options must be put
    // in here.
    hdrSettingsOrDefaults();

    // Integer division: of three files this takes index 1, of four index 2, the later of the two
    // in the middle.
    const QString middlePath = paths.isEmpty() ? QString() : paths.at(paths.size() / 2);
    // The merge's pixels come from the cache: only the names are recorded, nothing is read.
    layer->storeHistoryTextureName(QFileInfo(cashedTexturePath).fileName());
    layer->storeTextureURL(cashedTexturePath);
    layer->setSourceTextureURL(middlePath);

    const QString cachePath = cachedMiddleBracketPath();
    const auto cachedMiddle = cachePath.isEmpty()
        ? nullptr
        : QXRavxHelper::ravxImagePtrFromRavxcompressedimagedata(readWholeFile(cachePath));
    // The cached copy is ready at once. Without it the bracket file is read in the background, and
    // the comparison image arrives after this method has returned.
    if (const auto data = copiedData(cachedMiddle))
        setMiddleBracketDataPtr(data);
    else if (!middlePath.isEmpty())
        readMiddleBracketInBackground(middlePath);
    if (!layer->configureWithImage(image))
        return false;
    layer->setExifInfo(QXImageReader::exifInfoForBracketWithPaths(paths));
    return true;
}

void QXHDRProcessor::readMiddleBracketInBackground(const QString& path)
{
    // Held weakly, so a slow read does not keep a closed document alive. The result is handed over
    // on the main thread, where the processor may already be gone.
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    qxdispatch::asyncGlobal([weak, path] {
        const auto image = QXImageReader::sharedReader()->readImageWithPath(path, false);
        qxdispatch::asyncMain([weak, image] {
            const auto self = std::static_pointer_cast<QXHDRProcessor>(weak.lock());
            if (!self)
                return;
            // A failed read must not reach the setter, since a null would wipe a middle bracket
            // set in the meantime.
            if (const auto data = copiedData(image))
                self->setMiddleBracketDataPtr(data);
        });
    });
}

// ---- the comparison image

std::shared_ptr<ravx::RGBImageData> QXHDRProcessor::middleBracketDataPtr() const
{
    std::lock_guard lock(m_hdrMutex);
    return m_middleBracketData;
}

void QXHDRProcessor::setMiddleBracketDataPtr(std::shared_ptr<ravx::RGBImageData> data)
{
    {
        std::lock_guard lock(m_hdrMutex);
        // Compared by pointer, not by pixels: a fresh copy of the same picture counts as new and
        // is announced and cached again.
        if (data == m_middleBracketData)
            return;
        m_middleBracketData = std::move(data);
    }
    // The lock has ended by here because the steps below need it again: cacheMiddleBracket reads
    // the pixels through middleBracketDataPtr.
    QXNotificationCenter::defaultCenter().postOnMainThread(kQXImageProcessorMiddleBracketDataUpdated, static_cast<QXRavxProcessor*>(this));
    setNeedsDisplay();
    cacheMiddleBracket();
}

// Empty without a history, as there is no resources folder to keep the file in; callers take that
// as having no cache.
QString QXHDRProcessor::cachedMiddleBracketPath() const
{
    const auto history = historyManager();
    if (!history)
        return {};
    return QDir(history->resourcesPath())
        .filePath(kCachedMiddleBracketFileName + QLatin1Char('.') + QXIPLayer::kQXCompressedImageDataExtension);
}

// Failure here is not reported to the caller. The pixels stay in memory, and a later opening that
// finds no usable cache file reads the middle bracket from its source.
void QXHDRProcessor::cacheMiddleBracket()
{
    const auto data = middleBracketDataPtr();
    const QString path = cachedMiddleBracketPath();
    if (!data || path.isEmpty())
        return;
    std::vector<uint8_t> bytes;
    if (!ravx::ImageCompressorProxy::compress(*data, bytes))
        return;
    if (!qxfile::atomicWrite(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))))
        QXLOG(QStringLiteral("could not write the middle bracket to %1").arg(path));
}

void QXHDRProcessor::update()
{
    // The engine's source is the merge, not a bracket: it stands in for the comparison only
    // while no middle bracket is known, so the unedited view stays the middle exposure.
    if (!middleBracketDataPtr()) {
        // The first function makes a copy of the source's pixels, and the second receives it.
        processThenDeliver(
            [](const auto& self) {
                const auto source = self->cppProcessor()->getOriginalImageWithRawDevelop(true, false);
                return source ? source->copy(ravx::RectZero) : nullptr;
            },
            [](const auto& self, auto copy) {
                const auto hdr = std::static_pointer_cast<QXHDRProcessor>(self);
                // Tested again on delivery: a real middle bracket may have arrived since the work
                // was queued, and it must not be replaced by the merge.
                if (copy && !hdr->middleBracketDataPtr())
                    hdr->setMiddleBracketDataPtr(copy);
            },
            false);
    }
    QXZivezor18Processor::update();
}

std::shared_ptr<QXIPImage> QXHDRProcessor::originalCroppedImageForCompare()
{
    // The base class answers unless there are both middle pixels and an active layer with an
    // engine layer, whose transform is needed.
    const auto active = activeIPLayer();
    if (!middleBracketDataPtr() || !active || !active->cppLayer())
        return QXZivezor18Processor::originalCroppedImageForCompare();
    std::shared_ptr<QXIPImage> result;
    const auto layer = active->cppLayer();
    // The result is a local filled through a reference, so the work must be done before the
    // return. obtainOriginalRoiFromLayer enters the same queue from inside, so this also depends
    // on nested calls running in place.
    performOnImageProcessingQueue([&] { result = obtainOriginalRoiFromLayer(layer, false, false); }, true);
    return result;
}

// Shows the middle bracket under the layer's own transform, so it lines up with the edited
// picture. The two flags matter only when the call goes to the base class.
std::shared_ptr<QXIPImage> QXHDRProcessor::obtainOriginalRoiFromLayer(const std::shared_ptr<ravx::BaseLayer>& layer,
                                                                      bool quickPreviewMode, bool compare)
{
    const auto middle = middleBracketDataPtr();
    if (!middle || !layer)
        return QXZivezor18Processor::obtainOriginalRoiFromLayer(layer, quickPreviewMode, compare);
    std::shared_ptr<QXIPImage> result;
    performOnImageProcessingQueue(
        [&] {
            ravx::RGBImageDataComputeUnit unit(middle);
            unit.setTransform(layer->transformSettings());
            result = QXIPImage::imageWithImageData(unit.workingImage(), QXImageColorSpaceUnspecified, 16, true);
        },
        true);
    return result;
}

// ---- copies and history

void QXHDRProcessor::obtainCopyAndDisableShowMask(bool disableShowMask, bool useCache, bool workInBackground,
                                                  ProcessorCompletion completion, bool sync)
{
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    // The base class makes the copy; the completion is wrapped so that the copy has its bracket
    // data before the caller sees it.
    QXZivezor18Processor::obtainCopyAndDisableShowMask(
        disableShowMask, useCache, workInBackground,
        [weak, completion](std::shared_ptr<QXRavxProcessor> copy) {
            const auto self = std::static_pointer_cast<QXHDRProcessor>(weak.lock());
            // A copy of another kind, or one finished after this processor is gone, is passed on
            // without the bracket data.
            if (const auto hdr = std::dynamic_pointer_cast<QXHDRProcessor>(copy); hdr && self) {
                // scoped_lock takes both mutexes without deadlock, even when two processors are
                // being copied into each other's direction at once.
                std::scoped_lock lock(self->m_hdrMutex, hdr->m_hdrMutex);
                hdr->m_paths = self->m_paths;
                hdr->m_hdrEVValues = self->m_hdrEVValues;
                // Stored directly: the copy neither announces it nor writes the cache again.
                hdr->m_middleBracketData = self->m_middleBracketData;
            }
            if (completion)
                completion(std::move(copy));
        },
        sync);
}

std::optional<QStringList> QXHDRProcessor::allTexturesFromStateUUID(const QString& uuid)
{
    // No list from the base class stays no list; the bracket files are added only to a state it
    // knows.
    auto names = QXZivezor18Processor::allTexturesFromStateUUID(uuid);
    if (!names)
        return names;
    QStringList extra;
    const auto history = historyManager();
    for (const QString& path : paths()) {
        // A bracket read from outside the history travels as the history's copy of it.
        const std::optional<QString> cached = history ? history->cachedPathForTextureWithPath(path) : std::nullopt;
        extra << QFileInfo(cached ? *cached : path).fileName();
    }
    // Listed whether or not the file has been written yet. Without a history the path is empty,
    // and the loop below drops the empty name.
    extra << QFileInfo(cachedMiddleBracketPath()).fileName();
    for (const QString& name : extra) {
        // Names are compared without folders. With a.jpg already listed, brackets a.jpg and b.jpg
        // add just b.jpg.
        if (!name.isEmpty() && !names->contains(name))
            names->append(name);
    }
    return names;
}

// ---- layers

std::shared_ptr<QXIPLayer> QXHDRProcessor::createLayerAtIndex(quint64 index, quint64 layerType)
{
    auto layer = QXZivezor18Processor::createLayerAtIndex(index, layerType);
    // The base class may make no layer; that null is returned as it is.
    if (layer)
        layer->setWorkspace(workspaceForLayerIdx(index));
    return layer;
}

std::shared_ptr<QXIPLayer> QXHDRProcessor::createOriginalImageLayerAtIndex(quint64 index, const QString& imageName)
{
    auto layer = QXZivezor18Processor::createOriginalImageLayerAtIndex(index, imageName);
    if (layer)
        layer->setWorkspace(workspaceForLayerIdx(index));
    return layer;
}

void QXHDRProcessor::createBracketImageLayerAtIndex(quint64 index, const QString& layerName, const QString& imagePath,
                                                    BracketLayerCompletion completion)
{
    // Before anything changes, so the step holds the document without the layer.
    if (const auto history = historyManager())
        history->registerHistoryWithActionName(kNewHDRBracketLayerActionFormat.arg(layerName));
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    qxdispatch::asyncGlobal(
        [weak, index, layerName, imagePath, completion] {
            // Reading the file is the slow part and stays on the background thread; the document
            // is touched only in the main-thread block below.
            std::shared_ptr<QXIPLayer> layer = QXIPLayer::initWithURL<QXIPImageLayer>(imagePath);
            qxdispatch::asyncMain([weak, index, layerName, imagePath, completion, layer] {
                const auto self = std::static_pointer_cast<QXHDRProcessor>(weak.lock());
                // With the processor gone the completion is not called at all, unlike after a
                // failed read, where it gets null.
                if (!self)
                    return;
                if (layer) {
                    layer->setName(layerName);
                    self->addLayer(layer, index);
                    layer->setWorkspace(self->workspaceForLayerIdx(index));
                } else {
                    QXLOG(QXIPLayer::kQXCouldNotReadImageMessage.arg(imagePath));
                }
                if (completion)
                    completion(layer);
            });
        },
        QThread::LowestPriority);
}

// Copies a preset's parameters onto the sublayers of one layer. The develop layers are first
// brought into step on both sides, then layers are paired by position when the counts agree and by
// identifier when they don't.
void QXHDRProcessor::applyPresetWithLayers(const QList<std::shared_ptr<QXIPLayer>>& presetLayers,
                                           const QString& presetUUID, const std::shared_ptr<QXIPLayer>& layer)
{
    if (!layer)
        return;
    // Held back while the sublayers change one by one; a single redraw request at the end stands
    // for them all.
    setNotify(false);
    // Both lists are working copies, so adding or removing a develop layer below alters neither
    // the caller's preset nor the layer's own sublayers.
    QList<std::shared_ptr<QXIPLayer>> preset = presetLayers;
    QList<std::shared_ptr<QXIPLayer>> targets = layer->layers();
    const bool presetHasDevelop = !preset.isEmpty() && preset.first()->isDevelopLayer();
    const bool targetHasLens = hasLens(*layer);
    const auto develop = targetHasLens ? layer->developLayer() : nullptr;
    if (presetHasDevelop && targetHasLens) {
        // Put first to face the preset's develop layer, which is also first. A preset of develop,
        // A and B then matches sublayers A and B as three against three.
        if (develop && !targets.contains(develop))
            targets.prepend(develop);
    } else if (presetHasDevelop) {
        // A plain layer has no develop filter to take the preset's.
        preset.removeFirst();
    } else if (targetHasLens && develop) {
        // The preset says nothing about developing, so the photograph's own develop settings are
        // kept out of the pairing and stay unchanged.
        targets.removeAll(develop);
    }
    // With equal counts position alone decides, and identifiers are not compared.
    if (targets.size() == preset.size()) {
        for (qsizetype i = 0; i < targets.size(); ++i)
            targets[i]->applyParamsFromLayer(*preset[i]);
    } else {
        // The first preset layer with the same identifier wins, and may serve several targets.
        // Targets without a match keep their values, and preset layers without a target are
        // ignored.
        for (const auto& target : targets) {
            const auto match = std::find_if(preset.cbegin(), preset.cend(),
                                            [&](const auto& p) { return p->identifier() == target->identifier(); });
            if (match != preset.cend())
                target->applyParamsFromLayer(**match);
        }
    }
    layer->setPresetUUID(presetUUID);
    setNotify(true);
    // Sent after notifications are back on, and marked as a preset choice.
    setNeedsDisplayWithInfo(QVariantMap { { kQXChangeTypeStateInfoKey, kQXImageProcessorSelectPreset } });
}

bool QXHDRProcessor::canEditLayer(const std::shared_ptr<QXIPLayer>& layer) const
{
    if (!QXZivezor18Processor::canEditLayer(layer))
        return false;
    const auto active = activeIPLayer();
    // Direct sublayers of the active layer are refused. With no active layer the base class's
    // answer stands.
    return !(layer && active && active->layers().contains(layer));
}

bool QXHDRProcessor::canDuplicateLayer(const std::shared_ptr<QXIPLayer>& layer) const
{
    // The layer at index 0 is never duplicated, whatever the base class allows.
    return QXZivezor18Processor::canDuplicateLayer(layer) && indexOfLayer(layer) != 0;
}

// ---- workspaces

QString QXHDRProcessor::workspaceIdentifierForLayerIdx(quint64) const
{
    // The index is ignored: layers at every position share one workspace identifier.
    return kDefaultWorkspaceIdentifier;
}

std::shared_ptr<QXWorkspace> QXHDRProcessor::workspaceForLayerIdx(quint64 index)
{
    // If the bundle has no workspace with this identifier, the service's default is used instead.
    if (auto workspace = workspaceForIdentifier(workspaceIdentifierForLayerIdx(index)))
        return workspace;
    return QXWorkspaceService::loadDefaultWorkspaceForProcessor(this);
}

std::shared_ptr<QXWorkspace> QXHDRProcessor::workspaceForIdentifier(const QString& identifier)
{
    // The service is asked for the list on each call, as nothing is kept here; the first workspace
    // with the identifier is taken.
    for (const auto& workspace : QXWorkspaceService::loadFromBundleForProcessor(this)) {
        if (workspace->identifier() == identifier)
            return workspace;
    }
    return nullptr;
}
