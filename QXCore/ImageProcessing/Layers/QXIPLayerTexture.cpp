/*
 * Gives a layer its picture and its place on the canvas: it reads or takes an image, swaps the
 * engine layer between image and adjustment kind, keeps a copy for the history and sets the
 * transform. Changes to the engine's layer list run on the parent's processing queue, and callers
 * wait where they need the result. Loading a texture from a file ends in a finish step that
 * settles the fields or rolls them back. m_placementGeneration counts placement changes, so a
 * running load can tell that a later choice was made. m_textureURL and m_historyTextureName record
 * where the picture can be found again.
 */
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include "Frameworks/QXClasses/QXWindowsPath.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXOperation.h"
#include "Platform/QXOperationQueue.h"
#include "Platform/QXUUID.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXLayerStateModelProtocol.h"
#include "QXCore/ImageProcessing/Layers/QXOutsideTexturePath.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXLayerHostProtocol.h"
#include "QXCore/ImageProcessing/QXRavxHelper.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXImageReader.h"
#include "ravx/core/Image.h"
#include "ravx/processor/AdjustmentLayer.h"
#include "ravx/processor/ImageLayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

// ---- coordinate conversion

static ravx::AffineTransform engineTransform(const QTransform& t)
{
    // The engine stores floats, so a transform read back through platformTransform can differ from
    // the one set in its last digits.
    return { float(t.m11()), float(t.m21()), float(t.m12()), float(t.m22()), float(t.dx()), float(t.dy()) };
}

static QTransform platformTransform(const ravx::AffineTransform& a)
{
    return QTransform(a.m11, a.m12, a.m21, a.m22, a.tX, a.tY);
}

// The platform keeps y up from the bottom, the engine y down from the top. With H the
// canvas height and h the texture height, texture → canvas in one system is
// F_H · U · F_h in the other; the same expression converts both ways.
static QTransform flipped(const QTransform& u, double canvasHeight, double textureHeight)
{
    // flipCanvas maps y to H - y; together with the translation before it, y becomes h - y. With H
    // = 100, h = 40 and an identity u, texture y 10 goes to 70, then 30, and back to 70: the
    // identity of one system is a shift by 60 in the other.
    const QTransform flipCanvas(1, 0, 0, -1, 0, canvasHeight);
    // Qt multiplies row vectors: a * b applies a first.
    return QTransform::fromTranslate(0, canvasHeight - textureHeight) * flipCanvas * u * flipCanvas;
}

static double textureHeightOf(const std::shared_ptr<ravx::BaseLayer>& layer)
{
    if (layer && layer->kind() == ravx::LayerKindImage)
        return double(static_cast<const ravx::ImageLayer&>(*layer).sourceSize().height);
    // An adjustment layer has no texture, so its height counts as 0 in flipped.
    return 0.0;
}

// The canvas the engine renders the layer onto: its processor's, else the layer's own
// settings (a layer in no document yet).
static double canvasHeightOf(const std::shared_ptr<ravx::ImageProcessor>& processor,
                             const ravx::ImageTransformSettings& settings)
{
    // A processor without a canvas yet reports no usable height, so the layer's own settings are
    // used then too.
    const int height = processor ? processor->canvasSize().height : 0;
    return height > 0 ? double(height) : double(settings.canvasSize.height);
}

// The kind is tested first because static_pointer_cast does no check of its own. Null stands for
// "no picture here", so callers test just the result.
static std::shared_ptr<ravx::ImageLayer> asImageLayer(const std::shared_ptr<ravx::BaseLayer>& layer)
{
    if (!layer || layer->kind() != ravx::LayerKindImage)
        return nullptr;
    return std::static_pointer_cast<ravx::ImageLayer>(layer);
}

// Switches, amounts, level, tags and mask travel from one engine layer to its replacement
// when the layer is in no engine list (inside a list the engine's conversion does it).
static void carryOver(const ravx::BaseLayer& from, ravx::BaseLayer& to)
{
    // The transform settings are not among what is copied; the new engine layer starts with its
    // own. The mask is passed by value and left alone when there is none.
    to.setEnabled(from.isEnabled());
    to.setUseMask(from.isUseMask());
    to.setOpacity(from.opacity());
    to.setEffectAmount(from.getEffectAmount());
    to.setBlendMode(int(from.blendMode()));
    to.setLevel(from.level());
    if (const auto mask = from.mask())
        to.setMask(*mask);
}

// ---- configuration

std::shared_ptr<ravx::Image> QXIPLayer::imageWithData(const std::shared_ptr<const ravx::RGBImageData>& data)
{
    return data ? ravx::Image::create(data, ravx::ImageMetadata {}) : nullptr;
}

// Sets the fields and the engine layer together so that they agree. Run after carryOver, it
// overrides the copied switches, opacity and effect amount, while the blend mode, level and mask
// survive. It writes the fields directly, without history steps or notifications.
void QXIPLayer::applyImageDefaults(ravx::BaseLayer& engine, const ravx::Image& image)
{
    m_width = image.width();
    m_height = image.height();
    m_isAdjustmentLayer = false;
    m_enabled = true;
    m_maskEnabled = true;
    m_amount = 1.0;
    m_effectsAmount = 1.0;
    engine.setEnabled(true);
    engine.setUseMask(true);
    engine.setOpacity(1.0f);
    engine.setEffectAmount(1.0f);
}

bool QXIPLayer::configureWithImageAtURL(const QString& path)
{
    // Takes the reader's current preview setting; the other overload lets the caller decide.
    return configureWithImageAtURL(path, QXImageReader::sharedReader()->isFastRawPreview());
}

bool QXIPLayer::configureWithImageAtURL(const QString& path, bool fastRawPreview)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    const auto reader = QXImageReader::sharedReader();
    // The reader is kept in the member just for the duration of the read, so that
    // setReadImageCanceled can reach it meanwhile from another thread.
    setImageReader(reader);
    const ravx::ImagePtr image = reader->readImageWithPath(path, fastRawPreview);
    setImageReader(nullptr);
    if (!image) {
        QXLOG(kQXCouldNotReadImageMessage.arg(path));
        return false;
    }
    const auto engine = std::make_shared<ravx::ImageLayer>(image);
    // The new engine layer is checked before any field changes, so a failed read leaves the layer
    // with its old picture and path.
    if (!engine->getSourceImage()) {
        QXLOG(kQXCouldNotCreateImageLayerMessage.arg(path));
        return false;
    }
    if (m_cppLayer)
        carryOver(*m_cppLayer, *engine);
    m_cppLayer = engine;
    applyImageDefaults(*engine, *image);
    m_textureURL = path;
    return true;
}

bool QXIPLayer::configureWithImage(const std::shared_ptr<ravx::Image>& image)
{
    if (!image)
        return false;
    // Has to come first: it stores the picture that m_cppLayer still holds, and the assignment
    // below would lose it.
    saveImageOrTexture();
    const auto old = m_cppLayer;
    const auto engine = std::make_shared<ravx::ImageLayer>(image);
    if (old)
        carryOver(*old, *engine);
    m_cppLayer = engine;
    if (old && m_processor) {
        const auto processor = m_processor;
        performOnParentProcessingQueueBlock(
            [processor, old, engine] {
                // The index is looked up before the removal, and the new engine layer goes in at
                // the same place, so the drawing order stays. An old layer that is not in the list
                // needs no exchange.
                const long index = processor->layerIndex(old);
                if (index < 0)
                    return;
                processor->removeLayer(size_t(index));
                processor->addLayer(engine, size_t(index));
            },
            true);
    }
    applyImageDefaults(*engine, *image);
    post(kQXLayerDidConfigureWithImageNotification, this);
    return true;
}

// ---- reader

std::shared_ptr<QXImageReader> QXIPLayer::imageReader() const
{
    // The copy is made under the lock, so the caller's reader stays alive even if
    // setImageReader(nullptr) runs right after.
    const std::lock_guard lock(m_imageReaderMutex);
    return m_imageReader;
}

void QXIPLayer::setImageReader(std::shared_ptr<QXImageReader> reader)
{
    const std::lock_guard lock(m_imageReaderMutex);
    m_imageReader = std::move(reader);
}

void QXIPLayer::setReadImageCanceled(bool canceled)
{
    if (canceled == m_readImageCanceled)
        return;
    m_readImageCanceled = canceled;
    // Outside a read the member is null, and then just the flag is kept.
    if (const auto reader = imageReader())
        reader->cancelReadImage();
}

// ---- texture from a file

void QXIPLayer::setTextureURL(const QString& path)
{
    if (path == m_textureURL)
        return;
    // m_textureURL is not set here: the loading path compares the old value and settles the new
    // one itself.
    setTextureFromURL(path, TextureCompletion {});
}

void QXIPLayer::setTextureFromURL(const QString& path, bool adjustTransform, bool applyOriginalOrientation,
                                  TextureCompletion completion)
{
    // A null image means that the file is read later, on the processing queue; the empty writer
    // means that the file must already exist.
    setTextureFromImage(path, nullptr, {}, adjustTransform, applyOriginalOrientation, std::move(completion));
}

// Works in three stages: the history step and the choice of the file to read happen at once,
// reading and the engine change happen on the processing queue, and finish settles fields and
// notifications. If no file can be had the method ends after the first stage, calling completion
// with false.
void QXIPLayer::setTextureFromImage(const QString& path, const std::shared_ptr<ravx::Image>& decoded,
                                    TextureFileWrite writeFile, bool adjustTransform, bool applyOriginalOrientation,
                                    TextureCompletion completion)
{
    // A writer belongs to a decoded picture. Without one the file itself must be read, so it
    // cannot be a file still to be made.
    if (!decoded)
        writeFile = {};
    // QFileInfo splits at backslashes on Windows only, so a Windows path met on another platform
    // needs its own split to give a short name for the history.
    const QString fileName = isWinPath(path) ? lastWinPathComponent(path) : QFileInfo(path).fileName();
    registerHistory(kQXAddTextureActionFormat.arg(fileName));
    setState(nullptr);

    // What a refused texture gives back: the layer stays what it was.
    struct Previous {
        bool isAdjustmentLayer;
        QString textureURL;
        quint64 scaleMode;
        std::optional<QTransform> transform;
    };
    // Copied before the block below changes the path and the kind, so that rollBack can restore
    // them later.
    const Previous previous { m_isAdjustmentLayer, m_textureURL, m_textureScaleMode, m_affineTransform };

    QString readPath = path;
    bool fileMade = false;
    if (m_textureURL.isEmpty()) {
        m_textureURL = path;
        m_isAdjustmentLayer = false;
        if (const auto history = parent() ? historyManager() : nullptr) {
            std::optional<QString> cached = history->cachedPathForTextureWithPath(path);
            // A file still to be made for this layer alone is made in the history's cache.
            if (!cached && writeFile) {
                cached = history->takeTextureFileIntoCache(path, writeFile);
                fileMade = cached.has_value();
            }
            if (!cached) {
                // Works because the path and kind were set just above: saveImageOrTexture skips
                // adjustment layers and asks the history to cache m_textureURL. The lookup is then
                // repeated, and if it still finds nothing the original path is read.
                saveImageOrTexture();
                cached = history->cachedPathForTextureWithPath(path);
            }
            if (cached)
                readPath = *cached;
        }
    }

    // A transform or scale mode chosen while the file loads is the later choice and stays:
    // the engine got it after the load's own placement.
    const quint64 generation = m_placementGeneration;
    // Holds its values by copy because it may run long after this method has returned. The kind
    // and path are restored in any case, the placement just when nobody changed it since the load
    // began.
    const auto rollBack = [previous, generation](QXIPLayer& layer) {
        layer.m_isAdjustmentLayer = previous.isAdjustmentLayer;
        layer.m_textureURL = previous.textureURL;
        if (layer.m_placementGeneration == generation) {
            layer.m_textureScaleMode = previous.scaleMode;
            layer.m_affineTransform = previous.transform;
        }
    };

    if (writeFile && !fileMade)
        fileMade = writeFile(path); // no history to make it: at the path itself
    // With a writer its own success decides; otherwise the file must exist. This exit lies before
    // the host's counter is raised and its notifications are suspended, so there is nothing to
    // undo there.
    if (readPath.isEmpty() || (writeFile ? !fileMade : !QFileInfo(readPath).isFile())) {
        rollBack(*this);
        if (completion)
            completion(false, kQXTextureErrorNone);
        return;
    }

    const auto history = historyManager();
    // While a history level is being applied the load is waited for, and finish then runs before
    // this method returns.
    const bool wait = history && history->applyingHistoryLevel();
    // The mask moves to the new engine layer as it stands at the swap, so drawing on it has to be
    // finished first.
    if (const auto made = existingMask())
        made->finishDrawing();
    if (const auto parentNode = parent())
        parentNode->childWillChangeState(
            this, { { kQXChangeTypeStateInfoKey, kQXLayerDidChangeStateNotification },
                    { kQXLayerDidChangeStateNeedProgress, true } });
    const std::shared_ptr<QXLayerHostProtocol> host = layerHost();
    const std::weak_ptr<QXLayerHostProtocol> weakProcessor = host;
    if (host) {
        // Both calls are undone in finish. Each path from here on must reach finish exactly once,
        // or the host would stay silent and keep counting a running load.
        host->setPostStateNotificationsSuspended(true);
        host->increaseProcessingCounter();
    }

    // Shared by the queue block and finish. The block fills it before finish is posted or called,
    // so the two do not use it at the same time.
    struct Outcome {
        bool success = false;
        int error = kQXTextureErrorNone;
        std::optional<QTransform> transform;
    };
    auto outcome = std::make_shared<Outcome>();
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();

    const auto finish = [weak, weakProcessor, outcome, rollBack, adjustTransform, completion, generation] {
        const auto processor = weakProcessor.lock();
        const auto self = weak.lock();
        if (self) {
            self->developLayer();
            if (processor)
                processor->setPostStateNotificationsSuspended(false);
            if (outcome->success) {
                // Scale mode and transform are taken over just when neither was set during the
                // load; a later choice wins. The picture itself is accepted either way.
                if (self->m_placementGeneration == generation) {
                    self->m_textureScaleMode = QXTextureScaleModeStretch;
                    if (adjustTransform)
                        self->m_affineTransform = outcome->transform;
                }
            } else {
                rollBack(*self);
            }
            // The state was dropped at the start, but one cached while the load ran would describe
            // the layer without its final picture and placement.
            self->setState(nullptr);
            if (completion)
                completion(outcome->success, outcome->error);
            // Observers are told after the fields are settled and the caller's completion has run.
            // A refused texture sends no added-texture notification from here.
            if (outcome->success) {
                self->post(kQXLayerDidAddTextureNotification, self.get());
                self->climb({});
            }
        } else if (processor) {
            // The layer was destroyed during the load. The host still has to get its notifications
            // back and its counter lowered, so this part does not depend on the layer.
            processor->setPostStateNotificationsSuspended(false);
        }
        if (processor)
            processor->decreaseProcessingCounter();
    };

    QXOperationQueue* queue = parentProcessingQueue();
    // True without a queue or when already running on it. The block is then done when the call
    // returns, and finish can follow directly instead of going through the main thread.
    const bool inline_ = !queue || queue->isCurrent();
    performOnParentProcessingQueueBlock(
        [weak, readPath, decoded, outcome, adjustTransform, applyOriginalOrientation, finish, inline_, wait] {
            if (const auto self = weak.lock()) {
                // A picture the caller has already decoded spares the read. Otherwise the file is
                // read with the fast RAW preview turned off, whatever the reader's setting is.
                ravx::ImagePtr image = decoded;
                if (!image) {
                    const auto reader = QXImageReader::sharedReader();
                    self->setImageReader(reader);
                    image = reader->readImageWithPath(readPath, false);
                    self->setImageReader(nullptr);
                }
                if (!image) {
                    outcome->error = kQXTextureErrorUnreadable;
                } else if (image->width() < kQXTextureMinSide || image->height() < kQXTextureMinSide) {
                    // Both sides must reach the minimum, so a long but very narrow picture is
                    // refused too. The check comes before loadRavxTexture, so the old engine layer
                    // is still in place then.
                    outcome->error = kQXTextureErrorTooSmall;
                } else {
                    self->loadRavxTexture(image);
                    outcome->success = true;
                }
                // A refused texture keeps the placement the layer had.
                if (adjustTransform && outcome->success) {
                    // Both calls ask to wait for the very queue this block runs on, which relies
                    // on performOnParentProcessingQueueBlock running a block directly when already
                    // there. The transform is read back so that the field matches the engine, in
                    // platform coordinates.
                    self->adjustTransformForScaleMode(QXTextureScaleModeStretch, applyOriginalOrientation);
                    outcome->transform = self->getAffineTransformFromCppLayer();
                }
            }
            // finish is posted from here just when the caller neither waited nor ran the block
            // itself; in those cases it is called below. The two conditions exclude each other, so
            // it runs once. It is posted even if the layer is gone, for the host's sake.
            if (!inline_ && !wait)
                qxdispatch::asyncMain(finish);
        },
        wait);
    if (inline_ || wait)
        finish();
}

void QXIPLayer::setTextureFromOutsidePath(const QString& path, const QString& resourcesFolder, bool adjustTransform,
                                          TextureCompletion completion)
{
    // An unresolved path ends here with completion(false), before any history step or field
    // change.
    const std::optional<QString> resolved = QXOutsideTexturePath::resolvedPath(path, resourcesFolder);
    if (!resolved) {
        QXLOG(QStringLiteral("texture not found in the package's resources: %1").arg(path));
        if (completion)
            completion(false, kQXTextureErrorNone);
        return;
    }
    setTextureFromURL(*resolved, adjustTransform, true, std::move(completion));
}

// ---- engine images

void QXIPLayer::loadTexture(const std::shared_ptr<ravx::Image>& image, bool sync)
{
    if (!image)
        return;
    // Set at once, while the engine layer may follow later when sync is false. Until then the
    // field and the kind of the engine layer can differ.
    m_isAdjustmentLayer = false;
    if (const auto made = existingMask())
        made->finishDrawing();
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    performOnParentProcessingQueueBlock(
        whileAlive(weak, [image](const auto& self) { self->loadRavxTexture(image); }), sync);
}

// Has to run on the processing queue, as its callers arrange, because it changes m_cppLayer and
// the engine's list. It registers no history and leaves the path and the transform fields to the
// caller.
void QXIPLayer::loadRavxTexture(const std::shared_ptr<ravx::Image>& image)
{
    if (!image)
        return;
    const long index = m_processor ? m_processor->layerIndex(m_cppLayer) : -1;
    if (index >= 0) {
        // A layer that already has a picture is first turned into an adjustment layer and then
        // converted again with the new image. Both steps use the same index, so the layer keeps
        // its place in the list.
        if (m_cppLayer->kind() == ravx::LayerKindImage)
            m_cppLayer = m_processor->convertLayerAtIndexToAdjustmentLayer(size_t(index));
        if (auto converted = m_processor->convertLayerAtIndexToImageLayer(size_t(index), image))
            m_cppLayer = std::move(converted);
    } else {
        // Not in an engine list yet: the processor's list check puts the new one in.
        const auto engine = std::make_shared<ravx::ImageLayer>(image);
        if (m_cppLayer)
            carryOver(*m_cppLayer, *engine);
        m_cppLayer = engine;
    }
    post(kQXLayerDidAddTextureNotification, this);
}

// Looks for another layer that already holds the picture with the same history name and shares its
// image, which spares reading and decoding the file.
bool QXIPLayer::loadCppImageFromRavx()
{
    if (m_historyTextureName.isEmpty())
        return false;
    const QXLayerHostProtocol* processor = currentProcessor();
    if (!processor)
        return false;
    // Just the processor's top-level layers and its initial layer are searched. Without a match
    // the caller falls back to the file.
    QList<std::shared_ptr<QXIPLayer>> candidates = processor->layers();
    if (const auto initial = processor->initialLayer())
        candidates.append(std::shared_ptr<QXIPLayer>(initial));
    for (const auto& candidate : candidates) {
        if (!candidate || candidate.get() == this || candidate->historyTextureName() != m_historyTextureName)
            continue;
        const auto engine = asImageLayer(candidate->cppLayer());
        // configureWithImage begins with saveImageOrTexture, which returns at once here because
        // the history name is already set. The shared picture is therefore not written a second
        // time.
        if (engine && engine->getSourceImage())
            return configureWithImage(engine->getSourceImage());
    }
    return false;
}

// ---- history resources

// A name from a state file is looked up only as a bare file name inside the resources folder.
static QString resourceFilePath(const QString& resourcesPath, const QString& name)
{
    // An empty result stands for a refused name or no folder; callers test for it before touching
    // the disk.
    if (resourcesPath.isEmpty() || !qxfile::isPlainFileName(name))
        return {};
    const QString path = QDir(resourcesPath).filePath(name);
    return qxfile::isInsideFolder(path, resourcesPath) ? path : QString();
}

// Makes sure the history can bring the picture back. It first asks the history to keep the file at
// m_textureURL, and only if that fails compresses the picture into a resource file with a new
// name. A layer that already has such a name is left alone, so repeated calls do not write again.
void QXIPLayer::saveImageOrTexture()
{
    const auto history = historyManager();
    if (!history || m_isAdjustmentLayer || !m_historyTextureName.isEmpty())
        return;
    if (!m_textureURL.isEmpty() && history->updateCacheTextureWithPath(m_textureURL))
        return;
    const auto engine = asImageLayer(m_cppLayer);
    const std::shared_ptr<ravx::Image> image = engine ? engine->getSourceImage() : nullptr;
    if (!image)
        return;
    // A new UUID for each saved picture, so layers do not overwrite one another's files.
    const QString name = qxNewUUIDString() + QLatin1Char('.') + kQXCompressedImageDataExtension;
    const QString path = resourceFilePath(history->resourcesPath(), name);
    if (path.isEmpty())
        return;
    QDir().mkpath(history->resourcesPath());
    // The name stands at once; the history makes the file where the user does not wait for it
    // (a 24 MP picture is seconds of compression) and whatever reads it waits for it.
    const bool made = history->writeResourceFile(name, [image](const QString& target) {
        // The lambda shares ownership of the image, so the picture lasts until the file is
        // written, even if the layer has moved on to another. Empty bytes mean there is nothing to
        // store, and no file is made.
        const QByteArray bytes = QXRavxHelper::compressedImageDataForImage(image);
        if (bytes.isEmpty())
            return false;
        if (!qxfile::atomicWrite(target, bytes)) {
            QXLOG(QStringLiteral("could not write texture %1").arg(target));
            return false;
        }
        return true;
    });
    if (!made)
        return; // the next save tries again
    // The name is set after the history has accepted the file, as a set name blocks any later
    // attempt. The path is filled in just when the picture came from no file.
    m_historyTextureName = name;
    if (m_textureURL.isEmpty())
        m_textureURL = path;
}

// Brings back the texture a history state names. It tries another layer with the same picture
// first, then the resource file, and clears the name if neither gives an image. An empty name
// leads to the removal of the texture at the end.
void QXIPLayer::setHistoryTextureName(const QString& name)
{
    const auto history = historyManager();
    bool isNew = name != m_historyTextureName;
    if (!isNew && !m_textureURL.isEmpty() && history) {
        const std::optional<QString> cached = history->cachedPathForTextureWithPath(m_textureURL);
        // The same name can still be a change: if m_textureURL leads to a cached file called b and
        // the state asks for a, the picture shown is not the one wanted and is loaded again.
        isNew = !cached || QFileInfo(*cached).fileName() != name;
    }
    if (isNew) {
        m_historyTextureName = name;
        // Cleared before the load, so the old path no longer stands for a picture the layer is
        // about to lose.
        m_textureURL.clear();
        if (!name.isEmpty() && !loadCppImageFromRavx()) {
            const QString path = history ? resourceFilePath(history->resourcesPath(), name) : QString();
            std::shared_ptr<ravx::Image> image;
            if (!path.isEmpty())
                history->finishResourceWrites();
            if (!path.isEmpty() && QFileInfo(path).isFile()) {
                if (const auto parentNode = parent())
                    parentNode->childWillChangeState(
                        this, { { kQXChangeTypeStateInfoKey, kQXLayerDidChangeStateNotification },
                                { kQXLayerDidChangeStateNeedProgress, true } });
                QFile file(path);
                if (file.open(QIODevice::ReadOnly)) {
                    const QByteArray bytes = file.readAll();
                    // The suffix tells the two stored forms apart, the compressed one written by
                    // saveImageOrTexture and plain image data. It has to match, as each form has
                    // its own decoder.
                    image = QFileInfo(path).suffix() == kQXCompressedImageDataExtension
                        ? QXRavxHelper::ravxImagePtrFromRavxcompressedimagedata(bytes)
                        : QXRavxHelper::ravxImagePtrFromRavximagedata(bytes);
                }
            }
            if (image)
                loadTexture(image, true);
            else
                m_historyTextureName.clear(); // missing or unreadable: the texture is gone
        }
    }
    // Reached with both empty when the state has no texture or its file gave no image. For a layer
    // that is already an adjustment layer the call returns at once, without a history step.
    if (m_historyTextureName.isEmpty() && m_textureURL.isEmpty())
        deleteTextureSync(true);
}

void QXIPLayer::deleteTextureSync(bool sync)
{
    if (m_isAdjustmentLayer)
        return;
    registerHistory(kQXDeleteTextureActionFormat.arg(m_name));
    setState(nullptr);
    // Set before the block is queued, so a second call returns early even while the engine layer
    // is still waiting to be converted.
    m_isAdjustmentLayer = true;
    if (const auto made = existingMask())
        made->finishDrawing();
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    performOnParentProcessingQueueBlock(
        [weak] {
            const auto self = weak.lock();
            // Checked on the queue, because earlier blocks may have replaced the engine layer
            // since the call. One that is no longer an image layer needs no conversion.
            if (!self || !self->m_cppLayer || self->m_cppLayer->kind() != ravx::LayerKindImage)
                return;
            const long index = self->m_processor ? self->m_processor->layerIndex(self->m_cppLayer) : -1;
            if (index >= 0) {
                if (auto converted = self->m_processor->convertLayerAtIndexToAdjustmentLayer(size_t(index)))
                    self->m_cppLayer = std::move(converted);
            } else {
                auto engine = std::make_shared<ravx::AdjustmentLayer>(0);
                // Outside an engine list nothing converts the layer, so a new adjustment layer
                // takes over the settings while the old one is still held by m_cppLayer.
                carryOver(*self->m_cppLayer, *engine);
                self->m_cppLayer = std::move(engine);
            }
        },
        sync);
    // Called after the conversion was handed to the queue. Without a placement it returns early;
    // otherwise it registers a history step of its own.
    setAffineTransform(std::nullopt);
    climb({});
    post(kQXLayerDidDeleteTextureNotification, this);
}

// ---- transform and placement

void QXIPLayer::setAffineTransform(const std::optional<QTransform>& transform)
{
    if (transform == m_affineTransform)
        return;
    registerHistory(kQXFreeTransformApplyActionName);
    setState(nullptr);
    // Tells a texture load still in progress that the placement was chosen later than the load
    // began, so its finish step leaves transform and mode alone. The scale mode goes to none
    // because a free transform follows no mode.
    ++m_placementGeneration;
    m_affineTransform = transform;
    m_textureScaleMode = QXTextureScaleModeNone;

    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    performOnParentProcessingQueueBlock(
        [weak, transform] {
            const auto self = weak.lock();
            if (!self || !self->m_cppLayer)
                return;
            ravx::BaseLayer& engine = *self->m_cppLayer;
            ravx::ImageTransformSettings settings = engine.transformSettings();
            if (transform) {
                // Canvas and texture heights are read on the queue when the block runs, so a
                // picture loaded by an earlier block already counts in the flip.
                const double H = canvasHeightOf(self->m_processor, settings);
                const double h = textureHeightOf(self->m_cppLayer);
                settings.transform = engineTransform(flipped(*transform, H, h));
                settings.transformMode = 1;
            } else {
                // Mode 0 means no transform of its own, and getAffineTransformFromCppLayer reads
                // it as the identity. The zeros are therefore not used as a matrix there.
                settings.transformMode = 0;
                settings.transform = { 0, 0, 0, 0, 0, 0 };
            }
            engine.setTransformSettings(settings);
        },
        false);
    post(kQXLayerDidChangeTransformNotification, this);
    climb({ { kQXChangeTypeStateInfoKey, kQXLayerDidChangeTransformNotification } });
}

// Waits for the queue, since the block writes to a local. It uses the same flip as
// setAffineTransform, which is its own inverse. Without an engine layer the result is the
// identity.
QTransform QXIPLayer::getAffineTransformFromCppLayer() const
{
    QTransform result;
    performOnParentProcessingQueueBlock(
        [&] {
            if (!m_cppLayer)
                return;
            const ravx::ImageTransformSettings settings = m_cppLayer->transformSettings();
            const QTransform engine
                = settings.transformMode == 0 ? QTransform() : platformTransform(settings.transform);
            result = flipped(engine, canvasHeightOf(m_processor, settings), textureHeightOf(m_cppLayer));
        },
        true);
    return result;
}

// Works out the placement directly in engine coordinates and writes it to the engine layer,
// waiting for the queue. The fields m_affineTransform and m_textureScaleMode are not touched;
// callers read the transform back and store it. A layer without a picture is left as it is.
void QXIPLayer::adjustTransformForScaleMode(quint64 mode, bool applyOriginalOrientation)
{
    performOnParentProcessingQueueBlock(
        [&] {
            const auto engine = asImageLayer(m_cppLayer);
            if (!engine)
                return;
            ravx::ImageTransformSettings settings = engine->transformSettings();
            const ravx::_Size<int> source = engine->sourceSize();
            ravx::AffineTransform crop;
            ravx::_Size<int> canvas = m_processor ? m_processor->canvasSize() : settings.canvasSize;
            // With a crop the texture is fitted to the crop's rectangle, not to the whole canvas.
            if (m_processor && m_processor->getCropDescription() != ravx::CropDescriptionNone) {
                crop = m_processor->getCropDescription().getAffineTransform();
                canvas = m_processor->getCropDescription().rect.size();
            }
            const int orientation = m_processor ? m_processor->orientation() : 1;
            // Orientations 5 to 8 turn the texture by a quarter.
            const bool turned = applyOriginalOrientation && orientation > 4;
            // A 6000 × 4000 texture under orientation 6 is measured as 4000 × 6000, the way it
            // will lie on the canvas. An empty source gets scale 1, which avoids a division by
            // zero.
            const double ew = turned ? source.height : source.width;
            const double eh = turned ? source.width : source.height;
            double sx = ew > 0 ? canvas.width / ew : 1.0;
            double sy = eh > 0 ? canvas.height / eh : 1.0;
            // For a 6000 × 4000 texture on a 3000 × 3000 canvas stretch gives 0.5 and 0.75, fill
            // 0.75 for both and fit 0.5 for both. A mode that is neither fill nor fit keeps the
            // two separate factors.
            if (mode == QXTextureScaleModeFill)
                sx = sy = std::max(sx, sy);
            else if (mode == QXTextureScaleModeFit)
                sx = sy = std::min(sx, sy);

            // Scaled first, then centred in the canvas.
            ravx::AffineTransform placement { float(sx), 0, 0, float(sy), 0, 0 };
            // Rounded to whole pixels, so the offsets fall on full or half pixels. In the example
            // above fit gives 3000 × 2000 and an offset of (0, 500); fill gives 4500 × 3000 and
            // (-750, 0), so the overhang is shared by both sides.
            const long scaledWidth = std::lround(ew * sx);
            const long scaledHeight = std::lround(eh * sy);
            placement.append({ 1, 0, 0, 1, float((canvas.width - scaledWidth) * 0.5),
                               float((canvas.height - scaledHeight) * 0.5) });
            settings.orientation = orientation;
            if (applyOriginalOrientation) {
                // The canvas shows the held picture turned by the orientation; the texture goes
                // in turned back, so that it shows upright (orientations 6 and 8 are not their
                // own inverse).
                ravx::AffineTransform oriented
                    = ravx::orientationTransform(ravx::orientedSize(source, orientation), orientation).inverted();
                oriented.append(placement);
                placement = oriented;
            }
            // The placement so far is relative to the cropped picture. The inverse of the crop's
            // transform takes it back to the canvas and therefore has to come last.
            placement.append(crop.inverted());
            settings.transformMode = 1;
            settings.transform = placement;
            engine->setTransformSettings(settings);
        },
        true);
}

void QXIPLayer::setTextureScaleMode(quint64 mode, bool adjustTransform, bool applyOriginalOrientation)
{
    // The same mode again does nothing, even with adjustTransform set. To place a texture anew
    // under the same mode the mode must have been changed in between.
    if (mode == m_textureScaleMode)
        return;
    registerHistory(kQXTextureScaleModeChangedActionFormat.arg(m_name));
    setState(nullptr);
    ++m_placementGeneration;
    m_textureScaleMode = mode;
    // Records the mode alone and leaves the placement as it lies. setCropDescription and
    // setImageOrientation rely on this to detach the texture from its mode without moving it.
    if (!adjustTransform) {
        post(kQXLayerDidChangeScaleTextureNotification, this);
        return;
    }
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    // Run after the engine has the new placement, to store the transform and tell the observers.
    // The cached state is dropped again at the end, since one made while the queue was busy would
    // hold the old transform.
    const auto finish = [weak](const QTransform& transform) {
        const auto self = weak.lock();
        if (!self)
            return;
        self->m_affineTransform = transform;
        self->post(kQXLayerDidChangeScaleTextureNotification, self.get());
        self->post(kQXLayerDidChangeTransformNotification, self.get());
        self->climb({ { kQXChangeTypeStateInfoKey, kQXLayerDidChangeTransformNotification } });
        self->setState(nullptr);
    };
    QXOperationQueue* queue = parentProcessingQueue();
    // Without a queue, or already on it, the work is done directly and finish is called here, so
    // the new transform is in place on return.
    if (!queue || queue->isCurrent()) {
        adjustTransformForScaleMode(mode, applyOriginalOrientation);
        finish(getAffineTransformFromCppLayer());
        return;
    }
    performOnParentProcessingQueueBlock(
        whileAlive(weak,
            [mode, applyOriginalOrientation, finish](const auto& self) {
                self->adjustTransformForScaleMode(mode, applyOriginalOrientation);
                const QTransform transform = self->getAffineTransformFromCppLayer();
                // The transform is read on the queue and passed on by value; the field is written
                // on the main thread. finish checks again whether the layer lives, as it may go
                // away in between.
                qxdispatch::asyncMain([finish, transform] { finish(transform); });
            }),
        false);
}

void QXIPLayer::setCropDescription(const std::optional<QXTCropDescription>& description)
{
    if (description == m_cropDescription)
        return;
    m_cropDescription = description;
    // Sublayers are reached just when the value changes here, so a sublayer added later does not
    // get it from a repeated call with the same description.
    for (const auto& layer : m_subLayers)
        layer->setCropDescription(description);
    // The user's placement no longer follows a mode: it stays as it lies.
    setTextureScaleMode(QXTextureScaleModeNone, false);
}

void QXIPLayer::setImageOrientation(quint64 orientation)
{
    if (orientation == m_imageOrientation)
        return;
    m_imageOrientation = orientation;
    for (const auto& layer : m_subLayers)
        layer->setImageOrientation(orientation);
    // The texture stays where it lies and no longer follows a scale mode, as after a change of
    // crop.
    setTextureScaleMode(QXTextureScaleModeNone, false);
}

// ---- sizes

QSizeF QXIPLayer::canvasSize() const
{
    // The host's size is preferred and needs no wait for the queue. A host with an empty canvas is
    // passed over for the size in the engine layer's settings.
    if (const auto host = layerHost()) {
        const QSizeF size = host->canvasSize();
        if (!size.isEmpty())
            return size;
    }
    QSizeF size;
    performOnParentProcessingQueueBlock(
        [&] {
            if (m_cppLayer) {
                const auto canvas = m_cppLayer->transformSettings().canvasSize;
                size = QSizeF(canvas.width, canvas.height);
            }
        },
        true);
    return size;
}

// Gives the size of the source picture, before any transform. Without one the result is a default
// QSizeF, which has negative sides and counts as empty.
QSizeF QXIPLayer::imageSize() const
{
    QSizeF size;
    performOnParentProcessingQueueBlock(
        [&] {
            if (const auto engine = asImageLayer(m_cppLayer)) {
                const auto source = engine->sourceSize();
                size = QSizeF(source.width, source.height);
            }
        },
        true);
    return size;
}

QRectF QXIPLayer::layerRect() const
{
    // Uses the stored width and height, so it does not wait for the queue as imageSize does.
    return isAdjustmentLayer() ? QRectF() : QRectF(0, 0, m_width, m_height);
}

void QXIPLayer::updateEffectParametersContextWithOriginalImage(const std::shared_ptr<ravx::Image>& image)
{
    // Goes through the whole subtree, hidden layers included, and reaches the sublayers before the
    // layer's own effects.
    for (const auto& layer : m_subLayers)
        layer->updateEffectParametersContextWithOriginalImage(image);
    for (const auto& effect : m_effects)
        effect->updateParametersContextWithOriginalImage(image);
}

// ---- preview

std::shared_ptr<QXOperation> QXIPLayer::imageLayerPreviewFitToSize(const QSizeF& fitSize, PreviewCompletion completion)
{
    // Canvas and crop are read from the processor here and copied into the work, so the preview
    // shows them as they were at the call and the raw pointer is not used later.
    QXLayerHostProtocol* processor = currentProcessor();
    ravx::_Size<int> canvas {};
    ravx::CropDescription crop = ravx::CropDescriptionNone;
    if (processor) {
        const QSizeF size = processor->canvasSize();
        canvas = { int(size.width()), int(size.height()) };
        const auto description = processor->cropDescription();
        if (description && !description->isIdentity()) {
            const QRectF r = description->cropRect();
            // An empty canvas would mean a division by zero below, so 1 × 1 stands in. The crop is
            // passed as fractions: x 1000 on a 4000 wide canvas becomes 0.25.
            const QSizeF reference = size.isEmpty() ? QSizeF(1, 1) : size;
            const ravx::_Rect<float> roi = ravx::rectRoiFromCGRect(
                { r.x() / reference.width(), r.y() / reference.height(), r.width() / reference.width(),
                  r.height() / reference.height() },
                canvas);
            crop.rect = { int(roi.x), int(roi.y), int(roi.width), int(roi.height) };
            crop.angle = float(description->rotation());
        }
    }
    const bool readerDevelops = QXImageReader::sharedReader()->isApplyRawDevelop();
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    const auto work = [weak, canvas, crop, fitSize, readerDevelops, completion](QXOperation* operation) {
        std::shared_ptr<QXIPImage> result;
        const auto self = weak.lock();
        const auto engine = self ? asImageLayer(self->m_cppLayer) : nullptr;
        // Covers a layer that is gone, one without a picture or processor, and an operation
        // cancelled before it started. In these cases the result stays null, and completion is
        // still called.
        if (engine && self->m_processor && !(operation && operation->isCancelled())) {
            ravx::ImageTransformSettings settings = engine->transformSettings();
            settings.canvasSize = canvas;
            settings.crop = crop;
            const bool cropped = crop != ravx::CropDescriptionNone;
            const double w = cropped ? crop.rect.width : canvas.width;
            const double h = cropped ? crop.rect.height : canvas.height;
            if (w > 0 && h > 0) {
                // The smaller ratio keeps the whole picture inside the requested size: 3000 × 2000
                // into 300 × 300 gives 0.1 and an output of 300 × 200. A picture smaller than the
                // request is scaled up.
                const double s = std::min(fitSize.width() / w, fitSize.height() / h);
                settings.roi = { 0, 0, float(w), float(h) };
                settings.outputSize = { int(std::lround(w * s)), int(std::lround(h * s)) };
                if (!cropped && settings.transformMode == 0) {
                    settings.transformMode = 1;
                    settings.transform = ravx::AffineTransform::makeIdentity();
                }
                // A copy, so the document's engine state stays as it is.
                const auto copy = std::static_pointer_cast<ravx::ImageLayer>(engine->copy());
                copy->setTransformSettings(settings);
                // When the reader has already applied the RAW development the plain working image
                // is enough; otherwise the engine is asked to develop as well.
                const auto pixels = readerDevelops ? copy->getWorkingImage() : copy->getWorkingImageWithRawDevelop();
                result = QXIPImage::imageWithImageData(pixels, true);
            }
        }
        // The callback goes to the main thread, also when the work was done at once, so it does
        // not run inside the caller's own call.
        if (completion)
            qxdispatch::asyncMain([completion, result] { completion(result); });
    };
    // The caller gets the operation and can cancel it, which takes effect if the work has not yet
    // begun.
    if (QXOperationQueue* queue = parentProcessingQueue())
        return queue->addOperation([work](QXOperation& operation) { work(&operation); });
    // No queue to put it on: done at once, so there is nothing left to cancel.
    work(nullptr);
    return nullptr;
}
