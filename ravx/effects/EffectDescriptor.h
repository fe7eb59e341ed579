#pragma once

#include "ravx/core/ImageData.h"
#include "ravx/effects/EffectParameter.h"
#include "ravx/render/DomainMapping.h"
#include "ravx/render/PlanarImage.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ravx {

class EffectParametersContext;

// How far an effect reaches: point-wise effects are fused into one pass per tile;
// neighbourhood effects read a margin around each tile; global effects also need
// statistics of the whole image.
enum class EffectKind { Point, Neighbourhood, Global };

// What an effect's prepare step knows about the render it prepares for.
struct PrepareContext {
    float scale = 1;                 // output pixels per canvas pixel
    _Size<int> canvasSize {};
    const EffectParametersContext* parameters = nullptr;
    bool quickPreview = false;
    bool isExport = false;
    // The render's mapping (crop, sizes), for effects that place canvas points; null outside a render.
    const render::DomainMapping* mapping = nullptr;
};

// What a kernel gets besides its pixels.
struct KernelContext {
    const render::DomainMapping* mapping = nullptr;
    bool quickPreview = false;
    // Per-thread reusable buffers: reset() them to the shape needed; memory is kept.
    render::PlanarImage* scratch = nullptr;
    static constexpr int scratchCount = 6;
};

// A row segment of a tile for point kernels: n pixels from domain position (x, y).
struct PointRow {
    float* r;
    float* g;
    float* b;
    int n;
    int x;
    int y;
};

// Per-render data made from the parameter values (LUTs, radii in output pixels).
using PreparedEffect = std::shared_ptr<const void>;

// The one declaration of an effect: identity, schema, kind and pure kernels.
// Kernels neither allocate (except through the scratch buffers), nor lock, nor cache.
struct EffectDescriptor {
    std::string identifier;
    int version = 1;
    EffectKind kind = EffectKind::Point;
    std::vector<ParameterSpec> parameters;

    // Makes the per-render data; a null result with a point kernel is allowed.
    std::function<PreparedEffect(const std::vector<EffectParameter>&, const PrepareContext&)> prepare;
    // Global effects: the per-render data from statistics of the image that enters the
    // effect, seen whole at a small size (long side 256) and the same for every region and
    // scale; used instead of `prepare`.
    std::function<PreparedEffect(const std::vector<EffectParameter>&, const PrepareContext&, const RGBImageData& whole)>
        analyse;
    // Answers whether these values leave every pixel unchanged (the renderer then skips it).
    std::function<bool(const std::vector<EffectParameter>&)> isIdentity;
    // The same for effects whose meaning depends on the document (a RAW's as-shot balance);
    // used instead of `isIdentity` when set. The context may be null.
    std::function<bool(const std::vector<EffectParameter>&, const EffectParametersContext*)> isIdentityInContext;
    // Neighbourhood reach in output pixels for this prepared data.
    std::function<int(const void* prepared)> margin;
    // Warps, which move pixels too far for a margin: the input rectangle that output rectangle
    // `out` reads (used instead of `out` inflated by the margin), and the output rectangle that
    // a change inside input rectangle `in` can reach. Rectangles are in render pixels of the
    // render the data was prepared for.
    std::function<_Rect<int>(const void* prepared, const _Rect<int>& out)> inputRect;
    std::function<_Rect<int>(const void* prepared, const _Rect<int>& in)> reachedRect;
    // Point kernel: changes the row in place.
    void (*pointKernel)(const void* prepared, const PointRow& row, const KernelContext& context) = nullptr;
    // Neighbourhood kernel: `in` covers out.rect() inflated by the margin; writes all of `out`.
    void (*tileKernel)(const void* prepared, const render::PlanarImage& in, render::PlanarImage& out,
                       const KernelContext& context)
        = nullptr;
};

// Value of the parameter named `name`, or `fallback` when the list has none.
float parameterValue(const std::vector<EffectParameter>& parameters, const std::string& name, float fallback = 0);
const EffectParameter* findParameter(const std::vector<EffectParameter>& parameters, const std::string& name);

} // namespace ravx
