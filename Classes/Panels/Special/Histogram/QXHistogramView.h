#pragma once

#include <QImage>
#include <QVector>
#include <QWidget>

#include <array>
#include <memory>

class QXOperationQueue;

// The histogram drawn behind the curve editor: counted on the view's own serial queue
// when the image or the channel changes (a newer request drops an older result), drawn
// on the main thread. Type 0 shows the three colour channels, 1–3 red, green or blue.
class QXHistogramView : public QWidget {
public:
    static constexpr int kBins = 256;
    using Histogram = std::array<QVector<double>, 3>;

    explicit QXHistogramView(QWidget* parent = nullptr);
    ~QXHistogramView() override;

    void setImage(const QImage& image);
    QImage image() const { return m_image; }
    quint64 type() const { return m_type; }
    void setType(quint64 type);
    bool isCurveHistogram() const { return m_curveHistogram; }
    void setCurveHistogram(bool curve);
    // The last counted histogram (normalised to its highest bin), empty before the first.
    const Histogram& histogram() const { return m_histogram; }

    static Histogram count(const QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void recompute();

    QImage m_image;
    quint64 m_type = 0;
    bool m_curveHistogram = false;
    quint64 m_generation = 0;
    Histogram m_histogram;
    std::unique_ptr<QXOperationQueue> m_queue;
};
