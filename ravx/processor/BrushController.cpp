#include "ravx/processor/BrushController.h"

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
    m_blocks.clear();
    m_strokeBase.reset();
    m_strokeRect = {};
    m_inStroke = true;
}

void BrushController::endStroke()
{
    m_blocks.clear();
    m_strokeBase.reset();
    m_strokeRect = {};
    m_inStroke = false;
}

bool BrushController::cancelStroke()
{
    LayerMask* store = m_layer ? m_layer->maskStore() : nullptr;
    bool changed = false;
    if (store && (m_strokeBase || !m_blocks.empty())) {
        MaskImage& mask = store->mutableRaster();
        if (m_strokeBase && m_strokeBase->size() == mask.size()) {
            changed = !(*m_strokeBase == mask);
            mask = *m_strokeBase;
        }
        for (auto& [key, b] : m_blocks) {
            const int bx = int(key % 100000), by = int(key / 100000);
            const int x0 = bx * kBlock, y0 = by * kBlock;
            const int w = std::min(kBlock, mask.width() - x0), h = std::min(kBlock, mask.height() - y0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    float& v = mask.at(x0 + x, y0 + y);
                    const float o = b.original[size_t(y * kBlock + x)];
                    changed |= v != o;
                    v = o;
                }
        }
        store->rasterChanged(m_strokeRect.isEmpty() ? _Rect<int> { 0, 0, mask.width(), mask.height() } : m_strokeRect);
    }
    endStroke();
    return changed;
}

BrushController::Block& BrushController::block(MaskImage& mask, int bx, int by)
{
    const long key = long(by) * 100000 + bx;
    auto it = m_blocks.find(key);
    if (it != m_blocks.end())
        return it->second;
    Block& b = m_blocks[key];
    b.original.assign(size_t(kBlock * kBlock), 0.0f);
    b.coverage.assign(size_t(kBlock * kBlock), 0.0f);
    const int x0 = bx * kBlock, y0 = by * kBlock;
    const int w = std::min(kBlock, mask.width() - x0), h = std::min(kBlock, mask.height() - y0);
    for (int y = 0; y < h; ++y)
        std::copy(mask.row(y0 + y) + x0, mask.row(y0 + y) + x0 + w, b.original.data() + y * kBlock);
    return b;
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
    const int W = mask.width(), H = mask.height();
    const float cx = p.x * float(W), cy = p.y * float(H);
    const float r = std::max(0.5f, setting.radius * float(std::min(W, H)));
    const float opacity = std::clamp(setting.opacity, 0.0f, 1.0f);
    const float softness = std::clamp(setting.softness, 0.0f, 1.0f);
    // Hard core out to (1 − softness) of the radius, then a smooth fall to the edge;
    // a hard brush still softens its last pixel against aliasing.
    const float inner = std::min(1.0f - softness, 1.0f - 1.0f / r);
    const int x0 = std::max(0, int(std::floor(cx - r))), x1 = std::min(W, int(std::ceil(cx + r)) + 1);
    const int y0 = std::max(0, int(std::floor(cy - r))), y1 = std::min(H, int(std::ceil(cy + r)) + 1);
    bool changed = false;
    if (x1 > x0 && y1 > y0 && opacity > 0) {
        const float target = targetOf(m_brushMode);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const float dx = (float(x) + 0.5f - cx) / r, dy = (float(y) + 0.5f - cy) / r;
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d >= 1.0f)
                    continue;
                const float a = opacity * (d <= inner ? 1.0f : 1.0f - smoothstep(inner, 1.0f, d));
                if (a <= 0)
                    continue;
                Block& b = block(mask, x / kBlock, y / kBlock);
                const size_t i = size_t((y % kBlock) * kBlock + (x % kBlock));
                if (a <= b.coverage[i])
                    continue;
                b.coverage[i] = a;
                const float o = b.original[i];
                const float v = o + (target - o) * a;
                float& m = mask.at(x, y);
                changed |= m != v;
                m = v;
            }
        }
    }
    if (changed) {
        const _Rect<int> rect { x0, y0, x1 - x0, y1 - y0 };
        m_strokeRect = render::unite(m_strokeRect, rect);
        store->rasterChanged(rect);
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

void BrushController::appendGradient(float blend, const _Point<float>& point, float rotation, bool, bool subtract)
{
    const float W = float(m_canvasSize.width), H = float(m_canvasSize.height);
    const float cx = point.x * W, cy = point.y * H;
    const float a = rotation * float(M_PI) / 180.0f;
    const float dx = std::cos(a), dy = std::sin(a);
    const float width = std::max(1.0f, std::fabs(blend) * std::sqrt(W * W + H * H));
    applyWholeMask([=](float x, float y, float v) {
        const float t = ((x - cx) * dx + (y - cy) * dy) / width + 0.5f;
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
    const float a = rotation * float(M_PI) / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    const float rx = std::max(1e-3f, aspectRatio) * shortSide, ry = shortSide;
    const float in = std::max(0.0f, std::min(innerRadius, outerRadius)), out = std::max(in + 1e-4f, outerRadius);
    applyWholeMask([=](float x, float y, float v) {
        const float u = ((x - cx) * c + (y - cy) * s) / rx, w = (-(x - cx) * s + (y - cy) * c) / ry;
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
