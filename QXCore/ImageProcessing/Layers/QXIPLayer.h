#pragma once

#include "QXCore/ImageProcessing/Layers/QXParentLayerProtocol.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXLayerProtocol.h"
#include "QXCore/ImageProcessing/QXProcessorChildProtocol.h"
#include "QXCore/ImageProcessing/QXSerializationProtocol.h"
#include "ravx/processor/BaseLayer.h"
#include "Frameworks/QXClasses/QXTCropDescription.h"
#include "ravx/processor/ImageProcessor.h"
#include "QXCore/Helpers/QXFollower.h"
#include "Platform/QXNotificationObserver.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QMetaType>
#include <QString>
#include <QTransform>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QXBlendMode;
class QXIPImage;
class QXIPMask;
class QXLayerMask;
class QXLayerMaskParent;
class QXOperation;
struct QXNotification;
class QXIPEffect;
class QXLayerStateModelProtocol;
class QXLayerHostProtocol;
class QXImageReader;
class QXLensCorrectionSettingsProtocol;
namespace ravx {
class Image;
}

// How a texture is fitted to the canvas.
enum QXTextureScaleMode : quint64 {
    QXTextureScaleModeNone = 0,    // the transform set explicitly
    QXTextureScaleModeStretch = 1, // each side scaled to the canvas
    QXTextureScaleModeFill = 2,    // one scale, covering the canvas, centred
    QXTextureScaleModeFit = 3,     // one scale, inside the canvas, centred
};

// A node of a document's layer tree. It mirrors one engine layer (kept for its life) and
// owns its filters (sublayers), its effects and its blend mode; its parent (a layer, or the
// processor for a top-level layer) is held weakly. The engine keeps the tree as one flat
// pre-order list with levels; ravxWaySublayers() is this layer's stretch of it. Every
// engine write goes through performOnParentProcessingQueueBlock(), on the processor's
// serial queue. One thread at a time changes a tree; notifications go to the main thread.
// Layers live in std::shared_ptr (the factory makes them so): the tree hands itself out.
class QXIPLayer : public QXLayerProtocol,
                  public QXParentLayerProtocol,
                  public QXProcessorChildProtocol,
                  public QXSerializationProtocol,
                  public std::enable_shared_from_this<QXIPLayer> {
public:
    // Notification names (object: the layer, unless said otherwise).
    static inline const QString kQXLayerEffectDidChanged = QStringLiteral("kQXLayerEffectDidChanged");
    static inline const QString kQXLayerDidChangeNameNotification = QStringLiteral("kQXLayerDidChangeNameNotification");
    static inline const QString kQXLayerPresetDidSet = QStringLiteral("QXLayerPresetDidSet");
    static inline const QString kQXLayerPresetDidReset = QStringLiteral("QXLayerPresetDidReset");
    static inline const QString kQXEffectListDidChangeSublayersNotification
        = QStringLiteral("QXEffectListDidChangeSublayersNotification");

    // Change-info and user-info keys beyond the shared ones (QXIPChangeInfo.h).
    static inline const QString kQXLensTransformDidChanged = QStringLiteral("kQXLensTransformDidChanged");
    static inline const QString kQXBlendUserInfoKey = QStringLiteral("blend");
    static inline const QString kQXAdjustmentLayerUserInfoKey = QStringLiteral("adjustment layer");

    // History action formats (%1: the layer's name).
    static inline const QString kQXAddedFilterActionFormat = QStringLiteral("%1: Added Filter");
    static inline const QString kQXDeletedActionFormat = QStringLiteral("%1: Deleted");
    static inline const QString kQXPositionChangedActionFormat = QStringLiteral("%1: Position Changed");
    static inline const QString kQXEnabledActionFormat = QStringLiteral("%1: Enabled");
    static inline const QString kQXDisabledActionFormat = QStringLiteral("%1: Disabled");
    static inline const QString kQXOpacityActionFormat = QStringLiteral("%1: Opacity");
    static inline const QString kQXAmountActionFormat = QStringLiteral("%1: Amount");
    static inline const QString kQXFiltersAmountActionFormat = QStringLiteral("%1: Filters Amount");
    static inline const QString kQXBlendActionFormat = QStringLiteral("%1: Blend");
    static inline const QString kQXRenameActionFormat = QStringLiteral("%1: Rename");
    static inline const QString kQXFiltersResetActionFormat = QStringLiteral("%1: Filters Reset");
    static inline const QString kQXResetActionFormat = QStringLiteral("%1: Reset");

    // Catalogue identifiers the layer recognises.
    static inline const QString kQXDevelopLayerIdentifier = QStringLiteral("DevelopAdjustmentLayer");
    static inline const QString kQXDodgeBurnLayerIdentifier = QStringLiteral("DodgeBurnAdjustmentLayer");
    static inline const QString kQXDodgeBurnOverlayLayerIdentifier = QStringLiteral("DodgeBurnOverlayLayer");

    using Layers = QList<std::shared_ptr<QXIPLayer>>;
    using Effects = QList<std::shared_ptr<QXIPEffect>>;

    // A new layer over a new engine adjustment layer: enabled, active, mask enabled, both
    // amounts 1, a fresh UUID; nothing is pushed and nothing posted.
    QXIPLayer();
    // A layer over `cppLayer` with default settings; initWithCPPLayer() then reads the
    // engine's values and wraps its sublayers (the factory does both).
    explicit QXIPLayer(std::shared_ptr<ravx::BaseLayer> cppLayer);
    ~QXIPLayer() override;
    QXIPLayer(const QXIPLayer&) = delete;
    QXIPLayer& operator=(const QXIPLayer&) = delete;

    // Reads switches, amounts and effects from the engine layer and wraps the engine layers
    // that follow it one level deeper as its sublayers. Waits for the processing queue
    // (runs inline when already on it).
    void initWithCPPLayer(const std::shared_ptr<QXParentProtocol>& parent,
                          const std::shared_ptr<ravx::ImageProcessor>& cppProcessor);

    const std::shared_ptr<ravx::BaseLayer>& cppLayer() const { return m_cppLayer; }
    std::shared_ptr<ravx::ImageProcessor> processor() const { return m_processor; }
    void setProcessor(std::shared_ptr<ravx::ImageProcessor> processor) { m_processor = std::move(processor); }

    // Identity.
    QString identifier() const override { return m_identifier; }
    void setIdentifier(const QString& identifier) override { m_identifier = identifier; }
    QString layerUUID() const { return m_layerUUID; }
    void setLayerUUID(const QString& uuid) { m_layerUUID = uuid; }
    QString name() const override { return m_name; }
    // Registers "%1: Rename" (old name, new name as info) unless it is the very same text.
    void setName(const QString& name) override;
    void updateNameWithPrefix(const QString& prefix);
    // 0 here; QXIgnoreDisablingLayer answers 1.
    virtual quint64 layerType() const { return 0; }
    virtual bool isRaw() const { return false; }

    // Tree.
    std::shared_ptr<QXParentProtocol> parent() const { return m_parent.lock(); }
    void setParent(const std::shared_ptr<QXParentProtocol>& parent);
    quint64 level() const { return m_level; }
    // Stores the level and sets the engine layer's level on the processing queue.
    void setLevel(quint64 level);
    // A snapshot of the sublayers, as the protocol hands them out.
    QList<std::shared_ptr<QXLayerProtocol>> subLayers() const override;
    // The live list (the layer's own operations keep levels, parents and the engine right;
    // changing this list directly does not).
    Layers& mutableSubLayers() { return m_subLayers; }
    const Layers& layers() const { return m_subLayers; }
    // The layer and its descendants in pre-order: exactly the engine's order.
    Layers ravxWaySublayers();
    quint64 cppSublayersCount() const;

    void addLayer(const std::shared_ptr<QXIPLayer>& layer);
    void addLayer(const std::shared_ptr<QXIPLayer>& layer, const std::shared_ptr<QXIPLayer>& afterLayer);
    void addLayer(const std::shared_ptr<QXIPLayer>& layer, const std::shared_ptr<QXIPLayer>& afterLayer,
                  bool postDidChangeNotification);
    virtual void addLayers(const Layers& layers);
    void insertLayer(const std::shared_ptr<QXIPLayer>& layer, quint64 index, bool postDidChangeNotification = true);
    virtual void setLayers(const Layers& layers);
    virtual void removeLayer(const std::shared_ptr<QXIPLayer>& layer);
    void removeLastLayer();
    void removeAllLayers() { removeAllLayersExceptDevelop(false); }
    void removeAllLayersExceptDevelop(bool exceptDevelop);
    // Takes out the sublayers at these ascending indexes as one change, as the clearing forms
    // do: no history step, and one announcement naming them all.
    void removeSublayersAt(const QList<qint64>& indexes);
    // Moves a sublayer to `index` (a position of the list); false when refused.
    bool moveLayer(const std::shared_ptr<QXIPLayer>& layer, qint64 index);
    void validateSublayersForLayer(const std::shared_ptr<QXIPLayer>& layer);

    // Parent services, found by climbing.
    QXOperationQueue* parentProcessingQueue() const override;
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() const override;
    // The processor at the root of the tree, or nullptr.
    std::shared_ptr<QXParentProtocol> parentProcessor() const;
    std::shared_ptr<QXLayerHostProtocol> layerHost() const override;
    QXLayerHostProtocol* currentProcessor() const { return layerHost().get(); }
    // Inline when there is no queue or the caller already runs on it; otherwise queued, and
    // waited for when `sync`.
    void performOnParentProcessingQueueBlock(const std::function<void()>& block, bool sync) const;

    // The change climb.
    void childWillChangeState(const void* child, const QVariantMap& info) override;
    void childDidChangeState(const void* child, const QVariantMap& info) override;
    void childInvalidated(const void* child) override;

    // Switches.
    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isActive() const { return m_active; }
    void setActive(bool active) { setActive(active, false); }
    void setActive(bool active, bool skipStateDidChangeNotification);
    virtual bool shouldUpdateCppLayerEnabledState() const { return true; }
    void updateCppLayerEnabledState();
    bool hidden() const override { return m_hidden; }
    void setHidden(bool hidden);
    virtual bool isAdjustmentLayer() const { return m_isAdjustmentLayer; }
    void setIsAdjustmentLayer(bool adjustment) { m_isAdjustmentLayer = adjustment; }
    bool maskEnabled() const { return m_maskEnabled; }
    bool hasMask() const { return m_hasMask; }
    void setHasMask(bool hasMask) { m_hasMask = hasMask; }
    bool deleteMaskOnReset() const { return m_deleteMaskOnReset; }
    void setDeleteMaskOnReset(bool deleteMask) { m_deleteMaskOnReset = deleteMask; }

    // Mask (QXIPLayerMaskAccess.cpp).
    static inline const QString kQXLayerMaskDidChangeEnabledStateNotification
        = QStringLiteral("QXLayerMaskDidChangeEnabledStateNotification");
    static inline const QString kQXMaskEnabledActionFormat = QStringLiteral("%1: Mask Enabled");
    static inline const QString kQXMaskDisabledActionFormat = QStringLiteral("%1: Mask Disabled");
    // (mask image, fitted preview, roi, size); images are null when the request was dropped.
    using MaskPreviewCompletion
        = std::function<void(std::shared_ptr<QXIPImage>, std::shared_ptr<QXIPImage>, QRectF, QSizeF)>;
    // Made on first read, with this layer as its parent; one object however many threads ask at once.
    std::shared_ptr<QXLayerMask> mask();
    // The mask when one was made, without making it.
    std::shared_ptr<QXLayerMask> existingMask() const;
    // Registers "%1: Mask Enabled" / "%1: Mask Disabled" when the flag changes.
    void setMaskEnabled(bool enabled);
    void createMask() { createMaskAndFillWith(0.0, true); }
    void createMaskAndFillWith(double value, bool sync);
    // Replaces the engine mask by the buffer (resampled to the canvas when of another size),
    // or removes it when there is no buffer. A buffer that does not hold exactly width ×
    // height values is refused (false) and nothing changes; the callback is not called then.
    bool applyMask(const std::shared_ptr<QXIPMask>& mask, const std::function<void()>& callback);
    std::shared_ptr<QXIPMask> getMask();
    bool isMaskEmpty();
    void markMaskDidChange();
    void layerMaskDidChange(const QXNotification& notification);
    void resetHistoryForMask();
    bool migrateBrushStackToMask();
    // Roi in canvas pixels (origin bottom left), size in preview pixels.
    void obtainMaskPreviewAtRoi(const QRectF& roi, const QSizeF& size, MaskPreviewCompletion completion,
                                bool returnFilledIfMaskAbsent = true);
    std::shared_ptr<QXOperation> obtainMaskPreviewOperation() const { return m_obtainMaskPreviewOperation; }
    void setObtainMaskPreviewOperation(std::shared_ptr<QXOperation> operation)
    {
        m_obtainMaskPreviewOperation = std::move(operation);
    }
    ravx::ImageTransformSettings transformSettinsForFitSize(const QSizeF& fitSize,
                                                            const std::shared_ptr<ravx::ImageProcessor>& processor);
    std::shared_ptr<const ravx::MaskImage> maskPreviewFittedToSize(const QSizeF& size,
                                                                   const std::shared_ptr<ravx::ImageProcessor>& processor);
    QSizeF maskFittedSize(const QSizeF& size);
    // The completion runs on the processing queue.
    void getMaskFittedToSize(const QSizeF& size, std::function<void(QSizeF)> completion);
    std::shared_ptr<QXIPImage> getMaskImageWithBackgroundColor(const QColor& background, const QColor& foreground,
                                                               const QSizeF& size);

    // Amounts and blend mode.
    double amount() const override { return m_amount; }
    void setAmount(double amount);
    double effectsAmount() const { return m_effectsAmount; }
    void setEffectsAmount(double amount);
    // A "Normal" mode is made on first read when none was set.
    std::shared_ptr<QXBlendMode> blendMode() override;
    void setBlendMode(const std::shared_ptr<QXBlendMode>& blendMode);
    bool blendModeModified() const { return m_blendModeModified; }
    void setBlendModeModified(bool modified);
    std::shared_ptr<QXBlendMode> defaultBlendMode() const { return m_defaultBlendMode; }
    void setDefaultBlendMode(std::shared_ptr<QXBlendMode> blendMode) { m_defaultBlendMode = std::move(blendMode); }

    // Associations and the cached state.
    QString presetUUID() const { return m_presetUUID; }
    // The preset association; a null text means none.
    void setPresetUUID(const QString& uuid);
    std::shared_ptr<QXWorkspace> workspace() const override { return m_workspace; }
    void setWorkspace(std::shared_ptr<QXWorkspace> workspace) override;
    bool changingWorkspace() const { return m_changingWorkspace; }
    void setChangingWorkspace(bool changing) { m_changingWorkspace = changing; }
    // The layer's snapshot, captured on first request and dropped by every change
    // (QXLayerStateApplying.cpp).
    std::shared_ptr<QXLayerStateModelProtocol> state();
    // The snapshot held now, without capturing one.
    std::shared_ptr<QXLayerStateModelProtocol> cachedState() const { return m_state; }
    virtual void setState(const std::shared_ptr<QXLayerStateModelProtocol>& state);
    void resetState() { resetState(true); }
    void resetState(bool resetPreset);
    void resetStateAscending();

    // Effects: the list exists once an effect was added or wrapped. Only layers over an
    // engine adjustment layer take effects; an index beyond the end appends.
    bool hasEffectsList() const { return m_hasEffectsList; }
    const Effects& effects() const { return m_effects; }
    void addEffect(const std::shared_ptr<QXIPEffect>& effect);
    void addEffect(const std::shared_ptr<QXIPEffect>& effect, quint64 index);
    void addEffects(const Effects& effects);
    void addEffects(const Effects& effects, quint64 fromIndex);
    void removeEffect(const std::shared_ptr<QXIPEffect>& effect);
    void removeAllEffects();

    // Reset (each setter on the way registers its own step when it changes something).
    virtual void resetAdjustmentLayers();
    void resetEffects();
    void resetEffectsAndBlendMode();
    void resetAll();
    // Copies effect values, sublayers' values and the amount from a layer of the same shape.
    void applyParamsFromLayer(const QXIPLayer& layer);


    // Queries.
    // Changes with any value of any effect at any position, in the layer or its filters.
    quint64 effectsHash() const;
    bool hasChanges() const;
    virtual Layers visibleLayers() const;
    // None without an effects list; else the name, followed by the parent's full name.
    std::optional<QString> fullName() const override;
    bool hasSky() const;
    bool containsDevelop() const;
    virtual std::shared_ptr<QXIPLayer> developLayer() const;
    bool belongsTo(const std::shared_ptr<QXIPLayer>& layer) const;
    bool isEqualToLayerOrItsAncestors(const std::shared_ptr<QXIPLayer>& layer) const;
    bool isDevelopLayer() const { return m_identifier == kQXDevelopLayerIdentifier; }
    bool isDevelopLayerOrDescendant() const;
    bool isDodgeBurnLayer() const { return m_identifier == kQXDodgeBurnLayerIdentifier; }
    bool isDodgeBurnOverlayLayer() const { return m_identifier == kQXDodgeBurnOverlayLayerIdentifier; }

    // Pixel content (image and texture layers; QXIPLayerTexture.cpp).
    static inline const QString kQXLayerDidConfigureWithImageNotification
        = QStringLiteral("kQXLayerDidConfigureWithImageNotification");
    static inline const QString kQXLayerDidAddTextureNotification = QStringLiteral("QXLayerDidAddTextureNotification");
    static inline const QString kQXLayerDidDeleteTextureNotification
        = QStringLiteral("QXLayerDidDeleteTextureNotification");
    static inline const QString kQXLayerDidChangeScaleTextureNotification
        = QStringLiteral("kQXLayerDidChangeScaleTextureNotification");
    static inline const QString kQXLayerDidChangeStateNotification = QStringLiteral("QXLayerDidChangeStateNotification");
    static inline const QString kQXLayerDidChangeStateNeedProgress = QStringLiteral("QXLayerDidChangeStateNeedProgress");
    static inline const QString kQXAddTextureActionFormat = QStringLiteral("Add texture %1");
    static inline const QString kQXDeleteTextureActionFormat = QStringLiteral("%1: Delete texture");
    static inline const QString kQXTextureScaleModeChangedActionFormat = QStringLiteral("%1: Texture Scale Mode Changed");
    static inline const QString kQXFreeTransformApplyActionName = QStringLiteral("Free Transform Tool: Apply");
    static inline const QString kQXCouldNotReadImageMessage = QStringLiteral("Couldn't read image at path: %1");
    static inline const QString kQXCouldNotCreateImageLayerMessage
        = QStringLiteral("Couldn't create ravx::ImageLayer from image at path: %1");
    static inline const QString kQXCompressedImageDataExtension = QStringLiteral("ravxcompressedimagedata");
    // Texture refusals handed to the completion of a load from a file.
    enum TextureError : int {
        kQXTextureErrorNone = 0,       // also: no file at the path
        kQXTextureErrorUnreadable = 1, // the file holds no image the reader understands
        kQXTextureErrorTooSmall = 2,   // narrower or lower than kQXTextureMinSide
    };
    static constexpr int kQXTextureMinSide = 50;
    using TextureCompletion = std::function<void(bool success, int errorCode)>;
    using PreviewCompletion = std::function<void(std::shared_ptr<QXIPImage>)>;

    // A bare layer configured from the file / engine pixels / engine image; nullptr when that fails.
    template <typename T = QXIPLayer> static std::shared_ptr<T> initWithURL(const QString& path)
    {
        auto layer = std::make_shared<T>();
        return layer->configureWithImageAtURL(path) ? layer : nullptr;
    }
    template <typename T = QXIPLayer> static std::shared_ptr<T> initWithImage(const std::shared_ptr<ravx::Image>& image)
    {
        if (!image)
            return nullptr;
        auto layer = std::make_shared<T>();
        return layer->configureWithImage(image) ? layer : nullptr;
    }
    template <typename T = QXIPLayer>
    static std::shared_ptr<T> initWithImageData(const std::shared_ptr<const ravx::RGBImageData>& data)
    {
        return initWithImage<T>(imageWithData(data));
    }
    static std::shared_ptr<ravx::Image> imageWithData(const std::shared_ptr<const ravx::RGBImageData>& data);
    bool configureWithImageAtURL(const QString& path);
    bool configureWithImageAtURL(const QString& path, bool fastRawPreview);
    bool configureWithImage(const std::shared_ptr<ravx::Image>& image);

    qint32 width() const { return m_width; }
    qint32 height() const { return m_height; }
    QString textureURL() const { return m_textureURL; }
    // Reloads the texture when the path differs from the current one.
    void setTextureURL(const QString& path);
    QString sourceTextureURL() const { return m_sourceTextureURL; }
    void setSourceTextureURL(const QString& path) { m_sourceTextureURL = path; }
    // Stores the path without reading it (the pixels come another way, as for a cached merge).
    void storeTextureURL(const QString& path) { m_textureURL = path; }
    void setTextureFromURL(const QString& path, bool adjustTransform, bool applyOriginalOrientation,
                           TextureCompletion completion);
    void setTextureFromURL(const QString& path, TextureCompletion completion)
    {
        setTextureFromURL(path, true, true, std::move(completion));
    }
    void setTextureFromURLAdjustTransform(const QString& path, bool adjustTransform, TextureCompletion completion = {})
    {
        setTextureFromURL(path, adjustTransform, true, std::move(completion));
    }
    void setTextureFromURLApplyOriginalOrientation(const QString& path, bool applyOriginalOrientation,
                                                   TextureCompletion completion = {})
    {
        setTextureFromURL(path, true, applyOriginalOrientation, std::move(completion));
    }
    // As setTextureFromURL, with the pixels already decoded and their file, for this layer alone,
    // still to be made by `writeFile` (given the path to write, it answers whether the file is
    // whole): the history has it made straight into its cache, off the user's wait where it
    // writes in the background, and `path` is kept as for a load, never read (without a history
    // the file is made at `path`). A null image: the file at `path` is read and copied, as
    // setTextureFromURL does.
    using TextureFileWrite = std::function<bool(const QString& path)>;
    void setTextureFromImage(const QString& path, const std::shared_ptr<ravx::Image>& image, TextureFileWrite writeFile,
                             bool adjustTransform, bool applyOriginalOrientation, TextureCompletion completion);
    // A texture path from a dictionary made outside this document: read only from inside
    // `resourcesFolder` (QXOutsideTexturePath); any other path is missing, (false, 0).
    // Lets a layer state restore only the texture fields, unless it is the layer's current state.
    void setTextureState(const std::shared_ptr<QXLayerStateModelProtocol>& state);
    void setTextureFromOutsidePath(const QString& path, const QString& resourcesFolder, bool adjustTransform,
                                   TextureCompletion completion);
    QString historyTextureName() const { return m_historyTextureName; }
    // Restores the texture stored under `name` in the history resources (a new name only).
    void setHistoryTextureName(const QString& name);
    // Stores the name without touching the pixels (copying settings, moving between histories).
    void storeHistoryTextureName(const QString& name) { m_historyTextureName = name; }
    // Makes sure the texture has a file in the history resources.
    void saveImageOrTexture();
    void loadTexture(const std::shared_ptr<ravx::Image>& image, bool sync);
    // Queue side of loadTexture().
    void loadRavxTexture(const std::shared_ptr<ravx::Image>& image);
    // Takes the engine image of another layer with the same history texture name.
    bool loadCppImageFromRavx();
    void deleteTexture() { deleteTextureSync(false); }
    void deleteTextureSync(bool sync);
    std::shared_ptr<QXImageReader> imageReader() const;
    void setImageReader(std::shared_ptr<QXImageReader> reader);
    bool readImageCanceled() const { return m_readImageCanceled; }
    // Any change cancels the reads of the reader in use.
    void setReadImageCanceled(bool canceled);

    // Transform and placement. Platform coordinates: origin lower left, y up, pixels.
    // The layer's notifications are posted with the layer (this class's address) as sender.
    const void* notificationSender() const override { return this; }
    std::optional<QTransform> affineTransform() const override { return m_affineTransform; }
    // Registers "Free Transform Tool: Apply", sets scale mode 0 and writes the engine layer.
    void setAffineTransform(const std::optional<QTransform>& transform);
    QTransform getAffineTransformFromCppLayer() const;
    quint64 textureScaleMode() const { return m_textureScaleMode; }
    void setTextureScaleMode(quint64 mode, bool adjustTransform = true, bool applyOriginalOrientation = true);
    // The engine placement for a mode (engine image layers only); on the processing queue.
    void adjustTransformForScaleMode(quint64 mode, bool applyOriginalOrientation = true);
    std::optional<QXTCropDescription> cropDescription() const override { return m_cropDescription; }
    void setCropDescription(const std::optional<QXTCropDescription>& description);
    quint64 imageOrientation() const { return m_imageOrientation; }
    virtual void setImageOrientation(quint64 orientation);

    // Sizes and preview.
    QSizeF canvasSize() const override;
    QSizeF imageSize() const override;
    QRectF layerRect() const;
    // Renders the layer's own pixels fitted into `size`; the completion gets the image (or
    // nullptr) on the main thread. Without a processing queue it runs at once (nullptr returned).
    std::shared_ptr<QXOperation> imageLayerPreviewFitToSize(const QSizeF& size, PreviewCompletion completion);
    void updateEffectParametersContextWithOriginalImage(const std::shared_ptr<ravx::Image>& image);

    // Copying settings (QXIPLayerCopy.cpp): the full form and its shorter forms. The copy
    // goes through the setters, so it registers the steps the single changes would.
    using LayerPtr = std::shared_ptr<QXIPLayer>;
    void copyParamsFromLayer(const LayerPtr& source, const LayerPtr& duplicateFromLayer, bool adjustTransform,
                             bool overrideNonDefault);
    void copyParamsFromLayer(const LayerPtr& source) { copyParamsFromLayer(source, nullptr, true, true); }
    void copyParamsFromLayer(const LayerPtr& source, const LayerPtr& duplicateFromLayer)
    {
        copyParamsFromLayer(source, duplicateFromLayer, true, true);
    }
    void copyParamsFromLayerAdjustTransform(const LayerPtr& source, bool adjustTransform)
    {
        copyParamsFromLayer(source, nullptr, adjustTransform, true);
    }
    void copyParamsFromLayer(const LayerPtr& source, const LayerPtr& duplicateFromLayer, bool adjustTransform)
    {
        copyParamsFromLayer(source, duplicateFromLayer, adjustTransform, true);
    }
    void copyParamsFromLayerOverrideNonDefault(const LayerPtr& source, bool overrideNonDefault)
    {
        copyParamsFromLayer(source, nullptr, true, overrideNonDefault);
    }

    // ---- Preset-layer dictionary (QXIPLayerSerialization.cpp) ----
    // Option keys (the options dictionary's own "AdjustmentLayers" is kQXPresetAdjustmentLayersKey).
    static inline const QString kQXSerializationOptionsSerializeKey = QStringLiteral("Serialize");
    static inline const QString kQXSerializationOptionsNameKey = QStringLiteral("Name");
    static inline const QString kQXSerializationOptionsIdentifierKey = QStringLiteral("Identifier");
    static inline const QString kQXSerializationOptionsSublayersKey = QStringLiteral("Sublayers");
    static inline const QString kQXSerializationOptionsSaveDCPKey
        = QStringLiteral("kQXSerializationOptionsSaveDCPKey");
    // Keys of the preset-layer dictionary and of its filter, effect and parameter entries.
    static inline const QString kQXPresetAdjustmentLayersKey = QStringLiteral("AdjustmentLayers");
    static inline const QString kQXPresetCachedResourcesKey = QStringLiteral("CachedResources");
    static inline const QString kQXPresetIdentifierKey = QStringLiteral("Identifier");
    static inline const QString kQXPresetLayerUUIDKey = QStringLiteral("LayerUUID");
    static inline const QString kQXPresetSublayersKey = QStringLiteral("Sublayers");
    static inline const QString kQXPresetEffectsKey = QStringLiteral("Effects");
    static inline const QString kQXPresetEnabledKey = QStringLiteral("Enabled");
    static inline const QString kQXPresetBlendModeIdentifierKey = QStringLiteral("BlendModeIdentifier");
    static inline const QString kQXPresetAmountKey = QStringLiteral("Amount");
    static inline const QString kQXPresetLayerTypeKey = QStringLiteral("LayerType");
    static inline const QString kQXPresetSelectedPresetIdKey = QStringLiteral("SelectedPresetId");
    static inline const QString kQXPresetParametersKey = QStringLiteral("Parameters");
    static inline const QString kQXPresetOptionalDataKey = QStringLiteral("OptionalData");
    static inline const QString kQXPresetOptionalDataTypeKey = QStringLiteral("OptionalDataType");
    static inline const QString kQXPresetValueKey = QStringLiteral("Value");
    // A parameter this close to its default is not written.
    static constexpr double kQXPresetValueTolerance = 0.0001;

    // The filters of this layer as a preset carries them (its visible sublayers; the layer's
    // own settings are not part of it), with "CachedResources" (stored path → the history's
    // copy) when a parameter points to a file the history holds. Reads the tree only.
    QVariantMap serialize() const override { return serializeWithOptions(std::nullopt); }
    QVariantMap serializeWithOptions(const std::optional<QVariantMap>& options) const;
    // The same without "CachedResources": the files go into `cacheResources`.
    QVariantMap serializeWithOptions(const std::optional<QVariantMap>& options,
                                     QVariantMap& cacheResources) const;
    // {"AdjustmentLayers": one entry per visible sublayer, every one to be written}.
    QVariantMap defaultSerializationOptions() const;
    // ---- end of the preset-layer dictionary ----

    // The engine's load state of the layer's pixels (0 for a layer without pixels of its own).
    virtual quint32 loadState() const { return 0; }

    // Detaches the tree from its engine processor (before the processor goes away).
    void reset();

    // ---- twin synchronisation (QXIPLayerSync.cpp)
    // A layer of a second processor can follow a layer of this shape: the receiver of
    // syncWithLayer() is the follower, its syncLayer() the leader, held weakly. The follower
    // observes the leader's notifications and applies each change through its own setters.
    static inline const QString kQXLayerDidChangeLensCorrectionSettingsNotification
        = QStringLiteral("kQXLayerDidChangeLensCorrectionSettingsNotification");
    // Pairs this layer, its filters and its effects with `leader`'s, position by position,
    // and copies the leader's settings. False when the shapes differ (pairs made before the
    // difference stay made). Main thread.
    bool syncWithLayer(const std::shared_ptr<QXIPLayer>& leader);
    std::shared_ptr<QXIPLayer> syncLayer() const { return m_syncLayer.leader(); }
    // A follower observes one layer at a time: observing replaces what was observed.
    void observeNotificationsFromLayer(const std::shared_ptr<QXIPLayer>& layer);
    void stopObservingNotificationsFromLayer(const QXIPLayer* layer);
    // This layer, its effects and its filters observe their leaders no more.
    void stopFollowing();
    // Handlers of the leader's notifications; they read the leader, not the user info
    // (except the sublayer handler, which needs the indexes).
    void layerDidChangeBlendMode(const QXNotification& notification);
    void layerDidChangeAmount(const QXNotification& notification);
    void layerDidChangeEffectsAmount(const QXNotification& notification);
    void layerLensCorrectionSettingsDidChange(const QXNotification& notification);
    void layerEnableStateDidChange(const QXNotification& notification);
    void layerDidChangeSublayers(const QXNotification& notification);
    void layerTransformDidChange(const QXNotification& notification);
    // Stored only (no step, no notification).
    std::shared_ptr<QXLensCorrectionSettingsProtocol> lensCorrectionSettings() const { return m_lensCorrectionSettings; }
    void setLensCorrectionSettings(std::shared_ptr<QXLensCorrectionSettingsProtocol> settings)
    {
        m_lensCorrectionSettings = std::move(settings);
    }
    // ---- end of twin synchronisation

protected:
    // Posts on the main thread through the default centre.
    void post(const QString& name, const void* sender, const QVariantMap& userInfo = {}) const;
    void registerHistory(const QString& actionName, const std::optional<QString>& additionalInfo = std::nullopt) const;
    // Tells the parent, with this layer as the child.
    void climb(const QVariantMap& info);

    // True when `child` is this layer's own mask (the mask access answers it).
    virtual bool isMaskChild(const void* child) const;
    // Removes the mask when a reset asks for it (the mask access does the work).
    virtual void deleteMaskForReset();
    // Called when the engine state of the switches may have to follow (enabled, hidden).
    virtual void enabledStateDidChange() { updateCppLayerEnabledState(); }

private:
    // What a layer configured with a picture starts as, in the model and in `engine`: the
    // picture's size, shown whole, enabled, its mask in use.
    void applyImageDefaults(ravx::BaseLayer& engine, const ravx::Image& image);
    // Wraps the engine adjustment layer's effects (when it has any) into the effects list.
    void wrapEffectsFromEngine();
    void addLayerQuietly(const std::shared_ptr<QXIPLayer>& layer, const std::shared_ptr<QXIPLayer>& afterLayer,
                         bool postDidChangeNotification);
    void adopt(const std::shared_ptr<QXIPLayer>& layer);
    void postSublayersAdded(const QList<qint64>& indexes, bool withIndexesInClimb);
    void pushBlendModeToEngine();

    std::shared_ptr<ravx::BaseLayer> m_cppLayer;
    Layers m_subLayers;
    Effects m_effects;
    bool m_hasEffectsList = false;
    qint32 m_width = 0, m_height = 0;
    bool m_hasMask = false;
    bool m_enabled = true;
    bool m_active = true;
    bool m_blendModeModified = false;
    bool m_deleteMaskOnReset = false;
    bool m_maskEnabled = true;
    bool m_isAdjustmentLayer = true;
    bool m_hidden = false;
    bool m_readImageCanceled = false;
    bool m_changingWorkspace = false;
    QString m_identifier;
    QString m_layerUUID;
    QString m_name;
    std::weak_ptr<QXParentProtocol> m_parent;
    std::shared_ptr<QXLayerMask> m_mask; // made once, under m_maskMutex
    std::shared_ptr<QXLayerMaskParent> m_maskParent; // the mask's view of this layer
    mutable std::mutex m_maskMutex;
    std::shared_ptr<QXOperation> m_obtainMaskPreviewOperation;
    std::shared_ptr<QXLayerStateModelProtocol> m_state;
    std::shared_ptr<QXWorkspace> m_workspace;
    double m_amount = 1.0;
    double m_effectsAmount = 1.0;
    std::shared_ptr<QXBlendMode> m_blendMode;
    std::shared_ptr<QXBlendMode> m_defaultBlendMode;
    quint64 m_textureScaleMode = 0;
    std::optional<QTransform> m_affineTransform;
    quint64 m_placementGeneration = 0; // counts explicit transform and scale-mode changes
    QString m_textureURL;
    QString m_sourceTextureURL;
    std::optional<QXTCropDescription> m_cropDescription;
    std::shared_ptr<QXImageReader> m_imageReader; // set on the processing queue, cancelled from anywhere
    mutable std::mutex m_imageReaderMutex;
    QString m_historyTextureName;
    quint64 m_imageOrientation = 1;
    QString m_presetUUID;
    quint64 m_level = 0;
    std::shared_ptr<ravx::ImageProcessor> m_processor;

    // ---- twin synchronisation (QXIPLayerSync.cpp)
    bool followSublayerRemoval(const QVariantMap& userInfo);
    bool followSublayerAddition(const QVariantMap& userInfo);
    QXFollower<QXIPLayer> m_syncLayer;
    std::shared_ptr<QXLensCorrectionSettingsProtocol> m_lensCorrectionSettings;
};

