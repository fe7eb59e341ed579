#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <array>
#include <memory>
#include <mutex>

class QXImageProtocol;
class QXOperationQueue;

// The histogram of an image drawn as a picture at the view's pixel size: computed on the
// view's own serial queue whenever the image or the type changes (a newer request cancels
// what is queued, and a cancelled computation is never shown), then drawn as one scaled image
// over whatever lies behind the view. A click cycles the type while the widget is enabled.
class QXHistogramView : public QWidget {
public:
    enum Type : qint8 { RGB = 0, Red = 1, Green = 2, Blue = 3, Luminance = 4 };
    static constexpr int kBins = 256;
    // Counters of one computation: 0 luminance, 1 red, 2 green, 3 blue.
    using Channels = std::array<std::array<quint32, kBins>, 4>;

    explicit QXHistogramView(QWidget* parent = nullptr);
    ~QXHistogramView() override;

    std::shared_ptr<QXImageProtocol> image() const { return m_image; }
    void setImage(const std::shared_ptr<QXImageProtocol>& image);
    qint8 type() const { return m_type; }
    void setType(qint8 type);
    bool curveHistogram() const { return m_curveHistogram; }
    void setCurveHistogram(bool curve) { m_curveHistogram = curve; }
    // The last computed picture; null before the first.
    QImage histogramImage() const { return m_histogramImage; }
    double backingScaleFactor() const { return m_backingScaleFactor; }
    QRectF viewBounds() const;

    // Starts a recomputation (done on every image or type change).
    void doUpdateHistogramImage();
    // The computation from the view's current bounds, scale and variant; null without a bitmap.
    QImage newHistogramImageFromImage(const std::shared_ptr<QXImageProtocol>& image, qint8 type) const;

    // The computation itself, on any thread: `pixelCount` is the source image object's
    // width × height, which sets the cap of the bars.
    static QImage histogramImage(
        const QImage& bitmap, quint64 pixelCount, qint8 type, QSize pictureSize, bool curve);
    // The bin of one channel value: below 0 and not-a-number count as 0, above 1 as 255.
    static int binForValue(float value);
    static Channels countChannels(const QImage& bitmap);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setHistogramImage(const QImage& image);
    void setViewBounds(const QRectF& bounds);
    QXOperationQueue& histogramCalcQueue();

    std::shared_ptr<QXImageProtocol> m_image;
    qint8 m_type = RGB;
    bool m_curveHistogram = false;
    QImage m_histogramImage;
    double m_backingScaleFactor = 1;
    mutable std::mutex m_boundsMutex;
    QRectF m_viewBounds;
    quint64 m_generation = 0;
    std::unique_ptr<QXOperationQueue> m_histogramCalcQueue;
};
