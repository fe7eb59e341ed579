// The object-erase tool's side of the processor (it works on a processor over the rasterized
// image): the erase layer whose mask is the painted area, the erase itself (size check, render,
// inpainting, result layer) and the denoise result layer made from a second processor's render.
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/ComputeUnits/MaskComputeUnit.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "ravx/inpaint/InpaintImage.h"
#include "ravx/render/ParallelFor.h"

#include <algorithm>
#include <cmath>

namespace {

// More than half of the picture painted leaves too little to fill it from; a mask painted
// everywhere leaves nothing.
bool eraseAreaIsSmallEnough(const ravx::MaskImage& mask)
{
    const float* values = mask.data();
    const size_t unpainted = size_t(std::count(values, values + mask.pixelCount(), 0.0f));
    return unpainted > 0 && float(mask.pixelCount()) / float(unpainted) <= 2.0f;
}

// What the inpainting's progress function gets as its context: the processor, weakly, since
// the inpainting runs on while the processor may go.
struct InpaintingContext {
    std::weak_ptr<QXRavxProcessor> processor;
};

void inpaintingProgress(double fraction, void* context)
{
    const std::weak_ptr<QXRavxProcessor> weak = static_cast<InpaintingContext*>(context)->processor;
    qxdispatch::asyncMain([weak, value = float(fraction)] {
        if (const auto processor = weak.lock())
            processor->updateProgress(value);
    });
}

QVariantMap layersListChangeInfo()
{
    return { { kQXChangeTypeStateInfoKey, QXRavxProcessor::kQXImageProcessorLayersListDidChange } };
}

QVariantMap addedIndexInfo(qsizetype index)
{
    return { { QXRavxProcessor::kQXImageProcessorAddedLayersIndexes, QVariantList { QVariant::fromValue(qint64(index)) } } };
}

// The fill is made on perceptual values (a gamma of 2.2 over the render's linear light), as the
// eye compares them: in linear light the patch search and the smooth base lean towards the bright
// parts of a texture, and the fill comes out lighter than its surround with a dark rim.
constexpr float kPerceptualGamma = 2.2f;

float encoded(float v) { return std::copysign(std::pow(std::fabs(v), 1 / kPerceptualGamma), v); }
float decoded(float v) { return std::copysign(std::pow(std::fabs(v), kPerceptualGamma), v); }

std::shared_ptr<ravx::RGBImageData> perceptualCopy(const ravx::RGBImageData& linear)
{
    auto out = std::make_shared<ravx::RGBImageData>(linear.size(), ravx::Unfilled, linear.colorProfile());
    // Three powers a pixel over the whole picture: rows side by side.
    ravx::render::parallelFor(linear.height(), [&](int y) {
        const ravx::PixelRGB<float>* from = linear.row(y);
        ravx::PixelRGB<float>* to = out->row(y);
        for (int x = 0; x < linear.width(); ++x)
            to[x] = { encoded(from[x].r), encoded(from[x].g), encoded(from[x].b) };
    });
    return out;
}

// Back to linear light inside the filled area; everywhere else the render's own pixels, exactly.
void restoreLinear(ravx::RGBImageData& filled, const ravx::RGBImageData& linear, const ravx::MaskImage& area)
{
    ravx::render::parallelFor(filled.height(), [&](int y) {
        ravx::PixelRGB<float>* p = filled.row(y);
        const ravx::PixelRGB<float>* source = linear.row(y);
        const float* painted = area.row(y);
        for (int x = 0; x < filled.width(); ++x)
            p[x] = painted[x] > 0
                ? ravx::PixelRGB<float> { decoded(p[x].r), decoded(p[x].g), decoded(p[x].b) }
                : source[x];
    });
}

bool isCropped(const std::optional<QXTCropDescription>& crop)
{
    return crop && !crop->isIdentity();
}

} // namespace

void QXRavxProcessor::updateProgress(float) { }

// ---- the erase layer

void QXRavxProcessor::makeNewEraseLayer()
{
    const auto layer = createLayer();
    if (!layer)
        return;
    layer->createMask();
    layer->mask()->clearMaskWithNextDelete(false);
    layer->setName(QXSLocalization::localizedStringForKey(kEraseLayerNameKey));
    setEditedLayer(layer);
    setShowMask(true);
    setActiveLayer(layer);
    layer->mask()->createBrushController();
}

void QXRavxProcessor::clearEraseLayer()
{
    if (m_layers.isEmpty())
        return;
    const auto top = m_layers.last();
    top->mask()->clearMaskWithNextDelete(false);
    top->markMaskDidChange();
    setShowMask(true);
    m_activeLayer = top;
    m_editedLayer = top;
    m_hasEditedLayer = top != nullptr;
}

// ---- erase

void QXRavxProcessor::applyErase(LayerCompletion completion, EraseErrorHandler error)
{
    const std::shared_ptr<QXIPLayer> eraseLayer = m_editedLayer;
    const std::shared_ptr<ravx::BaseLayer> eraseCppLayer = eraseLayer ? eraseLayer->cppLayer() : nullptr;
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    const auto refuse = [weak, error] {
        qxdispatch::asyncMain(whileAlive(weak, [error](const auto& self) {
            if (error)
                error(QXSLocalization::localizedStringForKey(kEraseCantBeDoneTitleKey),
                      QXSLocalization::localizedStringForKey(kEraseAreaTooLargeMessageKey));
            self->decreaseProcessingCounter();
        }));
    };
    performOnImageProcessingQueue(
        [weak, eraseLayer, eraseCppLayer, completion, refuse] {
            auto self = weak.lock();
            if (!self)
                return;
            self->increaseProcessingCounterOnMain();
            // Without an erase layer and its mask there is no painted area to go by.
            const auto painted = eraseCppLayer ? eraseCppLayer->mask() : nullptr;
            if (!painted || !eraseAreaIsSmallEnough(*painted)) {
                refuse();
                return;
            }
            ravx::ImageProcessor& engine = *self->m_cppProcessor;
            const ravx::_Size<int> size = self->wholeImageRenderSize();
            // The painted layer itself stays out of the picture.
            const bool wasEnabled = eraseCppLayer->isEnabled();
            eraseCppLayer->setEnabled(false);
            const bool rendered = engine.startProcessing(wholeImageRenderSettings(size));
            const auto last = rendered ? engine.getLastResult() : nullptr;
            // Held, not copied: the engine renders over its last result only while nobody else holds it.
            const std::shared_ptr<const ravx::RGBImageData> source = last;
            eraseCppLayer->setEnabled(wasEnabled);
            if (!source || source->isEmpty()) {
                refuse();
                return;
            }
            // The painted area in the picture's pixel grid (canvas mask → cropped render).
            // The unit only reads its source: its working image is a picture of its own.
            ravx::MaskComputeUnit unit(std::const_pointer_cast<ravx::MaskImage>(painted));
            ravx::ImageTransformSettings settings;
            settings.canvasSize = engine.canvasSize();
            settings.roi = { 0.0f, 0.0f, float(size.width), float(size.height) };
            settings.outputSize = size;
            settings.transformMode = 0;
            settings.crop = engine.getCropDescription();
            unit.setTransform(settings);
            const std::shared_ptr<const ravx::MaskImage> area = unit.workingImage();
            engine.clearCache();
            if (!area || area->size() != source->size()) {
                refuse();
                return;
            }
            const auto cancel = self->m_inpaintingCancelFlag;
            // The queue is free again while the inpainting works on its own copies; the processor
            // is not held meanwhile.
            qxdispatch::asyncMain([self = std::move(self)] {});
            qxdispatch::asyncGlobal([weak, eraseLayer, completion, refuse, source, area, cancel] {
                InpaintingContext context { weak };
                int status = ravx::InpaintResultSuccess;
                // Filled in place: the perceptual copy becomes the result, no second 24 MP buffer.
                const std::shared_ptr<ravx::RGBImageData> destination = perceptualCopy(*source);
                const int result = ravx::inpaint_image(destination, destination, area, kEraseInpaintMethod,
                                                       kEraseInpaintParameter, cancel.get(), &inpaintingProgress,
                                                       &status, &context);
                // Only a success leaves a finished picture: a cancelled or failed fill is no result.
                if (result != ravx::InpaintResultSuccess) {
                    refuse();
                    return;
                }
                restoreLinear(*destination, *source, *area);
                qxdispatch::asyncMain([weak, eraseLayer, completion, refuse, destination] {
                    const auto self = weak.lock();
                    if (!self)
                        return;
                    // Below the erase layer, which moves up by one.
                    const qsizetype at = self->indexOfLayer(eraseLayer);
                    const auto layer = self->insertResultLayer(destination, kErasedImageLayerNameKey,
                                                               at < 0 ? self->m_layers.size() : at, false);
                    if (!layer) {
                        // Nothing was inserted: the decrease comes with the refusal.
                        refuse();
                        return;
                    }
                    if (completion)
                        completion(layer);
                    self->decreaseProcessingCounter();
                });
            });
        },
        false);
}

std::shared_ptr<QXIPLayer> QXRavxProcessor::insertResultLayer(const std::shared_ptr<const ravx::RGBImageData>& image,
                                                              const QString& nameKey, qsizetype index,
                                                              bool announceActiveLayer)
{
    const auto layer = image ? QXIPLayer::initWithImageData<QXIPImageLayer>(image) : nullptr;
    if (!layer)
        return nullptr;
    layer->setName(QXSLocalization::localizedStringForKey(nameKey));
    // One announcement, once the insertion is known to have happened.
    const bool notifyWas = m_notify;
    if (notifyWas)
        setNotify(false);
    addLayer(layer, quint64(index));
    if (notifyWas)
        setNotify(true);
    if (indexOfLayer(layer) != index)
        return nullptr;
    if (m_notify) {
        m_notificationQueue->queueNotificationWithInfo(layersListChangeInfo(), true);
        QXNotificationCenter::defaultCenter().postOnMainThread(kQXImageProcessorLayersListDidChange, this,
                                                               addedIndexInfo(index));
    }
    m_activeLayer = layer;
    m_editedLayer = layer;
    m_hasEditedLayer = layer != nullptr;
    if (announceActiveLayer) {
        layer->setActive(true);
        setNeedsDisplayWithInfo(QVariantMap { { kQXChangeTypeStateInfoKey, kQXImageProcessorActiveLayerDidChange } });
        QXNotificationCenter::defaultCenter().postOnMainThread(kQXImageProcessorActiveLayerDidChange, this);
    } else {
        layer->setActive(true, true);
    }
    if (isCropped(cropDescription()))
        layer->setTextureScaleMode(1);
    return layer;
}

// ---- denoise

void QXRavxProcessor::applyDenoise(const std::shared_ptr<QXRavxProcessor>& processor, LayerCompletion completion)
{
    if (!processor)
        return;
    const std::weak_ptr<QXRavxProcessor> weakSource = processor;
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    processor->performOnImageProcessingQueue(
        [weakSource, weak, completion] {
            auto source = weakSource.lock();
            if (!source)
                return;
            ravx::ImageProcessor& engine = *source->m_cppProcessor;
            // The render size of every whole-picture render: the crop's when there is one, so the
            // region never reaches outside the cropped picture.
            const bool rendered = engine.startProcessing(wholeImageRenderSettings(source->wholeImageRenderSize()));
            const auto last = rendered ? engine.getLastResult() : nullptr;
            const std::shared_ptr<const ravx::RGBImageData> picture = last ? last->copy(ravx::RectZero) : nullptr;
            engine.clearCache();
            qxdispatch::asyncMain([source = std::move(source), weak, completion, picture] {
                const auto self = weak.lock();
                if (!self)
                    return;
                // Just above the active layer; with none, at the top.
                const qsizetype active = self->indexOfLayer(self->m_activeLayer.get());
                const auto layer = self->insertResultLayer(picture, kDenoiseLayerNameKey,
                                                           active < 0 ? self->m_layers.size() : active + 1, true);
                if (completion)
                    completion(layer);
            });
        },
        false);
}
