#include "Classes/Canvas/ImageView/PreviewLayers/QXPreviewGLLayer.h"

#include "QXCore/ImageProcessing/QXIPImage.h"
#include "ravx/core/ColorTransform.h"
#include "ravx/core/ThreadPool.h"

#include <QPainter>

#include <algorithm>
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
        m_image = std::dynamic_pointer_cast<QXIPImage>(image);
        m_pixels = m_image ? m_image->imageData() : nullptr;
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

void QXPreviewGLLayer::updateMagnificationFilter()
{
    const bool nearest = previewDelegate() && previewDelegate()->previewLayerShoulApplyMagnificationFilterNearest(*this);
    setMagnificationFilter(nearest ? Filter::Nearest : Filter::Linear);
}

// Float rows in the pixels' profile become 8-bit sRGB (the window's colour space), with the
// packing rule of the core's result images: values truncated, outside 0…1 saturated.
static void convertRows(const ravx::RGBImageData& pixels, QImage& texture, const QRect& area)
{
    const auto profile = pixels.colorProfile();
    ravx::parallelForRows(area.height(), [&](int y0, int y1) {
        std::vector<ravx::PixelRGB<float>> row(size_t(area.width()));
        for (int y = area.top() + y0; y < area.top() + y1; ++y) {
            const ravx::PixelRGB<float>* src = pixels.row(y) + area.left();
            if (profile != ravx::ColorProfileSRGB) {
                ravx::colorTransformIpp(src, row.data(), profile, ravx::ColorProfileSRGB, ravx::ColorDataTypeRGBFloat,
                                        { area.width(), 1 });
                src = row.data();
            }
            auto* dst = reinterpret_cast<QRgb*>(texture.scanLine(y)) + area.left();
            const auto pack = [](float v) { return int(v > 0.0f ? (v < 1.0f ? v * 255.0f : 255.0f) : 0.0f); };
            for (int x = 0; x < area.width(); ++x)
                dst[x] = qRgb(pack(src[x].r), pack(src[x].g), pack(src[x].b));
        }
    }, 8);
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
        convertRows(*m_pixels, m_texture, area);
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
