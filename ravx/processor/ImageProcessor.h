#pragma once

#include "ravx/core/ImageData.h"
#include "ravx/core/Settings.h"
#include "ravx/processor/AdjustmentLayer.h"
#include "ravx/processor/ImageLayer.h"
#include "ravx/processor/LayerRenderer.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace cv {
class Mat;
}

namespace ravx {

// The engine side of one document: the flat pre-order layer list (levels give the
// tree), the canvas with its orientation and crop, and the renders of regions of it.
// Used on one serial queue; renders spread over the engine's threads inside the call.
class ImageProcessor {
public:
    static constexpr size_t npos = size_t(-1);
    // Below this many output pixels a quick preview renders at full size: the proxy would save little.
    static constexpr int quickPreviewMinPixels = 512 * 512;

    ImageProcessor();
    // A deep copy: layers, effects and masks are copied (immutable pixels shared), so
    // changing either processor leaves the other as it was. Caches start empty.
    ImageProcessor(const ImageProcessor& other);
    ImageProcessor& operator=(const ImageProcessor&) = delete;

    // Told from the engine's own threads when the content changed by itself (a source
    // of one of the image layers advanced its load), never from inside a caller's call.
    void setUpdateCallback(ListenerPtr listener);
    void notifyUpdate(const _Rect<int>& rect = RectZero) const;

    // Layer list.
    size_t getLayersCount() const { return m_layers.size(); }
    std::shared_ptr<BaseLayer> layerAtIndex(size_t index) const;
    // Index of `layer`, or -1.
    long layerIndex(const std::shared_ptr<BaseLayer>& layer) const;
    // Inserts at `index`; an index at or beyond the count appends.
    void addLayer(std::shared_ptr<BaseLayer> layer, size_t index = npos);
    void removeLayer(size_t index);
    void removeLayer(const std::shared_ptr<BaseLayer>& layer);
    // Moves only `layer`'s own entry to `index`.
    void moveLayer(const std::shared_ptr<BaseLayer>& layer, size_t index);
    // Replaces the entry at `index` by an adjustment layer (or an image layer of
    // `pixels`) that keeps its level, switches, amounts, blend mode, tags and mask.
    std::shared_ptr<BaseLayer> convertLayerAtIndexToAdjustmentLayer(size_t index);
    std::shared_ptr<BaseLayer> convertLayerAtIndexToImageLayer(size_t index, std::shared_ptr<Image> image);
    const std::vector<std::shared_ptr<BaseLayer>>& layers() const { return m_layers; }

    // Canvas: the size set, else the oriented size of the first image layer's source.
    _Size<int> canvasSize() const;
    _Size<int> getCanvasSize() const { return canvasSize(); }
    void setCanvasSize(const _Size<int>& size) { m_canvasSize = size; }
    int orientation() const { return m_orientation; }
    void setOrientation(int orientation);
    const CropDescription& getCropDescription() const { return m_crop; }
    void setCropDescription(const CropDescription& crop) { m_crop = crop; }
    void setCropRect(const _Rect<int>& rect) { m_crop.rect = rect; }

    // Renders settings.roi (crop space when applyCrop, zero = all) fitted into
    // settings.fitSize; with an updateRect only that part of the last result is
    // re-rendered. Answers false when the interruption flag stopped it (the last result
    // then stays as it was before the call). When only masks changed since the last result of
    // the same region and size, only what their changes reach is rendered again.
    bool startProcessing(const ImageProcessorSettings& settings);
    // The output pixels `rects` (each inside the output) of the render startProcessing would
    // make of `settings`, each on its own as an update rectangle renders it, the neighbourhood
    // filters reading around it: the parts a moved view lacks. Layers follow the region as for
    // startProcessing; the last result stays as it was. Empty when interrupted, for an export,
    // and where a quick preview would render a proxy.
    std::vector<std::shared_ptr<RGBImageData>> renderParts(const ImageProcessorSettings& settings,
                                                           const std::vector<_Rect<int>>& rects);
    std::shared_ptr<const RGBImageData> getLastResult() const { return m_lastResult; }
    // The part of the last result that its render made (the rest was kept from the one before).
    _Rect<int> lastRenderedRect() const { return m_lastRenderedRect; }
    // The export render of settings.roi fitted into settings.fitSize (as startProcessing with
    // isExport), resampled to `size` with Lanczos-3 as RGBImageData::resize does, made band
    // by band: the full-size render never exists whole, so an export to a smaller size holds
    // the source, one band of about `sourceBandRows` rendered rows and the result. Null when
    // interrupted or empty. The last result stays as it was.
    std::shared_ptr<RGBImageData> exportResized(const ImageProcessorSettings& settings, const _Size<int>& size,
                                                int sourceBandRows = 512);
    // The same rows handed to `sink` band by band, top to bottom, as they are made, so not even
    // the result is held whole. Each call runs on a thread of its own while the next band is
    // rendered (a writer encodes and writes one band during the next one's render); calls come
    // one at a time, in order, and at most one band waits beside the one being made. False
    // when interrupted, empty, or when `sink` returns false (no band is handed over after that).
    bool exportResizedBands(const ImageProcessorSettings& settings, const _Size<int>& size,
                            const std::function<bool(const RGBImageData& band)>& sink, int sourceBandRows = 512);
    // The last result with its width reduced to at most 120 pixels (a quarter of it for small results).
    std::shared_ptr<const RGBImageData> getLastResultThumbnail();
    // The part of a result of `roi` at `fit` that a change of `layer` inside `rect`
    // (working-mask pixels) affects, or RectZero.
    _Rect<int> getResultImageUpdateRectForUpdateRectInLayer(const std::shared_ptr<BaseLayer>& layer, const _Rect<int>& rect,
                                                            const _Rect<float>& roi, const _Size<int>& fit);
    void clearCache();
    // The composite below the top-level layer that holds `layer` as renders of `settings` keep
    // it, or null. Handed to a processor whose layers below that one are as this one's (a copy
    // of the same state), it lets that processor's renders of `settings` start from there;
    // false when it does not fit them (another size, or no layer below).
    std::shared_ptr<const render::PlanarImage> keptCompositeBelow(const std::shared_ptr<BaseLayer>& layer,
                                                                  const ImageProcessorSettings& settings);
    bool keepCompositeBelow(const std::shared_ptr<BaseLayer>& layer, const ImageProcessorSettings& settings,
                            std::shared_ptr<const render::PlanarImage> composite);
    // Returns once no image layer's source is still being completed to its full pixels.
    void waitForFullImages() const;
    // Memory the composite cache may hold.
    void setCacheByteLimit(size_t bytes);

    // Overlays drawn over results.
    std::shared_ptr<BaseLayer> getShowMaskLayer() const { return m_overlays.showMaskLayer; }
    void setShowMaskLayer(std::shared_ptr<BaseLayer> layer) { m_overlays.showMaskLayer = std::move(layer); }
    bool showHotPixels() const { return m_overlays.hotPixels; }
    void setShowHotPixels(bool show) { m_overlays.hotPixels = show; }
    bool showColdPixels() const { return m_overlays.coldPixels; }
    void setShowColdPixels(bool show) { m_overlays.coldPixels = show; }
    int overlayPixelsType() const { return m_overlays.pixelsType; }
    void setOverlayPixelsType(int type) { m_overlays.pixelsType = (type == 1 || type == 2) ? type : 0; }

    // The first image layer's pixels: as loaded, or with its develop sublayers applied;
    // `preview` renders at most 1700 pixels on the long side.
    std::shared_ptr<const RGBImageData> getOriginalImageWithRawDevelop(bool applyRawDevelop, bool preview);
    std::shared_ptr<const RGBImageData> getOriginalThumbnail();
    std::shared_ptr<ImageLayer> firstImageLayer() const;
    // The first image layer's source image.
    std::shared_ptr<Image> getOriginalImage() const;

    // `layer` (of this list) alone with its sublayers, at the region and output size of its
    // transform settings; null when the layer is not in the list.
    std::shared_ptr<RGBImageData> renderLayerWithSublayers(const BaseLayer& layer) const;

    // A processor of the layer alone (with its sublayers) and one of everything else.
    std::pair<std::shared_ptr<ImageProcessor>, std::shared_ptr<ImageProcessor>>
    getImageLayerPreviewAndBackgroundProcessors(const std::shared_ptr<BaseLayer>& layer) const;

    // Tile size of renders (tests use small and huge tiles to compare them).
    void setTileSize(int size)
    {
        m_tileSize = size;
        m_adaptiveTiles = false;
    }
    LayerRenderer& renderer() { return m_renderer; }

private:
    // The resized export's band loop: each output band resampled into target(y0, y1), then
    // made(y0, y1) (when given) told it is there.
    bool resizedBands(const ImageProcessorSettings& settings, const _Size<int>& size, int sourceBandRows,
                      const std::function<cv::Mat(int y0, int y1)>& target, const std::function<bool(int y0, int y1)>& made);
    void relink();
    render::DomainMapping mappingFor(const _Rect<float>& roi, const _Size<int>& out, bool applyCrop) const;
    RenderJob jobFor(const ImageProcessorSettings& settings, const _Rect<float>& roi, const _Size<int>& size) const;
    _Rect<float> wholeRoi(bool applyCrop) const;
    // The region a render of `settings` shows: the one asked for, or the whole picture.
    _Rect<float> regionOf(const ImageProcessorSettings& settings) const;
    // Whether a render of `out` pixels for `settings` goes through the quick preview's proxy.
    static bool rendersProxy(const ImageProcessorSettings& settings, const _Size<int>& out);
    // The layers' transform settings set to the region and output size of a render.
    void followRegion(const ImageProcessorSettings& settings, const _Rect<float>& roi, const _Size<int>& out);
    // Under what hash, and over which output pixels, a render of `settings` keeps the composite
    // below the top-level layer that holds `layer`.
    std::optional<std::pair<uint64_t, _Rect<int>>> compositeKeyBelow(const std::shared_ptr<BaseLayer>& layer,
                                                                     const ImageProcessorSettings& settings);

    // What a result was made of: everything but the masks' pixels, and each layer's mask (its
    // id, 0 for none) with its generation, so that a change of masks alone can be told apart.
    struct ResultState {
        uint64_t settings = 0;
        std::vector<std::pair<uint64_t, uint64_t>> masks;
    };
    ResultState resultState(const RenderJob& job, uint64_t mappingKey) const;
    // The output pixels that the changes of masks since the last result reach (RectZero when
    // nothing changed); nothing when anything else changed or the reach cannot be told.
    std::optional<_Rect<int>> maskChangeReach(const std::vector<LayerNode>& tree, const RenderJob& job,
                                              const ResultState& now);
    // That change rendered over a copy of the last result: `rect` anew, the rest kept.
    bool renderMaskChange(const std::vector<LayerNode>& tree, const RenderJob& job, const _Rect<int>& rect,
                          const ResultState& state, uint64_t mappingKey);

    std::vector<std::shared_ptr<BaseLayer>> m_layers;
    _Size<int> m_canvasSize {};
    int m_orientation = 1;
    CropDescription m_crop = CropDescriptionNone;
    RenderOverlays m_overlays;
    int m_tileSize = 256;
    bool m_adaptiveTiles = true;

    LayerRenderer m_renderer;
    std::shared_ptr<const RGBImageData> m_lastResult;
    std::shared_ptr<const RGBImageData> m_lastThumbnail;
    _Rect<int> m_thumbnailStale {}; // where the last result differs from the one it was made of
    uint64_t m_lastMappingKey = 0;
    std::optional<ResultState> m_lastState;
    _Rect<int> m_lastRenderedRect {};
    // The result before the last one, written over by the next render that keeps most of the
    // last one (its pages already touched).
    std::shared_ptr<RGBImageData> m_spareResult;
    _Rect<int> m_spareDiffers {}; // where it differs from the last result

    void listenTo(const std::shared_ptr<BaseLayer>& layer);
    // Shared with the listeners installed on image sources, which outlive nothing they need.
    struct CallbackHolder {
        std::mutex mutex;
        ListenerPtr listener;
    };
    std::shared_ptr<CallbackHolder> m_callback = std::make_shared<CallbackHolder>();
    // Image layers reach their processor through this, and find it gone when it is.
    std::shared_ptr<ImageProcessor* const> m_self = std::make_shared<ImageProcessor* const>(this);
};

} // namespace ravx
