/*
 * Keeps a small mask thumbnail up to date without blocking the main thread. updateMaskPreview()
 * chooses between a background render, the mask-off picture, the missing-mask pattern and a white
 * picture for a mask whose painting has begun. Background and fitted-size answers return through
 * asyncMain() and are checked against the generation number before they touch the view. Requests,
 * the generation counter and the queue pointer have no lock and belong to the main thread.
 */
#include "Classes/Masks/QXMaskPreviewController.h"

#include "Platform/QXDispatch.h"
#include "Platform/QXOperationQueue.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXIPImage.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <atomic>

namespace {

constexpr int kPatternSide = 37;

// Orientations 5 to 8 swap width and height, so sizes have to be transposed between stored and
// upright form.
bool turnedAQuarter(quint64 orientation)
{
    return orientation > 4;
}

// Works from its arguments alone, because it runs on the preview queue. The box is in stored
// orientation: for orientation 6 a 15 × 19 box is rendered, and the turn makes the result fit 19 ×
// 15.
QImage renderMask(const std::shared_ptr<QXIPLayer>& layer, QSizeF box, quint64 orientation)
{
    const auto image = layer->getMaskImageWithBackgroundColor(Qt::black, Qt::white, box);
    if (!image)
        return {};
    QImage pixels = image->image();
    if (orientation != 1 && !pixels.isNull()) {
        // The engine answers in the stored orientation; the thumbnail stands upright.
        QTransform turn;
        switch (orientation) {
        case 3: case 4: turn.rotate(180); break;
        case 5: case 6: turn.rotate(90); break;
        case 7: case 8: turn.rotate(270); break;
        default: break;
        }
        pixels = pixels.transformed(turn);
        // The mirror comes after the turn. For orientation 5 the quarter turn followed by a
        // left-right flip moves pixel (x, y) to (y, x), a plain transpose.
        if (orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7)
            pixels = pixels.mirrored(true, false);
    }
    return pixels;
}

} // namespace

QXMaskImageView::QXMaskImageView(QWidget* parent)
    : QWidget(parent)
{
}

void QXMaskImageView::setAssociatedLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    // The same layer set again leaves the current image as it is.
    if (m_layer.lock() == layer)
        return;
    m_layer = layer;
    updateMaskImage();
}

void QXMaskImageView::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void QXMaskImageView::updateMaskImage()
{
    // An enabled or missing mask leaves the image unchanged, so switching a mask back on needs a
    // new render from the controller.
    const auto layer = associatedLayer();
    if (layer && layer->hasMask() && !layer->maskEnabled())
        setImage(QXMaskPreviewController::maskOffImage());
}

void QXMaskImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Drawn unscaled from the top left corner, so a picture larger than the widget is cut off.
    painter.drawImage(QRectF(QPointF(), QSizeF(m_image.size())), m_image);
}

void QXMaskImageView::mousePressEvent(QMouseEvent* event)
{
    const auto layer = associatedLayer();
    if (event->button() == Qt::RightButton) {
        // A right press ends here even without a callback and never reaches the base class.
        if (showMaskMenu)
            showMaskMenu(layer, 1, event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier) && layer && layer->hasMask()) {
        if (toggleMask)
            toggleMask(layer);
        updateMaskImage();
        return;
    }
    QWidget::mousePressEvent(event);
}

QXMaskPreviewController::QXMaskPreviewController(QWidget* parent)
    : QWidget(parent)
    , m_view(new QXMaskImageView(this))
    , m_renderer(renderMask)
{
    m_scheduled.setSingleShot(true);
    m_scheduled.setInterval(kCoalesceMs);
    QObject::connect(&m_scheduled, &QTimer::timeout, this, [this] { updateMaskPreview(); });
}

// Does not wait for a running render; its answer finds the QPointer guard empty and is dropped.
QXMaskPreviewController::~QXMaskPreviewController()
{
    retireQueue();
}

void QXMaskPreviewController::setLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    m_layer = layer;
    m_view->setAssociatedLayer(layer);
    updateMaskPreview();
}

QSizeF QXMaskPreviewController::box() const
{
    return turnedAQuarter(m_orientation) ? QSizeF(15, 19) : QSizeF(19, 15);
}

void QXMaskPreviewController::retireQueue()
{
    if (!m_queue)
        return;
    // A render already running is not waited for: the old queue ends itself once it is done,
    // and its result is dropped by the generation check.
    std::shared_ptr<QXOperationQueue> old(m_queue.release());
    // Cancelling has to come first, or the closing operation added next would be cancelled with
    // the rest. That operation holds the last reference to the queue.
    old->cancelAllOperations();
    old->addOperation([old]() mutable { old.reset(); });
}

QXOperationQueue& QXMaskPreviewController::queue()
{
    if (!m_queue)
        m_queue = std::make_unique<QXOperationQueue>(QStringLiteral("ipq_maskPreview"));
    return *m_queue;
}

void QXMaskPreviewController::scheduleMaskPreviewUpdate()
{
    // Calls at 0, 100 and 150 ms lead to one update at 350 ms.
    m_scheduled.start(); // restarting drops the pending update
}

void QXMaskPreviewController::show(const QImage& image)
{
    m_view->setImage(image);
    // The widget takes the picture's size, and a null picture shrinks it to nothing.
    m_view->setFixedSize(image.isNull() ? QSize(0, 0) : image.size());
}

void QXMaskPreviewController::updateMaskPreview()
{
    // A direct update makes a scheduled one pointless. Raising the generation then outdates the
    // answers still on their way, including those that retiring the queue cannot stop.
    m_scheduled.stop();
    const quint64 generation = ++m_generation;
    retireQueue();
    const QSizeF box = this->box();
    const auto layer = this->layer();
    // Only the latest request shows its answer. The guard is taken here, on the main thread.
    const auto answer = [guard = QPointer<QXMaskPreviewController>(this), generation](auto work) {
        return whileAlive(guard, [generation, work = std::move(work)](QXMaskPreviewController* self) {
            // If request 7 finishes after request 8 was made, 7 no longer equals the counter and
            // its answer is ignored.
            if (self->m_generation == generation)
                work(self);
        });
    };

    if (layer && layer->hasMask()) {
        if (!layer->maskEnabled()) {
            // Sets the picture without a render and without resizing the widget.
            m_view->updateMaskImage();
            return;
        }
        // The operation gets copies and a weak layer, so it reads no member from the queue's
        // thread and does not keep a removed layer alive.
        std::weak_ptr<QXIPLayer> weakLayer = layer;
        const quint64 orientation = m_orientation;
        Renderer renderer = m_renderer;
        ++m_renderCount;
        queue().addOperation([weakLayer, box, orientation, renderer, answer] {
            const auto target = weakLayer.lock();
            const QImage image = target ? renderer(target, box, orientation) : QImage();
            qxdispatch::asyncMain(answer([weakLayer, image](QXMaskPreviewController* self) {
                const auto now = weakLayer.lock();
                // The mask may have been removed or switched off while the render ran, so the
                // layer is asked again on the main thread.
                if (!image.isNull() && now && now->hasMask() && now->maskEnabled())
                    self->show(image);
                else
                    self->m_view->setImage(noMaskPattern());
            }));
        });
        return;
    }
    // Reached when hasMask() is false, yet a mask object may exist with painting begun; that case
    // gets the white picture instead of the pattern.
    const bool painting = layer && layer->mask() && layer->mask()->paintingStarted();
    if (!layer) {
        show(noMaskImageCroppedForFitSize(box));
        return;
    }
    const quint64 orientation = m_orientation;
    layer->getMaskFittedToSize(box, [answer, painting, orientation](QSizeF fitted) {
        qxdispatch::asyncMain(answer([painting, orientation, fitted](QXMaskPreviewController* self) {
            if (!painting) {
                self->show(self->noMaskImageCroppedForFitSize(fitted));
                return;
            }
            QSize size = fitted.toSize();
            if (turnedAQuarter(orientation))
                size.transpose();
            QImage white;
            if (size.width() > 0 && size.height() > 0) {
                white = QImage(size, QImage::Format_ARGB32_Premultiplied);
                white.fill(Qt::white);
            }
            self->show(white);
        }));
    });
}

QImage QXMaskPreviewController::noMaskImageCroppedForFitSize(QSizeF size) const
{
    // Turns a stored size upright: 15 × 19 at orientation 6 becomes 19 × 15.
    if (turnedAQuarter(m_orientation))
        size.transpose();
    const QSize side(std::max(0, int(std::lround(size.width()))), std::max(0, int(std::lround(size.height()))));
    if (side.isEmpty())
        return {};
    QImage image(side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The pattern is copied once at its own size, so a target beyond 37 pixels stays transparent
    // there.
    painter.drawImage(QRectF(0, 0, kPatternSide, kPatternSide), noMaskPattern(),
                      QRectF(0, 0, kPatternSide, kPatternSide));
    return image;
}

QImage QXMaskPreviewController::noMaskPattern()
{
    // "layer_cell_no_mask": a grey checker standing for a missing mask.
    static const QImage pattern = [] {
        QImage image(kPatternSide, kPatternSide, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        // Cells start at 0, 4 and so on up to 36; the last one is clipped to a single pixel, so
        // every pixel gets painted.
        for (int y = 0; y < kPatternSide; y += 4)
            for (int x = 0; x < kPatternSide; x += 4)
                painter.fillRect(x, y, 4, 4, ((x + y) / 4) % 2 ? QColor(0x6a, 0x6a, 0x6a) : QColor(0x9a, 0x9a, 0x9a));
        return image;
    }();
    return pattern;
}

QImage QXMaskPreviewController::maskOffImage()
{
    // "mask_off": a struck-through box.
    static const QImage image = [] {
        QImage off(19, 15, QImage::Format_ARGB32_Premultiplied);
        off.fill(QColor(0x3a, 0x3a, 0x3a));
        QPainter painter(&off);
        painter.setPen(QPen(QColor(0xd0, 0x40, 0x40), 1.5));
        painter.drawLine(2, 13, 17, 2);
        return off;
    }();
    return image;
}
