// Loading an image file as the processor's initial layer, replacing the canvas image under the
// stack, and the two derived images of the original. Files are read on the processing queue;
// the layer list changes on the main thread only.
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/ImageIO/QXImageReader.h"

#include <QTransform>

bool QXRavxProcessor::configureInitialLayer(const std::shared_ptr<QXIPImageLayer>& layer, const QStringList& paths,
                                            bool fastRawPreview)
{
    // Further files are for processors that merge several images.
    return layer && !paths.isEmpty() && layer->configureWithImageAtURL(paths.first(), fastRawPreview);
}

// Shared first half of the queued loads. The read runs on the queue, then deliver runs on the main
// thread. A failed read is delivered too, with configured false, so each deliver callback has to
// test that flag before it installs the layer.
void QXRavxProcessor::loadInitialLayer(const QStringList& paths, bool fastRawPreview, LayerDelivery deliver)
{
    const auto layer = std::make_shared<QXIPImageLayer>();
    setLoadingLayer(layer);
    using Self = std::shared_ptr<QXRavxProcessor>;
    processThenDeliver(
        // The layer is in no tree yet: its reads run here, on the queue.
        [layer, paths, fastRawPreview](const Self& self) {
            // Lives only for this scope, so the hold covers the configure call and ends when it
            // returns.
            const QXImageReader::CompletionHold hold(self->holdsLoadCompletion());
            return self->configureInitialLayer(layer, paths, fastRawPreview);
        },
        // Installed on the main thread, where the list and its notifications live.
        [layer, deliver](const Self& self, bool configured) {
            deliver(self, layer, configured);
            // Another load may have put its own layer here in the meantime; only this load's entry
            // is cleared.
            if (self->loadingLayer() == layer)
                self->setLoadingLayer(nullptr);
        },
        false);
}

void QXRavxProcessor::startHeldLoadCompletion()
{
    // Without an initial layer, an engine image layer or a source image there is nothing to start,
    // and the call does nothing.
    const auto layer = initialLayer();
    const auto image = layer ? std::dynamic_pointer_cast<ravx::ImageLayer>(layer->cppLayer()) : nullptr;
    if (const auto source = image ? image->getSourceImage() : nullptr)
        source->source()->startHeldCompletion();
}

void QXRavxProcessor::loadImageFromURLs(const QStringList& paths, Completion completion)
{
    loadImageFromURLs(paths, QXImageReader::sharedReader()->isFastRawPreview(), true, std::move(completion));
}

// Runs in two rounds: the file is read and its layer installed, then the preview and thumbnail are
// made on the queue, and only after that is a layer activated and the completion called. The
// second round needs the installed layer, so it cannot be merged into the first.
void QXRavxProcessor::loadImageFromURLs(const QStringList& paths, bool useFastRaw, bool, Completion completion)
{
    using Self = std::shared_ptr<QXRavxProcessor>;
    clearMemory();
    loadInitialLayer(paths, useFastRaw, [completion](const Self& self, const auto& layer, bool configured) {
        // Early exits still call the completion, with null images and empty sizes, so a caller
        // waiting for it always hears back.
        const auto deliverNothing = [&completion] {
            if (completion)
                completion(nullptr, nullptr, nullptr, std::nullopt, QSizeF(), QRectF());
        };
        const auto image = std::dynamic_pointer_cast<ravx::ImageLayer>(layer->cppLayer());
        if (!image) {
            deliverNothing();
            return;
        }
        const auto source = image->getSourceImage();
        self->setCanvasSize(source ? QSizeF(source->width(), source->height()) : QSizeF());
        if (!configured) {
            deliverNothing();
            return;
        }
        layer->setName(self->initialLayerDefaultName());
        // originalLowResImage() returns its cached image when there is one; without this reset the
        // second round would deliver the preview of the previous picture.
        self->setOriginalLowResImage(nullptr);
        self->setInitialLayer(layer);
        self->processThenDeliver(
            [](const Self& self) {
                return std::pair(self->originalLowResImage(),
                                 QXIPImage::imageWithImageData(self->cppProcessor()->getOriginalThumbnail(),
                                                               QXImageColorSpaceUnspecified, 16, true));
            },
            [layer, completion](const Self& self, auto images) {
                // Either the image layer itself becomes the active one, or a new adjustment layer
                // is added at the end of the list and activated instead.
                const auto active
                    = self->useInitialLayerAsFirst() ? std::shared_ptr<QXIPLayer>(layer) : self->createLayer();
                self->setActiveLayer(active, true);
                QXNotificationCenter::defaultCenter().post(kQXImageProcessorImageDidLoad, self.get());
                // A cancelled read marks the processor invalid, yet the completion below still
                // receives the images.
                if (layer->readImageCanceled())
                    self->m_invalid = true;
                if (completion)
                    completion(images.first, images.second, nullptr, std::nullopt, QSizeF(), QRectF());
            },
            false);
    });
}

std::shared_ptr<QXIPImageLayer> QXRavxProcessor::loadImageFromURL(const QString& path)
{
    // The same reading as the queued road, on the calling thread.
    auto layer = std::make_shared<QXIPImageLayer>();
    // On failure the active layer and the cached preview stay as they were.
    if (!configureInitialLayer(layer, { path }, QXImageReader::sharedReader()->isFastRawPreview()))
        return nullptr;
    // Stored as the active layer directly: the caller installs it, nobody is told yet.
    m_activeLayer = layer;
    layer->setName(initialLayerDefaultName());
    setOriginalLowResImage(nullptr);
    return layer;
}

void QXRavxProcessor::loadImageAtURL(const QString& path, const QSizeF& fitSize,
                                     std::function<void(std::shared_ptr<QXIPImage>)> completion)
{
    loadInitialLayer({ path }, QXImageReader::sharedReader()->isFastRawPreview(),
                     [fitSize, completion](const auto& self, const auto& layer, bool configured) {
                         std::shared_ptr<QXIPImage> result;
                         if (configured) {
                             self->setCanvasSize(QSizeF());
                             // Must come before the wait below, which lets the pass queued by this
                             // call finish before the image is fetched.
                             self->setInitialLayer(layer);
                             // The engine list holds the new layer once the queued pass has run.
                             self->performOnImageProcessingQueue([] {}, true);
                             result = self->imageFittingSize(fitSize);
                         }
                         if (completion)
                             completion(result);
                     });
}

void QXRavxProcessor::applyNewCanvasImageFromURL(const QString& path, std::function<void(bool)> completion)
{
    // Read before the next line clears it; the delivery needs the old size to work out the scale.
    const QSizeF oldSize = canvasSize();
    setCanvasSize(QSizeF());
    loadInitialLayer({ path }, true, [oldSize, completion](const auto& self, const auto& layer, bool configured) {
        self->setOriginalLowResImage(nullptr);
        if (configured) {
            const auto old = self->initialLayer();
            // Taken before setInitialLayer(), after which initialLayer() no longer gives the old
            // layer.
            const auto transform = old ? old->affineTransform() : std::nullopt;
            layer->setName(old ? old->name() : self->initialLayerDefaultName());
            self->setInitialLayer(layer);
            // Example: going from 4000x3000 to 2000x1500 scales by 0.5 on both axes. The scale is
            // the right-hand factor, so it applies after the old placement, and an offset of (100,
            // 40) becomes (50, 20). With no old transform, or an empty size on either side, the
            // new layer's placement is left alone.
            const QSizeF newSize = self->canvasSize();
            // The placement follows the canvas: positions scale with its sides.
            if (transform && !oldSize.isEmpty() && !newSize.isEmpty())
                layer->setAffineTransform(*transform
                                          * QTransform::fromScale(newSize.width() / oldSize.width(),
                                                                  newSize.height() / oldSize.height()));
        }
        if (completion)
            completion(configured);
    });
}

// The mutex guards only the cache check and the store. It is not held while waiting for the queue,
// because jobs there call this method too and would block on it. A null result is not cached, so
// the next call tries again.
std::shared_ptr<QXIPImage> QXRavxProcessor::originalLowResImage()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_originalLowResImage)
            return m_originalLowResImage;
    }
    std::shared_ptr<const ravx::RGBImageData> data;
    performOnImageProcessingQueue([&] { data = originalImageForPreview(); }, true);
    if (!data)
        return nullptr;
    auto image = QXIPImage::imageWithImageData(std::move(data), QXImageColorSpaceUnspecified, 16, true);
    std::lock_guard lock(m_mutex);
    m_originalLowResImage = image;
    return image;
}

void QXRavxProcessor::setOriginalLowResImage(std::shared_ptr<QXIPImage> image)
{
    // The cropped image and its source are dropped under the same lock, so no reader holding the
    // mutex finds them beside a newly set original.
    std::lock_guard lock(m_mutex);
    m_originalLowResImage = std::move(image);
    m_originalCroppedLowResImage.reset();
    m_originalCroppedLowResSource.reset();
}

std::shared_ptr<QXIPImage> QXRavxProcessor::imageFittingSize(const QSizeF& size)
{
    const auto original = originalImage();
    // Rejecting an empty size here also keeps the divisions below from meeting a zero side.
    if (!original || size.isEmpty())
        return nullptr;
    const QSizeF canvas = canvasSize();
    const double rx = canvas.width() / size.width(), ry = canvas.height() / size.height();
    std::shared_ptr<const ravx::RGBImageData> data;
    // The larger ratio decides which side fills the box. A 4000x3000 canvas in a 1000x1000 box
    // gives rx 4 and ry 3, so the width becomes 1000 and the height 3000 / 4 = 750.
    const QSizeF fitted = rx > ry ? QSizeF(size.width(), canvas.height() / rx) : QSizeF(canvas.width() / ry, size.height());
    // Never enlarges: an 800x600 canvas in a 1000x1000 box has ratios 0.8 and 0.6 and is returned
    // unscaled. When a resize is needed, fractions of a pixel are cut off, not rounded.
    if (std::max(rx, ry) < 1 || fitted == canvas)
        data = original->imageData(ravx::SizeZero, ravx::RectZero, true);
    else
        data = original->resize({ int(fitted.width()), int(fitted.height()) }, ravx::RectZero, true);
    return QXIPImage::imageWithImageData(std::move(data), QXImageColorSpaceUnspecified, 16, true);
}
