#include "ravx/processor/BrushController.h"

#include "ravx/processor/BrushDab.h"

#include "ravx/render/ParallelFor.h"
#include "ravx/render/PlanarImage.h"

#include <algorithm>
#include <cmath>

namespace ravx {

namespace {

float smoothstep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

float targetOf(int mode)
{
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
    if (!m_layer->hasMask() && create && !m_canvasSize.isEmpty())
        m_layer->createMaskWithSize(m_canvasSize, 0.0f);
    return m_layer->maskStore();
}

void BrushController::beginStroke()
{
    m_snapshot.clear();
    m_strokeBase.reset();
    m_strokeRect = {};
    m_inStroke = true;
}

void BrushController::endStroke()
{
    m_snapshot.clear();
    m_strokeBase.reset();
    m_strokeRect = {};
    m_inStroke = false;
}

bool BrushController::cancelStroke()
{
    LayerMask* store = m_layer ? m_layer->maskStore() : nullptr;
    bool changed = false;
    if (store && (m_strokeBase || !m_snapshot.isEmpty())) {
        MaskImage& mask = store->mutableRaster();
        if (m_strokeBase && m_strokeBase->size() == mask.size()) {
            changed = !(*m_strokeBase == mask);
            mask = *m_strokeBase;
        }
        changed |= m_snapshot.restore(mask);
        store->rasterChanged(m_strokeRect.isEmpty() ? _Rect<int> { 0, 0, mask.width(), mask.height() } : m_strokeRect);
    }
    endStroke();
    return changed;
}

bool BrushController::paint(const _Point<float>& p, const BrushSetting& setting)
{
    LayerMask* store = ensureMask(m_createMask);
    if (!store)
        return false;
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
                auto& block = m_snapshot.touch(mask, x, y);
                float& coverage = block.coverageAt(x, y);
                if (a <= coverage)
                    continue;
                coverage = a;
                const float o = block.originalAt(x, y);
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

template <typename Shape> void BrushController::applyWholeMask(Shape&& shape)
{
    LayerMask* store = ensureMask(true);
    if (!store)
        return;
    MaskImage& mask = store->mutableRaster();
    // Within a stroke every gradient starts again from the mask as the stroke found it.
    if (m_inStroke && !m_strokeBase)
        m_strokeBase = std::make_shared<MaskImage>(mask);
    const MaskImage* base = m_strokeBase ? m_strokeBase.get() : nullptr;
    const int W = mask.width(), H = mask.height();
    ravx::parallelForRows(H, [&](int ya, int yb) {
        for (int y = ya; y < yb; ++y) {
            float* row = mask.row(y);
            const float* from = base ? base->row(y) : row;
            for (int x = 0; x < W; ++x)
                row[x] = shape(float(x) + 0.5f, float(y) + 0.5f, from[x]);
        }
    });
    const _Rect<int> all { 0, 0, W, H };
    m_strokeRect = all;
    store->rasterChanged(all);
}

// Angles are radians, counter-clockwise on the upright image, as the controls give them; the
// canvas's rows run down, so a turn's sine changes sign here.
void BrushController::appendGradient(float blend, const _Point<float>& point, float rotation, bool, bool subtract)
{
    const float W = float(m_canvasSize.width), H = float(m_canvasSize.height);
    const float cx = point.x * W, cy = point.y * H;
    // Lines at −rotation; the mask rises across them towards (sin, cos) on the upright image.
    const float nx = std::sin(rotation), ny = -std::cos(rotation);
    // `blend` is the distance from the centre line to either edge line, relative to the height.
    const float width = std::max(1.0f, 2 * std::fabs(blend) * H);
    applyWholeMask([=](float x, float y, float v) {
        const float t = ((x - cx) * nx + (y - cy) * ny) / width + 0.5f;
        const float g = smoothstep(0.0f, 1.0f, t);
        return subtract ? std::max(0.0f, v - g) : std::max(v, g);
    });
}

void BrushController::appendRadialGradient(const _Point<float>& point, float rotation, float innerRadius,
                                           float outerRadius, float aspectRatio, bool invert, bool)
{
    const float W = float(m_canvasSize.width), H = float(m_canvasSize.height);
    const float shortSide = std::min(W, H);
    const float cx = point.x * W, cy = point.y * H;
    const float c = std::cos(rotation), s = std::sin(rotation);
    // The x radius lies along the turned x axis; the y radius is it times the aspect ratio.
    const float rx = shortSide, ry = std::max(1e-3f, aspectRatio) * shortSide;
    const float in = std::max(0.0f, std::min(innerRadius, outerRadius)), out = std::max(in + 1e-4f, outerRadius);
    applyWholeMask([=](float x, float y, float v) {
        const float dx = x - cx, dy = y - cy;
        const float u = (dx * c - dy * s) / rx, w = (-dx * s - dy * c) / ry;
        const float d = std::sqrt(u * u + w * w);
        float g = 1.0f - smoothstep(in, out, d);
        if (invert)
            g = 1.0f - g;
        return std::max(v, g);
    });
}

void BrushController::clear()
{
    LayerMask* store = ensureMask(false);
    if (!store)
        return;
    MaskImage& mask = store->mutableRaster();
    std::fill(mask.data(), mask.data() + mask.pixelCount(), 0.0f);
    store->rasterChanged({ 0, 0, mask.width(), mask.height() });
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
    if (LayerMask* store = ensureMask(false))
        store->setSetting(setting);
}

void BrushController::forceDensityFeatherApplying()
{
    if (LayerMask* store = ensureMask(false))
        store->applySetting();
}

} // namespace ravx
