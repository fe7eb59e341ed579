#pragma once

#include "QXCore/ImageProcessing/HDR/QXHDRImageProcessorProtocol.h"
#include "QXCore/ImageProcessing/QXZivezor18Processor.h"
#include "ravx/core/Image.h"
#include "ravx/core/ImageData.h"

#include <QStringList>

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QXWorkspace;

// The processor of a document made from bracketed exposures of one scene: the brackets are
// merged by the engine into the initial layer's image, and the middle bracket is kept as the
// unedited image the view compares with (cached in the history resources, so a reopened
// document has it without reading the bracket again). Presets change parameters only, new
// layers take the "default" workspace, and the initial layer stays out of the layer list.
class QXHDRProcessor : public QXZivezor18Processor, public QXHDRImageProcessorProtocol {
public:
    static inline const QString kQXImageProcessorMiddleBracketDataUpdated
        = QStringLiteral("kQXImageProcessorMiddleBracketDataUpdated");
    static inline const QString kCachedMiddleBracketFileName = QStringLiteral("cachedMiddleBracketData");
    static inline const QString kNewHDRBracketLayerActionFormat = QStringLiteral("New HDR Bracket Layer: %1");
    static inline const QString kDefaultWorkspaceIdentifier = QStringLiteral("default");

    using QXZivezor18Processor::createLayerAtIndex;
    using QXZivezor18Processor::obtainCopyAndDisableShowMask;

    bool useInitialLayerAsFirst() const override { return false; }
    bool isHDRDocument() const override { return true; }

    // The cached merge of a reopened document when the history has one, else a new merge.
    bool configureInitialLayer(const std::shared_ptr<QXIPImageLayer>& layer, const QStringList& paths,
                               bool fastRawPreview = true) override;
    // The initial layer from a merge stored earlier (a compressed texture file); false when
    // there is no path or the file does not decode.
    bool configureInitialLayerWithCashedTexturePath(const std::shared_ptr<QXIPImageLayer>& layer,
                                                    const QStringList& paths, const QString& cashedTexturePath);
    // Merges the files (full size) on the calling thread: the merged image and the middle
    // bracket's pixels, both empty when a bracket cannot be read or the sizes differ.
    std::pair<ravx::ImagePtr, std::shared_ptr<ravx::RGBImageData>> makeHDRImageWithURLs(const QStringList& paths);
    std::vector<std::string> cPaths() const { return cPathsFromPaths(paths()); }
    static std::vector<std::string> cPathsFromPaths(const QStringList& paths);

    // The unedited image: kept when it changes, announced, redisplayed and written to its cache.
    std::shared_ptr<ravx::RGBImageData> middleBracketDataPtr() const;
    void setMiddleBracketDataPtr(std::shared_ptr<ravx::RGBImageData> data);
    void cacheMiddleBracket();
    // In the history resources; empty without a history.
    QString cachedMiddleBracketPath() const;

    // Fills in an unedited image from the engine when there is none yet: once the middle
    // bracket is there it stays the comparison image.
    void update() override;
    std::shared_ptr<QXIPImage> originalCroppedImageForCompare() override;
    // The middle bracket under the layer's geometry when there is one.
    std::shared_ptr<QXIPImage> obtainOriginalRoiFromLayer(const std::shared_ptr<ravx::BaseLayer>& layer,
                                                          bool quickPreviewMode, bool compare) override;

    // The copy also knows the brackets, their exposure values and the same comparison image
    // (not the merge options).
    void obtainCopyAndDisableShowMask(bool disableShowMask, bool useCache, bool workInBackground,
                                      ProcessorCompletion completion, bool sync) override;
    // Besides the state's own files, the bracket files and the middle bracket's cache: every
    // state uses them, so the cache goes only with the last state.
    std::optional<QStringList> allTexturesFromStateUUID(const QString& uuid) override;

    // New layers take the workspace of their position.
    std::shared_ptr<QXIPLayer> createLayerAtIndex(quint64 index, quint64 layerType) override;
    std::shared_ptr<QXIPLayer> createOriginalImageLayerAtIndex(quint64 index, const QString& imageName) override;
    void createBracketImageLayerAtIndex(quint64 index, const QString& layerName, const QString& imagePath,
                                        BracketLayerCompletion completion) override;

    // Copies the preset's parameters onto the filters `layer` has (which must be given);
    // its filters are never replaced.
    void applyPresetWithLayers(const QList<std::shared_ptr<QXIPLayer>>& layers, const QString& presetUUID,
                               const std::shared_ptr<QXIPLayer>& layer) override;
    // Not the filters of the active layer either.
    bool canEditLayer(const std::shared_ptr<QXIPLayer>& layer) const override;
    // Not the bottom layer of the list.
    bool canDuplicateLayer(const std::shared_ptr<QXIPLayer>& layer) const override;

    QString workspaceIdentifierForLayerIdx(quint64 index) const;
    std::shared_ptr<QXWorkspace> workspaceForLayerIdx(quint64 index);
    std::shared_ptr<QXWorkspace> workspaceForIdentifier(const QString& identifier);

    // QXHDRImageProcessorProtocol
    std::shared_ptr<QXHDRSettingsProtocol> hdrSettings() const override;
    void setHdrSettings(std::shared_ptr<QXHDRSettingsProtocol> settings) override;
    QStringList paths() const override;
    void setPaths(const QStringList& paths) override;
    std::optional<QList<double>> hdrEVValues() override;
    void setHdrEVValues(const std::optional<QList<double>>& values) override;

protected:
    friend class QXRavxProcessor;
    QXHDRProcessor() { initializeClass(); }

private:
    // Once per process, when the class is first used: brackets keep the engine's own filter
    // identifiers, and the reader develops RAW brackets itself.
    static void initializeClass();
    // The options, the defaults put in when none were set.
    std::shared_ptr<QXHDRSettingsProtocol> hdrSettingsOrDefaults();
    void readMiddleBracketInBackground(const QString& path);

    mutable std::mutex m_hdrMutex; // set from the processing queue and the main thread
    std::shared_ptr<QXHDRSettingsProtocol> m_hdrSettings;
    QStringList m_paths;
    std::optional<QList<double>> m_hdrEVValues;
    std::shared_ptr<ravx::RGBImageData> m_middleBracketData;
};
