/*
 * Answers questions about the picture and passes display switches to the engine, and carries masks
 * between layers through a clipboard. Work that reads the engine's images goes through the
 * processing queue, and calls that return a result wait for it there, which is why their lambdas
 * may capture locals by reference. The overlay setters keep a copy of each switch in the
 * processor, return early when nothing changes, and otherwise forward the value without needing
 * the caller's frame. Mask copy and paste share one clipboard name, taken from the document's
 * history, so without a history there is nothing to paste from.
 */
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Masks/QXIPMask.h"
#include "QXCore/ImageProcessing/QXMaskPasteboard.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "ravx/color/TemperatureTintPicker.h"
#include "ravx/core/MemoryManager.h"
#include "ravx/processor/ImageLayer.h"

#include <cmath>

// White balance picked from the image, the engine's pixel overlays and the document's mask
// clipboard.

namespace {

// Null both for a missing layer and for one whose engine layer is not an image layer, so callers
// need a single check.
std::shared_ptr<ravx::Image> sourceImageOf(const std::shared_ptr<QXIPLayer>& layer)
{
    if (!layer)
        return nullptr;
    const auto imageLayer = std::dynamic_pointer_cast<ravx::ImageLayer>(layer->cppLayer());
    return imageLayer ? imageLayer->getSourceImage() : nullptr;
}

} // namespace

// ---- picked white balance

std::shared_ptr<QXIPLayer> QXRavxProcessor::pickedTextureLayer() const
{
    // A document showing only its original (no active layer yet) is measured on the original.
    const std::shared_ptr<QXIPLayer> texture = getLastTextureLayer();
    return texture ? texture : std::static_pointer_cast<QXIPLayer>(initialLayer());
}

// Measures the pixel under a point given in canvas coordinates. The point is flipped vertically,
// taken through the layer's transform into image coordinates, checked against the full image size
// and only then scaled to the pixels at hand. On the early exits the two outputs are left as the
// caller passed them.
bool QXRavxProcessor::getTemperature(float& temperature, float& tint, const QPointF& pickedPoint)
{
    const std::shared_ptr<QXIPLayer> texture = pickedTextureLayer();
    // Without an image there is nothing to measure: the answer is no, never an unwritten yes.
    bool answer = false;
    performOnImageProcessingQueue(
        [&] {
            const auto image = sourceImageOf(texture);
            if (!image)
                return;
            // With a crop set, the flip uses the crop's height: in a crop 600 high, a pick at y =
            // 100 becomes row 500. Using the full canvas height would shift the sample vertically.
            const ravx::CropDescription& crop = m_cppProcessor->getCropDescription();
            const int canvasHeight
                = crop != ravx::CropDescriptionNone ? crop.rect.height : m_cppProcessor->canvasSize().height;
            // The canvas's origin is at the bottom left; the engine's rows run top down.
            const ravx::_Point<float> canvasPoint { float(pickedPoint.x()), float(canvasHeight) - float(pickedPoint.y()) };
            const ravx::_Point<float> inImage
                = texture->cppLayer()->transformSettings().transformPointToImageCoordinateSystem(canvasPoint);
            // The range is checked after rounding: in an image 4000 wide, x = 3999.6 rounds to
            // 4000 and is refused, while -0.4 rounds to zero and is accepted. The finite test
            // comes first because comparisons with NaN are false and would let it through to the
            // integer conversion.
            const float x = std::roundf(inImage.x), y = std::roundf(inImage.y);
            if (!std::isfinite(x) || !std::isfinite(y) || x < 0.0f || y < 0.0f || x >= float(image->width())
                || y >= float(image->height()))
                return;
            const ravx::ImageMetadata metadata = image->metadata();
            const auto pixels = image->imageData(ravx::SizeZero, ravx::RectZero, false);
            if (!pixels || pixels->width() <= 0 || pixels->height() <= 0)
                return;
            ravx::_Point<int> point { int(x), int(y) };
            // A reduced working copy (a preview or half-size decode) is sampled where the point falls on it.
            if (pixels->size() != image->size()) {
                point.x = int(std::roundf(x * (float(pixels->width()) / float(image->width()))));
                point.y = int(std::roundf(y * (float(pixels->height()) / float(image->height()))));
            }
            answer = ravx::getTemperatureTintForPickedPoint(pixels, metadata, point, temperature, tint);
        },
        true);
    return answer;
}

// Works from a colour already picked, so no pixel is read. The image is needed only for its
// default temperature and tint, against which the colour is judged; without one the answer is
// false and the outputs stay untouched.
bool QXRavxProcessor::getTemperature(float& temperature, float& tint, const QColor& pickedPointColor)
{
    const std::shared_ptr<QXIPLayer> texture = pickedTextureLayer();
    // The colour may be held in another model such as HSV or CMYK; converted once here, its
    // components are read as RGB fractions from 0 to 1.
    const QColor rgb = pickedPointColor.toRgb();
    bool answer = false;
    performOnImageProcessingQueue(
        [&] {
            const auto image = sourceImageOf(texture);
            if (!image)
                return;
            // Both start from fixed defaults, so they hold defined values whatever the engine call
            // below writes.
            float asShotTemperature = kDefaultPickedTemperature, asShotTint = kDefaultPickedTint;
            ravx::getDefaultTemperatureTint(image, asShotTemperature, asShotTint);
            grfx_temperature_tint_for_picked_point(float(rgb.redF()), float(rgb.greenF()), float(rgb.blueF()),
                                                   asShotTemperature, asShotTint, &temperature, &tint);
            answer = true;
        },
        true);
    return answer;
}

// ---- pixel overlays

void QXRavxProcessor::setShowMask(bool show)
{
    // Unlike the pixel overlays, this switch does not reach the engine or ask for a redraw here;
    // observers of the notification have to act on it.
    if (show == m_showMask)
        return;
    m_showMask = show;
    QXNotificationCenter::defaultCenter().post(kQXImageProcessorMaskVisibilityDidChange, this);
}

void QXRavxProcessor::setShowHotPixels(bool show)
{
    setClippingOverlay(m_showHotPixels, show, &ravx::ImageProcessor::setShowHotPixels);
}

void QXRavxProcessor::setShowColdPixels(bool show)
{
    setClippingOverlay(m_showColdPixels, show, &ravx::ImageProcessor::setShowColdPixels);
}

// Shared path of the hot and cold pixel switches, which differ only in the field and the engine
// setter handed in. Setting the current value again causes no engine call, redraw or notification.
void QXRavxProcessor::setClippingOverlay(std::atomic<bool>& field, bool show,
                                         void (ravx::ImageProcessor::*engineSetter)(bool))
{
    if (show == field)
        return;
    field = show;
    // The value and the setter are captured by copy and the processor comes in as an argument, so
    // the lambda does not depend on this call still being on the stack.
    performWhileAlive(
        [show, engineSetter](const auto& self) { (self->m_cppProcessor.get()->*engineSetter)(show); });
    setNeedsDisplay();
    QXNotificationCenter::defaultCenter().post(kQXImageProcessorShowClippingDidChange, this);
}

void QXRavxProcessor::setOverlayPixelsType(quint64 type)
{
    if (type == m_overlayPixelsType)
        return;
    m_overlayPixelsType = type;
    // The engine is given only 0, 1 or 2. A type of 7 is stored as 7 but sent as 0, so a later
    // change from 7 to 5 still counts as a change and redraws.
    const int engineType = type == 1 || type == 2 ? int(type) : 0;
    performWhileAlive(
        [engineType](const auto& self) { self->m_cppProcessor->setOverlayPixelsType(engineType); });
    setNeedsDisplay();
}

// ---- mask clipboard

QString QXRavxProcessor::maskPasteboardName() const
{
    // The history's identifier ties the clipboard to the document. An empty name means there is no
    // clipboard, and both reading functions below test for it.
    const auto history = historyManager();
    return history ? history->identificator() : QString();
}

void QXRavxProcessor::copyMaskFromLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    // An explicit layer wins, then the one being edited, then the active one. Pasting picks its
    // target in the same order.
    const std::shared_ptr<QXIPLayer> target = layer ? layer : (m_editedLayer ? m_editedLayer : activeIPLayer());
    if (!target)
        return;
    // A copy taken on the processing queue: later strokes never change what was copied.
    const std::shared_ptr<QXIPMask> copied = target->getMask();
    // Leaves before the clipboard is cleared, so a layer without a complete mask does not cost the
    // user the earlier copy.
    if (!copied || !copied->hasCompleteBuffer())
        return;
    const QString name = maskPasteboardName();
    const QByteArray data = QXMaskPasteboard::encodeMask(*copied);
    QXMaskPasteboard::clearContents(name);
    if (data.isEmpty() || !QXMaskPasteboard::setData(name, data, QXMaskPasteboard::kQXPasteboardTypeImageAlphaData))
        QXLOG(QStringLiteral("[%1 setData:<%2 bytes> forType:%3] == NO")
                  .arg(name.isEmpty() ? QStringLiteral("(no pasteboard)") : name)
                  .arg(data.size())
                  .arg(QXMaskPasteboard::kQXPasteboardTypeImageAlphaData));
}

bool QXRavxProcessor::canReadMaskFromPasteboard() const
{
    // Tests only that mask data is present. Pasting can still refuse it, for instance when its
    // size does not match the canvas.
    const QString name = maskPasteboardName();
    return !name.isEmpty()
        && QXMaskPasteboard::dataForType(name, QXMaskPasteboard::kQXPasteboardTypeImageAlphaData).has_value();
}

bool QXRavxProcessor::pasteMaskToLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    const std::shared_ptr<QXIPLayer> target = layer ? layer : (m_editedLayer ? m_editedLayer : activeIPLayer());
    if (!target)
        return false;
    const QString name = maskPasteboardName();
    if (name.isEmpty())
        return false;
    const auto data = QXMaskPasteboard::dataForType(name, QXMaskPasteboard::kQXPasteboardTypeImageAlphaData);
    if (!data)
        return false;
    // Everything is checked before the history step and before the mask is touched: data that
    // is short, long, or of another size than the canvas leaves the layer as it was.
    const QSizeF canvas = canvasSize();
    // Canvas sizes are fractional while masks have whole pixels, so each side is rounded to the
    // nearest: 1999.6 expects a mask 2000 wide.
    const ravx::_Size<int> expected { int(std::lround(canvas.width())), int(std::lround(canvas.height())) };
    const std::shared_ptr<QXIPMask> pasted = QXMaskPasteboard::decodeMask(*data, expected);
    if (!pasted) {
        QXLOG(QStringLiteral("Mask clipboard data of %1 bytes does not fit a %2 x %3 canvas; not pasted.")
                  .arg(data->size())
                  .arg(expected.width)
                  .arg(expected.height));
        return false;
    }
    // Registered while the layer still has its old mask, ahead of the call that replaces it.
    if (const auto history = historyManager())
        history->registerHistoryWithActionName(kMaskPastedActionFormat.arg(target->name()));
    // Replaces the stroke log and the stored raster by the pasted values, and saves them.
    return target->applyMask(pasted, nullptr);
}

// ---- engine accessors

void QXRavxProcessor::cleanMemory()
{
    // Does not wait, so the memory may still be in use when this returns.
    performOnImageProcessingQueue([] { ravx::MemoryManager::instance()->clean(); }, false);
}

std::shared_ptr<const ravx::RGBImageData> QXRavxProcessor::lastResult()
{
    // Filled in on the queue before the call returns, so the caller gets its own shared reference,
    // which stays valid when the engine moves on to another result.
    std::shared_ptr<const ravx::RGBImageData> result;
    performOnImageProcessingQueue([&] { result = m_cppProcessor->getLastResult(); }, true);
    return result;
}

std::shared_ptr<const ravx::RGBImageData> QXRavxProcessor::lastResultThumbnail()
{
    // Made from the last result on first demand: on the queue, like every engine write.
    std::shared_ptr<const ravx::RGBImageData> thumbnail;
    performOnImageProcessingQueue([&] { thumbnail = m_cppProcessor->getLastResultThumbnail(); }, true);
    return thumbnail;
}

std::optional<QXExifInfo> QXRavxProcessor::exifInfo() const
{
    // Read from the initial layer, whichever layer is active; empty when there is none.
    const auto initial = initialLayer();
    return initial ? initial->exifInfo() : std::nullopt;
}

std::shared_ptr<QXIPImage> QXRavxProcessor::getOriginalThumbnail()
{
    std::shared_ptr<const ravx::RGBImageData> thumbnail;
    performOnImageProcessingQueue([&] { thumbnail = m_cppProcessor->getOriginalThumbnail(); }, true);
    return QXIPImage::imageWithImageData(std::move(thumbnail));
}

// Width of the last rendered result, not of the original, and 0 while there is none. It waits for
// the processing queue on each call, and so does imageHeight(), so two separate calls may see
// different results if a render finishes between them.
qint64 QXRavxProcessor::imageWidth()
{
    const auto result = lastResult();
    return result ? result->width() : 0;
}

qint64 QXRavxProcessor::imageHeight()
{
    const auto result = lastResult();
    return result ? result->height() : 0;
}
