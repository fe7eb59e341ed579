/*
 * Counts an image's red, green and blue values into 256 bins each and paints them as filled
 * curves. setImage() starts a count on the operation queue; the result is handed to the main
 * thread, stored and followed by a repaint. Changing the type or the curve flag only repaints,
 * since all three channels are kept.
 */
#include "Classes/Panels/Special/Histogram/QXHistogramView.h"

#include "Platform/QXDispatch.h"
#include "Platform/QXOperationQueue.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

QXHistogramView::QXHistogramView(QWidget* parent)
    : QWidget(parent)
    , m_queue(std::make_unique<QXOperationQueue>(QStringLiteral("QXHistogramView")))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QXHistogramView::~QXHistogramView()
{
    m_queue->cancelAllOperations();
}

void QXHistogramView::setImage(const QImage& image)
{
    // A null image always passes, so clearing the picture replaces the old bins by zeros.
    if (image.cacheKey() == m_image.cacheKey() && !image.isNull())
        return;
    m_image = image;
    recompute();
}

void QXHistogramView::setType(quint64 type)
{
    if (type == m_type)
        return;
    m_type = type;
    update();
}

void QXHistogramView::setCurveHistogram(bool curve)
{
    m_curveHistogram = curve;
    update();
}

QXHistogramView::Histogram QXHistogramView::count(const QImage& source)
{
    Histogram bins;
    for (auto& channel : bins)
        channel = QVector<double>(kBins, 0.0);
    if (source.isNull())
        return bins;
    // Format_RGB32 stores each pixel as one 32-bit QRgb, which is what makes the cast of the scan
    // lines below valid.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            bins[0][qRed(row[x])] += 1;
            bins[1][qGreen(row[x])] += 1;
            bins[2][qBlue(row[x])] += 1;
        }
    }
    // One maximum serves all channels, so their heights stay comparable: peaks of 200, 100 and 50
    // become 1, 0.5 and 0.25. A maximum of 0 would divide by zero and is skipped.
    double top = 0;
    for (const auto& channel : bins)
        top = std::max(top, *std::max_element(channel.begin(), channel.end()));
    if (top > 0)
        for (auto& channel : bins)
            for (double& v : channel)
                v /= top;
    return bins;
}

void QXHistogramView::recompute()
{
    m_queue->cancelAllOperations();
    // Cancelling the queue cannot recall a result already posted to the main thread. If image A
    // took number 1 and B number 2, A's late result no longer matches and is ignored.
    const quint64 generation = ++m_generation;
    const QImage image = m_image;
    QPointer<QXHistogramView> guard(this);
    m_queue->addOperation([guard, generation, image] {
        Histogram counted = count(image);
        qxdispatch::asyncMain([guard, generation, counted = std::move(counted)] {
            if (!guard || generation != guard->m_generation)
                return;
            guard->m_histogram = counted;
            guard->update();
        });
    });
}

void QXHistogramView::paintEvent(QPaintEvent*)
{
    if (m_histogram[0].isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    static const QColor kColours[] = { QColor(230, 70, 70), QColor(70, 200, 90), QColor(80, 130, 240) };
    const double w = width(), h = height();
    for (int channel = 0; channel < 3; ++channel) {
        if (m_type != 0 && int(m_type) != channel + 1)
            continue;
        QPainterPath path;
        path.moveTo(0, h);
        // Bin 0 lies at x = 0 and bin 255 at x = w; with w = 510, bin 128 lands on 256. A value of
        // 1 reaches the top edge, as y grows downwards.
        for (int i = 0; i < kBins; ++i)
            path.lineTo(w * i / (kBins - 1), h - h * m_histogram[size_t(channel)][i]);
        path.lineTo(w, h);
        path.closeSubpath();
        QColor fill = m_type == 0 && m_curveHistogram ? QColor(200, 200, 200) : kColours[channel];
        fill.setAlphaF(m_type == 0 ? 0.35 : 0.55);
        painter.fillPath(path, fill);
    }
}
