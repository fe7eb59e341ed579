#pragma once

#include "ravx/core/ImageData.h"
#include "ravx/core/Settings.h"
#include "ravx/processor/BaseLayer.h"
#include "ravx/render/CompositeCache.h"
#include "ravx/render/DomainMapping.h"

#include "ravx/effects/Effect.h"

#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <vector>

namespace ravx {

class AdjustmentLayer;

// A layer and its sublayers (filters), as the flat list's levels make them.
struct LayerNode {
    std::shared_ptr<BaseLayer> layer;
    std::vector<LayerNode> children;
};

// Builds the tree of the flat pre-order list: a layer's sublayers are the entries that
// follow it with a greater level, up to the next entry whose level is not greater.
std::vector<LayerNode> buildLayerTree(const std::vector<std::shared_ptr<BaseLayer>>& layers);

struct RenderOverlays {
    std::shared_ptr<BaseLayer> showMaskLayer;
    bool hotPixels = false;
    bool coldPixels = false;
    int pixelsType = 0; // render::ClippingOverlay::PointType: 1 black point, 2 white point
};

// One render of a layer stack: the region and scale, the flags, the tile size.
struct RenderJob {
    render::DomainMapping mapping;
    _Size<int> outputSize {};
    _Rect<int> updateRect {}; // output pixels to (re)render; zero = all
    // The target holds only updateRect (its top left at the rectangle's), so that a large
    // output can be rendered band by band without a buffer of its whole size.
    bool targetIsUpdateRect = false;
    int orientation = 1;
    bool quickPreview = false;
    bool lowResolution = false;
    bool isExport = false;
    bool useCache = true;
    InterruptionFlag interruption;
    int tileSize = 256;
    // Grow tiles with the stack's margins (so overlap stays small); off: exactly tileSize.
    bool adaptiveTiles = true;
    RenderOverlays overlays;
};

// Renders layer stacks tile by tile on the engine's threads. Point-wise effect runs are
// fused per row; neighbourhood effects get the margins they declare; composites below
// each top-level layer are cached by hash so that changing an upper layer re-renders
// only from there.
class LayerRenderer {
public:
    LayerRenderer() = default;

    // Renders into `target` (allocated to the output size, or the update rectangle's with
    // targetIsUpdateRect, when it has another size).
    // Answers false when interrupted; `target` may then be partly written.
    bool render(const std::vector<LayerNode>& tree, const RenderJob& job, RGBImageData& target);
    // The same into three planes reshaped (when they are not) to the pixels rendered: the update
    // rectangle, or the whole output; its rect in output pixels. Memory it has is reused.
    bool render(const std::vector<LayerNode>& tree, const RenderJob& job, render::PlanarImage& target);

    // How far changes of `layer` spread in output pixels (the margins of the
    // neighbourhood effects at and above it).
    int marginAbove(const std::vector<LayerNode>& tree, const BaseLayer* layer, const RenderJob& job);
    // The output pixels that a change of output pixels `changed` at `layer` can reach in the
    // result, through the effects at and above it (margins, and warps that move it elsewhere).
    _Rect<int> reachAbove(const std::vector<LayerNode>& tree, const BaseLayer* layer, const RenderJob& job,
                          const _Rect<int>& changed);

    // The hash under which a render of `job` keeps the composite below top-level layer `topLevel`.
    static uint64_t compositeHashBelow(const std::vector<LayerNode>& tree, const RenderJob& job, size_t topLevel);

    render::CompositeCache& cache() { return m_cache; }
    const render::CompositeCache& cache() const { return m_cache; }
    // Tiles rendered by the last call (for tests and benchmarks).
    int lastTileCount() const { return m_lastTiles; }
    int lastCachedLayers() const { return m_lastCachedLayers; }
    // The filter of the bottom image layer whose kept input composite the last call started
    // from (0: its sampled image), -1 for none.
    int lastResumedFilter() const { return m_lastResumedFilter; }
    // The top-level layer whose kept result (before its opacity, amount, mask and blend) the
    // last call blended again over the kept composite below it, -1 for none.
    int lastReblendedLayer() const { return m_lastReblendedLayer; }

    // Per-render data of a global effect from its whole, small input (cached by state).
    // Its input: the composite below top-level layer `topLevel` run through `before`.
    PreparedEffect analyseGlobal(const std::vector<LayerNode>& tree, size_t topLevel,
                                 const std::vector<std::shared_ptr<Effect>>& before, const std::shared_ptr<Effect>& effect,
                                 const RenderJob& job, const PrepareContext& context);

private:
    // Hands each finished tile's final planes (and the shown mask's, or null) to the target.
    using TileWriter = std::function<void(const render::PlanarImage& final, const _Rect<int>& tile,
                                          const render::PlanarImage* showMask)>;
    bool renderTiles(const std::vector<LayerNode>& tree, const RenderJob& job, const _Rect<int>& output,
                     const TileWriter& write);

    render::CompositeCache m_cache;
    std::mutex m_analysisMutex;
    std::map<uint64_t, PreparedEffect> m_analyses;
    int m_lastTiles = 0;
    int m_lastCachedLayers = 0;
    int m_lastResumedFilter = -1;
    int m_lastReblendedLayer = -1;
    // The last render's results of the top-level layers before their blends and the layers'
    // own states, by the render's region and scale.
    struct ContentChain {
        std::vector<uint64_t> contents, layers;
    };
    std::map<uint64_t, ContentChain> m_lastContents;
    // The last render's chain of composites below the bottom layer's filters, and which of
    // them it kept, by the render's region and scale.
    struct InnerChain {
        std::vector<uint64_t> hashes;
        int kept = -1;
    };
    std::map<uint64_t, InnerChain> m_lastInner;
};

} // namespace ravx
