#include "Classes/Canvas/ImageView/PreviewLayers/QXPreviewGLLayer.h"

#include "QXCore/ImageProcessing/QXIPImage.h"
#include "ravx/core/ColorTransform.h"
#include "ravx/core/ThreadPool.h"
#include "ravx/render/KernelSupport.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <immintrin.h>
#include <vector>

static quint32 nextTextureName()
{
    static quint32 last = 0;
    return ++last;
}

QXPreviewGLLayer::QXPreviewGLLayer() = default;

void QXPreviewGLLayer::markDirty(const QRect& rows)
{
    m_dirty = m_dirty.united(rows);
}

void QXPreviewGLLayer::updateWithImage(const std::shared_ptr<QXImageProtocol>& image, const QRectF& rect)
{
    if (rect.isNull()) {
        if (followsShown(image))
            return;
        m_image = std::dynamic_pointer_cast<QXIPImage>(image);
        // A result still to be clamped is clamped as it is converted: no clamped copy of it.
        bool clampDue = false;
        m_pixels = m_image ? m_image->imageDataLeavingClamp(clampDue) : nullptr;
        m_clampPixels = clampDue;
        m_ownsPixels = false;
        if (m_pixels)
            markDirty(QRect(0, 0, m_pixels->width(), m_pixels->height()));
        // The whole layer shows the new image at its next display.
        setNeedsDisplay();
        return;
    }
    const auto tileImage = std::dynamic_pointer_cast<QXIPImage>(image);
    const auto tile = tileImage ? tileImage->imageData() : nullptr;
    if (m_pixels && tile) {
        if (!m_ownsPixels) {
            m_pixels = m_pixels->copy();
            m_ownsPixels = true;
        }
        auto* held = const_cast<ravx::RGBImageData*>(m_pixels.get());
        const int W = held->width(), H = held->height(), w = tile->width();
        const int r0 = int(H - (rect.y() + rect.height()));
        const int n = int(H - rect.y()) - r0;
        const int x0 = int(rect.x());
        const int c0 = std::max(x0, 0), c1 = std::min(int(rect.x() + rect.width()), W);
        const qint64 heldCount = qint64(W) * H * 3, tileCount = qint64(w) * tile->height() * 3;
        auto* dst = reinterpret_cast<float*>(held->row(0));
        const auto* src = reinterpret_cast<const float*>(tile->row(0));
        // Each row writes its own stretch; a pixel is copied only when it lies wholly
        // inside both buffers.
        ravx::parallelForRows(std::max(n, 0), [&](int i0, int i1) {
            for (int i = i0; i < i1; ++i) {
                for (int c = c0; c < c1; ++c) {
                    const qint64 s = (qint64(i) * w + (c - x0)) * 3;
                    const qint64 d = (qint64(r0 + i) * W + c) * 3;
                    if (s < 0 || d < 0 || s + 2 >= tileCount || d + 2 >= heldCount)
                        continue;
                    dst[d] = src[s];
                    dst[d + 1] = src[s + 1];
                    dst[d + 2] = src[s + 2];
                }
            }
        });
        const QRect changed = QRect(c0, r0, c1 - c0, n).intersected(QRect(0, 0, W, H));
        if (!changed.isEmpty())
            markDirty(changed);
    }
    const QSizeF size = m_pixels ? QSizeF(m_pixels->width(), m_pixels->height()) : QSizeF();
    setNeedsDisplayInRect(dirtyRectForTile(rect, size, bounds()));
}

bool QXPreviewGLLayer::followsShown(const std::shared_ptr<QXImageProtocol>& image)
{
    const auto next = std::dynamic_pointer_cast<QXIPImage>(image);
    if (!next || !m_pixels || m_ownsPixels || m_tex == 0)
        return false;
    const std::optional<QRect> rows = next->changedFrom(m_pixels.get());
    bool clampDue = false;
    const auto pixels = rows ? next->imageDataLeavingClamp(clampDue) : nullptr;
    if (!pixels || pixels->size() != m_pixels->size() || clampDue != m_clampPixels)
        return false;
    const int H = pixels->height();
    updateWithChangedImage(image, QRectF(rows->x(), H - rows->y() - rows->height(), rows->width(), rows->height()));
    return true;
}

void QXPreviewGLLayer::updateWithChangedImage(const std::shared_ptr<QXImageProtocol>& image, const QRectF& changed)
{
    const auto next = std::dynamic_pointer_cast<QXIPImage>(image);
    bool clampDue = false;
    const auto pixels = next ? next->imageDataLeavingClamp(clampDue) : nullptr;
    // Anything but the same size and clamping over a texture already made is shown whole.
    if (!m_pixels || !pixels || m_tex == 0 || pixels->size() != m_pixels->size() || clampDue != m_clampPixels) {
        updateWithImage(image, {});
        return;
    }
    m_image = next;
    m_pixels = pixels;
    m_ownsPixels = false;
    const int H = pixels->height();
    const QRect rows = QRectF(changed.x(), H - changed.y() - changed.height(), changed.width(), changed.height())
                           .toAlignedRect()
                           .intersected(QRect(0, 0, pixels->width(), H));
    if (rows.isEmpty())
        return;
    markDirty(rows);
    // A pixel more around it: a smoothed texture reaches that far.
    setNeedsDisplayInRect(dirtyRectForTile(changed.adjusted(-1, -1, 1, 1), QSizeF(pixels->width(), H), bounds()));
}

void QXPreviewGLLayer::updateMagnificationFilter()
{
    const bool nearest = previewDelegate() && previewDelegate()->previewLayerShoulApplyMagnificationFilterNearest(*this);
    setMagnificationFilter(nearest ? Filter::Nearest : Filter::Linear);
}

namespace {

// Linear working pixels onto the 8-bit sRGB screen: the engine's own working → sRGB matrix
// (read off once by sending the three primaries through its colour road), the result clipped
// to the screen's range, then encoded through a table. Clipping before the curve is the same as
// clipping after it (the curve is monotonic from 0 to 1), so this agrees with the engine's road
// followed by the core's 8-bit packing, up to the table's step, while skipping the exact curve
// formulas that out-of-gamut values would otherwise take.
class WorkingToScreen {
public:
    static const WorkingToScreen& shared()
    {
        static const WorkingToScreen map;
        return map;
    }
    QRgb pixel(const ravx::PixelRGB<float>& p) const
    {
        return 0xff000000u | code(m[0] * p.r + m[1] * p.g + m[2] * p.b) << 16
            | code(m[3] * p.r + m[4] * p.g + m[5] * p.b) << 8 | code(m[6] * p.r + m[7] * p.g + m[8] * p.b);
    }

    // Eight pixels at a time, with the arithmetic of pixel() in the same order (no fused
    // multiply-adds, so the same codes), the table read by gathers; answers how many it did.
    __attribute__((target("avx2"))) int rowAvx2(const ravx::PixelRGB<float>* src, QRgb* dst, int n, bool clamp) const
    {
        const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
        const __m256 steps = _mm256_set1_ps(float(kSteps)), half = _mm256_set1_ps(0.5f);
        // Red, green and blue of eight interleaved pixels: blends of the three loads put each
        // channel's values in distinct lanes, a permutation puts them in order.
        const __m256i orderR = _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5);
        const __m256i orderG = _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6);
        const __m256i orderB = _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7);
        const __m256i low = _mm256_set1_epi32(0xff);
        const int* codes = reinterpret_cast<const int*>(table.data());
#define RAVX_SCREEN_CODE8(y)                                                                                         \
    _mm256_and_si256(_mm256_i32gather_epi32(codes,                                                                   \
                         _mm256_cvttps_epi32(_mm256_add_ps(                                                          \
                             _mm256_mul_ps(_mm256_min_ps(_mm256_max_ps((y), zero), one), steps), half)),             \
                         1),                                                                                         \
        low)
#define RAVX_SCREEN_MIX(row)                                                                                         \
    _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(m[(row) * 3]), r),                                      \
                      _mm256_mul_ps(_mm256_set1_ps(m[(row) * 3 + 1]), g)),                                           \
        _mm256_mul_ps(_mm256_set1_ps(m[(row) * 3 + 2]), bl))
        int x = 0;
        for (; x + 8 <= n; x += 8) {
            const float* f = &src[x].r;
            const __m256 a = _mm256_loadu_ps(f), b = _mm256_loadu_ps(f + 8), c = _mm256_loadu_ps(f + 16);
            __m256 r = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(a, b, 0x92), c, 0x24), orderR);
            __m256 g = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(a, b, 0x24), c, 0x49), orderG);
            __m256 bl = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(a, b, 0x49), c, 0x92), orderB);
            if (clamp) {
                r = _mm256_min_ps(_mm256_max_ps(r, zero), one);
                g = _mm256_min_ps(_mm256_max_ps(g, zero), one);
                bl = _mm256_min_ps(_mm256_max_ps(bl, zero), one);
            }
            const __m256i red = RAVX_SCREEN_CODE8(RAVX_SCREEN_MIX(0));
            const __m256i green = RAVX_SCREEN_CODE8(RAVX_SCREEN_MIX(1));
            const __m256i blue = RAVX_SCREEN_CODE8(RAVX_SCREEN_MIX(2));
            const __m256i out = _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(int(0xff000000u)), _mm256_slli_epi32(red, 16)),
                                                _mm256_or_si256(_mm256_slli_epi32(green, 8), blue));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), out);
        }
#undef RAVX_SCREEN_CODE8
#undef RAVX_SCREEN_MIX
        return x;
    }

private:
    static constexpr int kSteps = 1 << 14;

    WorkingToScreen()
    {
        const ravx::PixelRGB<float> primaries[3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
        ravx::PixelRGB<float> encoded[3];
        ravx::colorTransformIpp(primaries, encoded, ravx::ColorProfileWorking, ravx::ColorProfileSRGB,
                                ravx::ColorDataTypeRGBFloat, { 3, 1 });
        const auto decode = [](float x) {
            return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
        };
        for (int column = 0; column < 3; ++column) {
            m[0 * 3 + column] = decode(encoded[column].r);
            m[1 * 3 + column] = decode(encoded[column].g);
            m[2 * 3 + column] = decode(encoded[column].b);
        }
        // Both spaces share the D65 white: each row sums to exactly 1, so white stays white
        // whatever the road's table steps left in the primaries.
        for (int row = 0; row < 3; ++row) {
            const float sum = m[row * 3] + m[row * 3 + 1] + m[row * 3 + 2];
            for (int column = 0; column < 3; ++column)
                m[row * 3 + column] /= sum;
        }
        // Three bytes beyond the last code: the eight-wide road reads four bytes from each.
        table.resize(kSteps + 4);
        // In double precision, so that white encodes to exactly 1 (255).
        for (int i = 0; i <= kSteps; ++i) {
            const double y = double(i) / kSteps;
            const double e = y <= 0.0031308 ? y * 12.92 : 1.055 * std::pow(y, 1.0 / 2.4) - 0.055;
            table[size_t(i)] = quint8(e < 1.0 ? e * 255.0 + 1e-9 : 255.0);
        }
    }
    QRgb code(float y) const
    {
        y = y > 0.0f ? y : 0.0f; // NaN too
        y = y < 1.0f ? y : 1.0f;
        // Through int: a float-to-int conversion is one instruction, to an unsigned 64-bit
        // index it is not.
        return table[size_t(int(y * kSteps + 0.5f))];
    }

    float m[9] = {};
    std::vector<quint8> table;
};

} // namespace

// Float rows in the pixels' profile become 8-bit sRGB (the window's colour space), with the
// packing rule of the core's result images: values truncated, outside 0…1 saturated. Working
// pixels take the screen map above; other profiles go through the engine's road in bands.
// With `clamp`, each channel is first clamped to 0…1 in the pixels' own profile, as the core's
// clamping of a result does.
static void convertRows(const ravx::RGBImageData& pixels, bool clamp, QImage& texture, const QRect& area)
{
    constexpr int kBandRows = 32;
    const auto profile = pixels.colorProfile();
    const bool wholeRows = area.left() == 0 && area.width() == pixels.width() && !clamp;
    ravx::parallelForRows(area.height(), [&](int y0, int y1) {
        // Selects rather than branches, so the loop vectorises; NaN goes to 0.
        const auto unit = [](float v) {
            v = v > 0.0f ? v : 0.0f;
            return v < 1.0f ? v : 1.0f;
        };
        const auto pack = [&](float v) { return QRgb(int(unit(v) * 255.0f)); };
        const auto store = [&](int y, const ravx::PixelRGB<float>* src) {
            auto* dst = reinterpret_cast<QRgb*>(texture.scanLine(y)) + area.left();
            for (int x = 0; x < area.width(); ++x)
                dst[x] = 0xff000000u | pack(src[x].r) << 16 | pack(src[x].g) << 8 | pack(src[x].b);
        };
        if (profile == ravx::ColorProfileWorking) {
            const WorkingToScreen& map = WorkingToScreen::shared();
            for (int y = area.top() + y0; y < area.top() + y1; ++y) {
                const ravx::PixelRGB<float>* src = pixels.row(y) + area.left();
                auto* dst = reinterpret_cast<QRgb*>(texture.scanLine(y)) + area.left();
                const int wide = ravx::kernels::hasAvx2Fma() ? map.rowAvx2(src, dst, area.width(), clamp) : 0;
                if (clamp)
                    for (int x = wide; x < area.width(); ++x)
                        dst[x] = map.pixel({ unit(src[x].r), unit(src[x].g), unit(src[x].b) });
                else
                    for (int x = wide; x < area.width(); ++x)
                        dst[x] = map.pixel(src[x]);
            }
            return;
        }
        // Packing clamps each sRGB channel as clamping first would.
        if (profile == ravx::ColorProfileSRGB) {
            for (int y = area.top() + y0; y < area.top() + y1; ++y)
                store(y, pixels.row(y) + area.left());
            return;
        }
        std::vector<ravx::PixelRGB<float>> band(size_t(area.width()) * size_t(wholeRows ? y1 - y0 : 1));
        if (wholeRows) {
            ravx::colorTransformIpp(pixels.row(area.top() + y0), band.data(), profile, ravx::ColorProfileSRGB,
                                    ravx::ColorDataTypeRGBFloat, { area.width(), y1 - y0 });
            for (int y = y0; y < y1; ++y)
                store(area.top() + y, band.data() + size_t(y - y0) * size_t(area.width()));
            return;
        }
        std::vector<ravx::PixelRGB<float>> clamped(clamp ? size_t(area.width()) : 0);
        for (int y = area.top() + y0; y < area.top() + y1; ++y) {
            const ravx::PixelRGB<float>* src = pixels.row(y) + area.left();
            if (clamp) {
                for (int x = 0; x < area.width(); ++x)
                    clamped[size_t(x)] = { unit(src[x].r), unit(src[x].g), unit(src[x].b) };
                src = clamped.data();
            }
            ravx::colorTransformIpp(src, band.data(), profile, ravx::ColorProfileSRGB, ravx::ColorDataTypeRGBFloat,
                                    { area.width(), 1 });
            store(y, band.data());
        }
    }, kBandRows);
}

void QXPreviewGLLayer::uploadTextureIfNeeded()
{
    if (!m_pixels || m_pixels->isEmpty())
        return;
    const int w = m_pixels->width(), h = m_pixels->height();
    if (m_tex == 0 || w != m_oldWidth || h != m_oldHeight) {
        m_texture = QImage(w, h, QImage::Format_RGB32);
        if (m_texture.isNull()) {
            // No memory for the texture: nothing is drawn with it.
            m_tex = 0;
            return;
        }
        m_texture.setColorSpace(QXIPImage::imageColorSpace());
        m_tex = nextTextureName();
        m_dirty = QRect(0, 0, w, h);
    }
    m_oldWidth = w;
    m_oldHeight = h;
    const QRect area = m_dirty.intersected(QRect(0, 0, w, h));
    m_dirty = QRect();
    if (!area.isEmpty())
        convertRows(*m_pixels, m_clampPixels, m_texture, area);
}

bool QXPreviewGLLayer::drawsOpaqueBounds() const
{
    if (!contents().isNull())
        return QXLayer::drawsOpaqueBounds();
    return m_pixels && !m_pixels->isEmpty() && m_tex != 0 && !m_texture.hasAlphaChannel();
}

void QXPreviewGLLayer::drawInContext(QPainter& painter, const QRectF&)
{
    if (!m_pixels)
        return;
    uploadTextureIfNeeded();
    if (m_tex == 0)
        return;
    drawImageUpright(painter, m_texture, bounds());
}
