// What tools and services get instead of the document's processor: a clone-and-stamp processor
// over the rendered image, a processor over the rasterized image, the luminosity mask, plain
// copies, and the engine's preview and background processors of an image layer. Each takes its
// snapshot on the processing queue, behind every change queued before it; new processors are
// put together and handed out on the main thread, where their layer lists live.
#include "Platform/QXDispatch.h"
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessor.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Masks/QXIPMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "ravx/core/ThreadPool.h"
#include "ravx/processor/ImageLayer.h"

#include <cmath>

namespace {

// Luminance weights of the working colour space.
constexpr float kLumaR = 0.2126f, kLumaG = 0.7152f, kLumaB = 0.0722f;
constexpr size_t kLuminosityGrain = 4096;

// Where an image layer has pixels in a render of `roi` at `size`: a copy of the layer is laid
// out for that view, so the live layer's working images stay as the last screen render left them.
std::shared_ptr<ravx::MaskImage> coverageOfImageLayer(const ravx::BaseLayer& layer, const ravx::ImageProcessor& engine,
                                                      const ravx::_Size<int>& size)
{
    const auto copy = layer.copy();
    ravx::ImageTransformSettings settings = copy->transformSettings();
    settings.canvasSize = engine.canvasSize();
    settings.roi = { 0.0f, 0.0f, float(size.width), float(size.height) };
    settings.outputSize = size;
    settings.crop = engine.getCropDescription();
    if (settings.transformMode == 0)
        settings.orientation = engine.orientation();
    copy->setTransformSettings(settings);
    return static_cast<const ravx::ImageLayer&>(*copy).processWorkingMask();
}

} // namespace

ravx::_Size<int> QXRavxProcessor::wholeImageRenderSize() const
{
    const ravx::CropDescription& crop = m_cppProcessor->getCropDescription();
    return crop != ravx::CropDescriptionNone ? crop.rect.size() : m_cppProcessor->canvasSize();
}

ravx::ImageProcessorSettings QXRavxProcessor::wholeImageRenderSettings(const ravx::_Size<int>& size, bool applyCrop)
{
    ravx::ImageProcessorSettings settings;
    settings.roi = { 0.0f, 0.0f, float(size.width), float(size.height) };
    settings.updateRect = ravx::RectZero;
    settings.fitSize = size;
    settings.applyCrop = applyCrop;
    settings.lowResolution = false;
    settings.useCache = false;
    settings.isExport = true;
    settings.quickPreview = false;
    return settings;
}

void QXRavxProcessor::obtainCloneAndStampProcessor(
    std::function<void(std::shared_ptr<QXCloneAndStampProcessor>)> completion)
{
    using Self = std::shared_ptr<QXRavxProcessor>;
    processThenDeliver(
        [](const Self& self) {
            ravx::ImageProcessor& engine = *self->m_cppProcessor;
            const ravx::_Size<int> size = self->wholeImageRenderSize();
            engine.startProcessing(wholeImageRenderSettings(size));
            const auto image = engine.getLastResult();
            // Where the picture has pixels: every image layer's coverage, united.
            std::shared_ptr<ravx::MaskImage> processMask;
            if (image) {
                for (const auto& layer : engine.layers()) {
                    if (layer->kind() != ravx::LayerKindImage)
                        continue;
                    const auto coverage = coverageOfImageLayer(*layer, engine, image->size());
                    if (!coverage || coverage->size() != image->size())
                        continue;
                    if (!processMask) {
                        processMask = coverage;
                        continue;
                    }
                    float* united = processMask->data();
                    const float* other = coverage->data();
                    for (size_t i = 0; i < processMask->pixelCount(); ++i)
                        united[i] = std::min(1.0f, std::max(0.0f, united[i] + other[i]));
                }
            }
            return std::pair(image, processMask);
        },
        // The last result is handed over as it is: the clone processor makes its own copy. It
        // is made on the main thread, where its calls belong.
        [completion](const Self&, auto result) {
            auto clone = QXCloneAndStampProcessor::create(result.first, result.second);
            if (completion)
                completion(std::move(clone));
        },
        true);
}

void QXRavxProcessor::obtainProcessorWithRasterizedImage(ProcessorCompletion completion)
{
    using Self = std::shared_ptr<QXRavxProcessor>;
    processThenDeliver(
        [](const Self& self) {
            ravx::ImageProcessor& engine = *self->m_cppProcessor;
            // The clipping overlays are for the screen: they never enter the pixels.
            const bool cold = engine.showColdPixels(), hot = engine.showHotPixels();
            if (cold)
                engine.setShowColdPixels(false);
            if (hot)
                engine.setShowHotPixels(false);
            engine.startProcessing(wholeImageRenderSettings(self->wholeImageRenderSize()));
            const auto image = engine.getLastResult();
            if (cold)
                engine.setShowColdPixels(true);
            if (hot)
                engine.setShowHotPixels(true);
            return image;
        },
        [completion](const Self& self, auto image) {
            std::shared_ptr<QXRavxProcessor> rasterized;
            if (const auto layer = image ? QXIPLayer::initWithImageData<QXIPImageLayer>(image) : nullptr) {
                rasterized = self->newProcessorOfSameClass();
                rasterized->setInitialLayer(layer);
                // Renders are of the picture as stored: the new one is shown turned the same way.
                rasterized->setOrientation(self->orientation());
            }
            if (completion)
                completion(rasterized);
        },
        true);
}

void QXRavxProcessor::obtainLuminosityMask(std::function<void(std::shared_ptr<QXIPMask>)> completion)
{
    if (m_obtainLuminosityMaskOperation)
        m_obtainLuminosityMaskOperation->cancel();
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    // The work looks at its own operation once more on the main thread, where a newer request
    // may have cancelled it meanwhile.
    auto itself = std::make_shared<std::weak_ptr<QXOperation>>();
    auto pending = std::make_shared<std::function<void(std::shared_ptr<QXIPMask>)>>(std::move(completion));
    auto operation = std::make_shared<QXOperation>([weak, pending, itself](QXOperation&) {
        auto self = weak.lock();
        if (!self)
            return;
        ravx::ImageProcessor& engine = *self->m_cppProcessor;
        const ravx::_Size<int> canvas = engine.canvasSize();
        std::shared_ptr<QXIPMask> mask;
        if (engine.startProcessing(wholeImageRenderSettings(canvas, false))) {
            const auto image = engine.getLastResult();
            if (image && image->size() == canvas) {
                std::vector<float> values(image->pixelCount());
                const ravx::PixelRGB<float>* pixels = image->data();
                ravx::ThreadPool::shared().parallelFor(values.size(), kLuminosityGrain, [&](size_t begin, size_t end) {
                    for (size_t i = begin; i < end; ++i) {
                        const float l = kLumaR * pixels[i].r + kLumaG * pixels[i].g + kLumaB * pixels[i].b;
                        // Not-a-number fails both tests and becomes 0.
                        values[i] = l >= 1.0f ? 1.0f : (l > 0.0f ? l : 0.0f);
                    }
                });
                mask = std::make_shared<QXIPMask>(QSizeF(canvas.width, canvas.height), std::move(values));
            }
        }
        qxdispatch::asyncMain([self = std::move(self), held = itself->lock(), pending, mask] {
            if (held && !held->isCancelled() && *pending)
                std::exchange(*pending, nullptr)(mask);
        });
    });
    *itself = operation;
    m_obtainLuminosityMaskOperation = operation;
    m_obtainLuminosityMaskCompletion = pending;
    m_imageProcessingQueue->addOperation(operation);
}

void QXRavxProcessor::obtainCopyAndDisableShowMask(bool disableShowMask, bool useCache, bool workInBackground,
                                                   ProcessorCompletion completion, bool sync)
{
    if (!isLoaded())
        return;
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    performOnImageProcessingQueue(
        [weak, disableShowMask, useCache, workInBackground, completion] {
            auto self = weak.lock();
            if (!self) {
                qxdispatch::asyncMain([completion] {
                    if (completion)
                        completion(nullptr);
                });
                return;
            }
            auto engineCopy = std::make_shared<ravx::ImageProcessor>(*self->m_cppProcessor);
            if (disableShowMask)
                engineCopy->setShowMaskLayer(nullptr);
            // The copy's model and its user-interface state are made where they live.
            qxdispatch::asyncMain([self = std::move(self), engineCopy = std::move(engineCopy), useCache,
                                   workInBackground, completion]() mutable {
                auto copy = self->newProcessorOfSameClass();
                copy->adoptRavxProcessor(std::move(engineCopy));
                copy->setProcessorCacheEnabled(useCache);
                std::shared_ptr<QXIPImage> lowRes;
                {
                    std::lock_guard lock(self->m_mutex);
                    lowRes = self->m_originalLowResImage;
                }
                copy->setOriginalLowResImage(lowRes);
                copy->setWorkInBackground(workInBackground);
                copy->setOrientation(self->orientation());
                copy->setCanvasSize(self->canvasSize());
                copy->selectLayerAtActiveIndexOf(*self);
                if (completion)
                    completion(std::move(copy));
            });
        },
        sync);
}

void QXRavxProcessor::obtainSyncronizedCopy(ProcessorCompletion completion, bool useCache, bool workInBackground)
{
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    obtainCopyAndDisableShowMask(
        false, useCache, workInBackground,
        [weak, completion](std::shared_ptr<QXRavxProcessor> copy) {
            const auto self = weak.lock();
            std::shared_ptr<QXRavxProcessor> paired;
            if (self && copy) {
                copy->setLocalCacheDisabled(true);
                if (copy->syncWithProcessor(self))
                    paired = std::move(copy);
            }
            if (completion)
                completion(std::move(paired));
        },
        false);
}

void QXRavxProcessor::obtainImageLayerPreviewAndBackgroundProcessors(
    std::function<void(std::shared_ptr<QXRavxProcessor>, std::shared_ptr<QXRavxProcessor>)> completion,
    const std::shared_ptr<QXIPLayer>& layer)
{
    if (!completion || !layer || layer->isAdjustmentLayer())
        return;
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    const std::shared_ptr<ravx::BaseLayer> cppLayer = layer->cppLayer();
    performOnImageProcessingQueue(
        [weak, completion, cppLayer] {
            auto self = weak.lock();
            if (!self)
                return;
            auto engines = self->m_cppProcessor->getImageLayerPreviewAndBackgroundProcessors(cppLayer);
            qxdispatch::asyncMain([self = std::move(self), engines = std::move(engines), completion]() mutable {
                const auto wrap = [](std::shared_ptr<ravx::ImageProcessor> engine) -> std::shared_ptr<QXRavxProcessor> {
                    if (!engine)
                        return nullptr;
                    // The plain class, whatever variant asks.
                    auto processor = createWithRavxProcessor<QXRavxProcessor>(std::move(engine));
                    processor->setLowResMode(true);
                    return processor;
                };
                completion(wrap(std::move(engines.first)), wrap(std::move(engines.second)));
            });
        },
        false);
}
