#pragma once

#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QXIPLayer;
class QXOperationQueue;

// Shows a layer's mask thumbnail. Shift-click toggles the mask (only when there is one); a
// right click asks for the mask menu of type 1.
class QXMaskImageView : public QWidget {
public:
    explicit QXMaskImageView(QWidget* parent = nullptr);

    std::shared_ptr<QXIPLayer> associatedLayer() const { return m_layer.lock(); }
    void setAssociatedLayer(const std::shared_ptr<QXIPLayer>& layer);
    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    // "mask_off" for a disabled mask; the thumbnail otherwise comes from the controller.
    void updateMaskImage();

    std::function<void(const std::shared_ptr<QXIPLayer>&)> toggleMask;  // the document's mask enable
    std::function<void(const std::shared_ptr<QXIPLayer>&, int type, QPoint globalPos)> showMaskMenu;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::weak_ptr<QXIPLayer> m_layer;
    QImage m_image;
};

// The thumbnail base of the layer row and the filter header. Renders on its own serial queue;
// each request carries a generation number and only the latest request's result is shown,
// so an older render finishing last never replaces a newer thumbnail.
class QXMaskPreviewController : public QWidget {
public:
    static constexpr int kCoalesceMs = 200;
    using Renderer = std::function<QImage(const std::shared_ptr<QXIPLayer>&, QSizeF box, quint64 orientation)>;

    explicit QXMaskPreviewController(QWidget* parent = nullptr);
    ~QXMaskPreviewController() override;

    std::shared_ptr<QXIPLayer> layer() const { return m_layer.lock(); }
    void setLayer(const std::shared_ptr<QXIPLayer>& layer);
    // The processor's image orientation (EXIF 1…8).
    void setOrientation(quint64 orientation) { m_orientation = orientation; }
    quint64 orientation() const { return m_orientation; }
    QXMaskImageView* maskImageView() const { return m_view; }

    // 19 × 15, or 15 × 19 for orientations turned a quarter.
    QSizeF box() const;
    void updateMaskPreview();
    // One update 0.2 s after the last of a burst.
    void scheduleMaskPreviewUpdate();
    // The missing-mask pattern cut to a fitted size (display orientation); null for size 0.
    QImage noMaskImageCroppedForFitSize(QSizeF size) const;

    // Tests replace the rendering (it runs on the controller's queue).
    void setRenderer(Renderer renderer) { m_renderer = std::move(renderer); }
    quint64 renderCount() const { return m_renderCount; }

    static QImage noMaskPattern();
    static QImage maskOffImage();

private:
    void show(const QImage& image);
    QXOperationQueue& queue();
    void retireQueue();

    std::weak_ptr<QXIPLayer> m_layer;
    quint64 m_orientation = 1;
    QXMaskImageView* m_view;
    std::unique_ptr<QXOperationQueue> m_queue;
    QTimer m_scheduled;
    Renderer m_renderer;
    quint64 m_generation = 0;
    quint64 m_renderCount = 0;
};
