/*
 * Counts an image's channel values into 256 bins, turns the counts into a bar picture and paints
 * that picture stretched over the widget. An image or type change goes through
 * doUpdateHistogramImage, which copies the inputs, computes on the queue and posts the result back
 * to the main thread. A generation number, raised per request and compared on delivery, drops
 * results that a newer request has overtaken. The static functions read no member, so they need no
 * lock when they run on the queue.
 */
#include "Classes/Canvas/Histogram/QXHistogramView.h"

#include "Platform/QXDispatch.h"
#include "Platform/QXOperationQueue.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/QXImageProtocol.h"

#include <QColorSpace>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

constexpr quint64 kCapDivisor = 40;
constexpr int kLuminanceGrey = 190;
constexpr int kCurveGrey = 145;

} // namespace

QXHistogramView::QXHistogramView(QWidget* parent)
    : QWidget(parent)
{
    setViewBounds(rect());
}

QXHistogramView::~QXHistogramView()
{
    // The queue is made on first use, so a view that never asked for a picture has none to cancel.
    if (m_histogramCalcQueue)
        m_histogramCalcQueue->cancelAllOperations();
}

QXOperationQueue& QXHistogramView::histogramCalcQueue()
{
    if (!m_histogramCalcQueue)
        m_histogramCalcQueue = std::make_unique<QXOperationQueue>(QStringLiteral("QXHistogramView"));
    return *m_histogramCalcQueue;
}

void QXHistogramView::setImage(const std::shared_ptr<QXImageProtocol>& image)
{
    // Compared by pointer: passing the same object again starts nothing, even if its content has
    // changed.
    if (image == m_image)
        return;
    m_image = image;
    doUpdateHistogramImage();
}

void QXHistogramView::setType(qint8 type)
{
    if (type == m_type)
        return;
    m_type = type;
    doUpdateHistogramImage();
}

QRectF QXHistogramView::viewBounds() const
{
    // Returned as a copy made under the lock, so a reader on another thread cannot see a
    // half-written rectangle.
    std::lock_guard lock(m_boundsMutex);
    return m_viewBounds;
}

void QXHistogramView::setViewBounds(const QRectF& bounds)
{
    std::lock_guard lock(m_boundsMutex);
    m_viewBounds = bounds;
}

void QXHistogramView::setHistogramImage(const QImage& image)
{
    // Copies of one QImage share a cache key, so setting the same picture again costs no repaint.
    if (image.cacheKey() == m_histogramImage.cacheKey())
        return;
    m_histogramImage = image;
    update();
}

void QXHistogramView::doUpdateHistogramImage()
{
    QXOperationQueue& queue = histogramCalcQueue();
    queue.cancelAllOperations();
    const quint64 generation = ++m_generation;
    const QRectF bounds = viewBounds();
    // Size in device pixels: bounds of 200 by 100 at scale 2 ask for a 400 by 200 picture.
    const QSize picture(
        int(bounds.width() * m_backingScaleFactor), int(bounds.height() * m_backingScaleFactor));
    // The operation works on copies taken here, so it reads no member off the calling thread; the
    // shared pointer keeps the image alive until the operation is gone.
    const auto image = m_image;
    const qint8 type = m_type;
    const bool curve = m_curveHistogram;
    QPointer<QXHistogramView> guard(this);
    queue.addOperation([guard, generation, image, type, curve, picture](QXOperation& operation) {
        if (operation.isCancelled() || !image)
            return;
        const QImage computed = histogramImage(
            image->image(), image->imageWidth() * image->imageHeight(), type, picture, curve);
        // Asked a second time because a cancel may have come in while the pixels were being
        // counted.
        if (computed.isNull() || operation.isCancelled())
            return;
        // A finished operation is no longer cancelled by a newer request: the generation is.
        qxdispatch::asyncMain(whileAlive(guard, [generation, computed](auto* self) {
            if (generation == self->m_generation)
                self->setHistogramImage(computed);
        }));
    });
}

// Computes on the calling thread and returns the picture without storing or showing it; bounds,
// scale and variant are read at the time of the call.
QImage QXHistogramView::newHistogramImageFromImage(
    const std::shared_ptr<QXImageProtocol>& image, qint8 type) const
{
    if (!image)
        return {};
    const QRectF bounds = viewBounds();
    return histogramImage(image->image(), image->imageWidth() * image->imageHeight(), type,
        QSize(int(bounds.width() * m_backingScaleFactor), int(bounds.height() * m_backingScaleFactor)),
        m_curveHistogram);
}

int QXHistogramView::binForValue(float value)
{
    // NaN compares false with everything: it joins the values below 0.
    if (!(value >= 0))
        return 0;
    // The cast drops the fraction: 0.5 gives 127.5 and so bin 127. Bin 255 takes only values of 1
    // and above, and the result is always a valid index.
    return int(std::min(value, 1.0f) * 255.0f);
}

QXHistogramView::Channels QXHistogramView::countChannels(const QImage& bitmap)
{
    Channels channels {};
    if (bitmap.isNull())
        return channels;
    QImage source = bitmap;
    // Tagged images are brought to sRGB so that equal colours land in equal bins; an image without
    // a colour space is counted as it stands.
    if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace(QColorSpace::SRgb))
        source = source.convertedToColorSpace(QColorSpace(QColorSpace::SRgb));
    // Premultiplied, so transparency darkens: a half transparent white pixel counts as about 0.5,
    // a fully transparent one as 0. Each pixel is four floats, hence the step of 4 below.
    const QImage floats = source.convertToFormat(QImage::Format_RGBA32FPx4_Premultiplied);
    if (floats.isNull())
        return {};
    for (int y = 0; y < floats.height(); ++y) {
        const float* row = reinterpret_cast<const float*>(floats.constScanLine(y));
        for (int x = 0; x < floats.width(); ++x, row += 4) {
            const float r = row[0], g = row[1], b = row[2];
            const float l = 0.2126f * r + 0.7152f * g + 0.0722f * b;
            ++channels[0][size_t(binForValue(l))];
            ++channels[1][size_t(binForValue(r))];
            ++channels[2][size_t(binForValue(g))];
            ++channels[3][size_t(binForValue(b))];
        }
    }
    return channels;
}

QImage QXHistogramView::histogramImage(
    const QImage& bitmap, quint64 pixelCount, qint8 type, QSize pictureSize, bool curve)
{
    const int w = pictureSize.width(), h = pictureSize.height();
    if (bitmap.isNull() || w <= 0 || h <= 0)
        return {};
    const Channels channels = countChannels(bitmap);
    const quint64 cap = pixelCount / kCapDivisor;
    // Which counters this type draws: luminance alone, or the colour channels it names.
    std::array<bool, 4> drawn {};
    if (type == Luminance)
        drawn[0] = true;
    else if (type >= Red && type <= Blue)
        drawn[size_t(type)] = true;
    else
        drawn = { false, true, true, true };
    std::array<quint64, 4> peaks {};
    // Full bar height stands for the fullest bin, but for no more than a fortieth of the pixels,
    // so one huge bin cannot flatten the rest. With 40000 pixels the cap is 1000: a fullest bin of
    // 600 sets the peak to 600, one of 9000 sets it to 1000.
    for (size_t c = 0; c < 4; ++c)
        peaks[c] = std::min<quint64>(cap, *std::max_element(channels[c].begin(), channels[c].end()));

    QImage picture(w, h, QImage::Format_RGBA8888_Premultiplied);
    if (picture.isNull())
        return {};
    picture.fill(Qt::transparent);
    // Bins per column: at 512 wide the step is 0.5 and each bin fills two columns; at 128 it is 2
    // and every second bin is skipped.
    const float binStep = 256.0f / float(w);
    for (int x = 0; x < w; ++x) {
        const size_t bin = size_t(std::min(int(float(x) * binStep), kBins - 1));
        std::array<int, 4> heights {};
        for (size_t c = 0; c < 4; ++c)
            if (drawn[c] && peaks[c] > 0)
                heights[c] = std::min(h, int(float(h) / float(peaks[c]) * float(channels[c][bin])));
        for (int y = 0; y < h; ++y) {
            // Row 0 is the top while bars stand on the bottom: a bar of 25 in 100 rows covers y 75
            // to 99.
            const auto covers = [&](size_t c) { return heights[c] > 0 && y >= h - heights[c]; };
            int r = 0, g = 0, b = 0;
            if (curve) {
                // The curve variant merges the drawn channels into one grey silhouette.
                if (covers(0) || covers(1) || covers(2) || covers(3))
                    r = g = b = kCurveGrey;
            } else if (type == Luminance) {
                if (covers(0))
                    r = g = b = kLuminanceGrey;
            } else {
                // Overlapping bars add up: red with green gives yellow, all three give white.
                r = covers(1) ? 255 : 0;
                g = covers(2) ? 255 : 0;
                b = covers(3) ? 255 : 0;
            }
            // Uncovered pixels stay transparent; covered ones are opaque, so their premultiplied
            // bytes equal the plain colour.
            if (r || g || b) {
                uchar* pixel = picture.scanLine(y) + size_t(x) * 4;
                pixel[0] = uchar(r);
                pixel[1] = uchar(g);
                pixel[2] = uchar(b);
                pixel[3] = 255;
            }
        }
    }
    return picture;
}

void QXHistogramView::paintEvent(QPaintEvent*)
{
    if (m_histogramImage.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRectF(rect()), m_histogramImage);
}

void QXHistogramView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The picture is stretched until the next image or type change recomputes it.
    setViewBounds(rect());
}

void QXHistogramView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    // Runs 0, 1, 2, 3, 4 and back to 0; setType then starts the recomputation.
    setType(qint8((m_type + 1) % (Luminance + 1)));
}

bool QXHistogramView::event(QEvent* event)
{
    // The window's pixel density, taken when the view shows (or moves to another screen).
    if (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal) {
        const double scale = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
        if (scale != m_backingScaleFactor) {
            m_backingScaleFactor = scale;
            // Only repaints the picture at hand; the new scale enters with the next computation.
            update();
        }
    }
    return QWidget::event(event);
}
