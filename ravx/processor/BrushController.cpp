/*
 * Edits a layer's mask raster through its LayerMask store: brush dabs, gradients, whole-mask
 * operations and the mask setting. A stroke runs from beginStroke through paint calls to endStroke
 * or cancelStroke; m_snapshot keeps the original values and the coverage so far, m_strokeRect the
 * area changed. Direct raster edits are followed by rasterChanged on the store, which is how the
 * images derived from the mask learn of them. Gradients are handed to the store as shapes instead.
 */
#include "ravx/processor/BrushController.h"

#include "ravx/processor/BrushDab.h"

#include "ravx/render/ParallelFor.h"
#include "ravx/render/PlanarImage.h"

#include <algorithm>
#include <cmath>

namespace ravx {

namespace {

float targetOf(int mode)
{
    // The value a fully opaque dab leaves behind: 0 for erase, 0.5 for dodge and burn, 1 for any
    // other mode.
    return mode == BrushModeErase ? 0.0f : (mode == BrushModeDodgeBurn ? 0.5f : 1.0f);
}

} // namespace

BrushController::BrushController(std::shared_ptr<BaseLayer> layer, const _Size<int>& canvasSize, bool createMask)
    : BaseBrushController(canvasSize), m_layer(std::move(layer)), m_createMask(createMask)
{
}

LayerMask* BrushController::ensureMask(bool create)
{
    if (!m_layer)
        return nullptr;
    // A missing mask is made only on request and only for a canvas with a size; it starts at 0, so
    // creating it selects nothing. The result can still be null, and callers check for that.
    if (!m_layer->hasMask() && create && !m_canvasSize.isEmpty())
        m_layer->createMaskWithSize(m_canvasSize, 0.0f);
    return m_layer->maskStore();
}

void BrushController::beginStroke()
{
    // Ending whatever stroke was open drops its snapshot, so the new stroke takes its originals
    // from the mask as it is now.
    endStroke();
    m_inStroke = true;
}

void BrushController::endStroke()
{
    m_snapshot.clear();
    m_strokeRect = {};
    m_inStroke = false;
    if (LayerMask* store = m_layer ? m_layer->maskStore() : nullptr)
        store->endShapeRun();
}

bool BrushController::cancelStroke()
{
    LayerMask* store = m_layer ? m_layer->maskStore() : nullptr;
    bool changed = false;
    if (store) {
        changed = store->cancelShapeRun();
        if (!m_snapshot.isEmpty()) {
            MaskImage& mask = store->mutableRaster();
            changed |= m_snapshot.restore(mask);
            // m_strokeRect joins the bounds of the dabs that changed something, so it covers what
            // was restored. It must be read before endStroke clears it.
            store->rasterChanged(m_strokeRect);
        }
    }
    endStroke();
    return changed;
}

bool BrushController::paint(const _Point<float>& p, const BrushSetting& setting)
{
    LayerMask* store = ensureMask(m_createMask);
    if (!store)
        return false;
    // A dab outside a stroke is a stroke of its own with fresh coverage, so such dabs build up:
    // alpha 0.5 twice on a 0 mask gives 0.5, then 0.75.
    const bool strokeOfItsOwn = !m_inStroke;
    if (strokeOfItsOwn)
        beginStroke();
    MaskImage& mask = store->mutableRaster();
    const BrushDab dab = BrushDab::make(p, setting, mask.size());
    bool changed = false;
    if (!dab.isEmpty()) {
        const float target = targetOf(m_brushMode);
        const _Rect<int>& b = dab.bounds;
        for (int y = b.y; y < b.bottom(); ++y) {
            for (int x = b.x; x < b.right(); ++x) {
                const float a = dab.alpha(x, y);
                if (a <= 0)
                    continue;
                // The block is touched before the pixel is written, since the snapshot has to hold
                // the value from before the stroke.
                auto& block = m_snapshot.touch(mask, x, y);
                float& coverage = block.coverageAt(x, y);
                if (a <= coverage)
                    continue;
                coverage = a;
                const float o = block.originalAt(x, y);
                // Blends from the original, not from the present value, so overlapping dabs do not
                // add up. With an original of 0.2 and target 1, alpha 0.5 gives 0.6; a later 0.3
                // is skipped and a later 0.75 gives 0.8.
                const float v = o + (target - o) * a;
                float& m = mask.at(x, y);
                changed |= m != v;
                m = v;
            }
        }
    }
    if (changed) {
        m_strokeRect = render::unite(m_strokeRect, dab.bounds);
        store->rasterChanged(dab.bounds);
    }
    if (strokeOfItsOwn)
        endStroke();
    return changed;
}

void BrushController::drawShape(const MaskShape& shape, bool live)
{
    // Gradients create a missing mask whatever m_createMask says. m_inStroke tells the store
    // whether this shape belongs to a running stroke.
    if (LayerMask* store = ensureMask(true))
        store->drawShape(shape, live, m_inStroke);
}

// Angles are radians, counter-clockwise on the upright image, as the controls give them; the
// canvas's rows run down, so a turn's sine changes sign here.
void BrushController::appendGradient(float blend, const _Point<float>& point, float rotation, bool applyToPreview,
                                     bool subtract)
{
    // On a canvas 1000 pixels high a blend of 0.1 or -0.1 gives a transition 200 pixels wide; a
    // blend of 0 still gives 1 pixel.
    const float W = float(m_canvasSize.width), H = float(m_canvasSize.height);
    LinearGradientShape shape;
    shape.cx = point.x * W;
    shape.cy = point.y * H;
    // Lines at −rotation; the mask rises across them towards (sin, cos) on the upright image.
    shape.dx = std::sin(rotation);
    shape.dy = -std::cos(rotation);
    // `blend` is the distance from the centre line to either edge line, relative to the height.
    shape.width = std::max(1.0f, 2 * std::fabs(blend) * H);
    shape.subtract = subtract;
    drawShape(shape, applyToPreview);
}

void BrushController::appendRadialGradient(const _Point<float>& point, float rotation, float innerRadius,
                                           float outerRadius, float aspectRatio, bool invert, bool applyToPreview)
{
    const float W = float(m_canvasSize.width), H = float(m_canvasSize.height);
    const float shortSide = std::min(W, H);
    RadialGradientShape shape;
    shape.cx = point.x * W;
    shape.cy = point.y * H;
    // Turned counter-clockwise on the upright image: rows run down.
    shape.c = std::cos(rotation);
    shape.s = -std::sin(rotation);
    // The x radius lies along the turned x axis; the y radius is it times the aspect ratio.
    shape.rx = shortSide;
    shape.ry = std::max(1e-3f, aspectRatio) * shortSide;
    shape.inner = std::max(0.0f, std::min(innerRadius, outerRadius));
    // Keeps the outer radius above the inner one: inner 0.5 with outer 0.3 becomes 0.3 and 0.3001.
    shape.outer = std::max(shape.inner + 1e-4f, outerRadius);
    shape.invert = invert;
    drawShape(shape, applyToPreview);
}

void BrushController::clear()
{
    LayerMask* store = ensureMask(false);
    if (!store)
        return;
    MaskImage& mask = store->mutableRaster();
    std::fill(mask.data(), mask.data() + mask.pixelCount(), 0.0f);
    store->rasterChanged({ 0, 0, mask.width(), mask.height() });
    // The snapshot goes too, so a later cancelStroke cannot bring back pixels from before the
    // clear.
    endStroke();
}

void BrushController::setFill()
{
    LayerMask* store = ensureMask(true);
    if (!store)
        return;
    MaskImage& mask = store->mutableRaster();
    std::fill(mask.data(), mask.data() + mask.pixelCount(), 1.0f);
    store->rasterChanged({ 0, 0, mask.width(), mask.height() });
    endStroke();
}

void BrushController::invert()
{
    // A layer without a mask gets a zero mask first, so inverting it gives a mask of all ones.
    LayerMask* store = ensureMask(true);
    if (!store)
        return;
    MaskImage& mask = store->mutableRaster();
    float* v = mask.data();
    const size_t n = mask.pixelCount();
    for (size_t i = 0; i < n; ++i)
        v[i] = 1.0f - v[i];
    store->rasterChanged({ 0, 0, mask.width(), mask.height() });
    endStroke();
}

void BrushController::setMaskSetting(const MaskSetting& setting)
{
    // On a layer without a mask the setting is dropped, as no store is created to hold it.
    if (LayerMask* store = ensureMask(false))
        store->setSetting(setting);
}

void BrushController::forceDensityFeatherApplying()
{
    if (LayerMask* store = ensureMask(false))
        store->applySetting();
}

} // namespace ravx
