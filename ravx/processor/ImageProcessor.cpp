/*
 * Keeps the ordered layer list and turns it into pictures. A request is resolved to a region and
 * an output size, the layers are told of that region, the list is built into a tree, and
 * m_renderer renders it as a half-size proxy, a patch of the last result, a mask-change patch or a
 * full picture. The last result, its mapping key, its state, the spare buffer and the thumbnail
 * describe one another and must be updated together. Large exports go through resizedBands in
 * strips and leave that kept state alone. Edits of the list end in relink, which sets the links
 * between layers.
 */
#include "ravx/processor/ImageProcessor.h"

#include "ravx/core/HandOver.h"
#include "ravx/core/MatView.h"
#include "ravx/core/Resample.h"
#include "ravx/core/ThreadPool.h"
#include "ravx/render/Hasher.h"
#include "ravx/render/PlanarImage.h"
#include "ravx/render/Sampler.h"

#include <algorithm>
#include <cmath>

namespace ravx {

ImageProcessor::ImageProcessor() = default;

// Layers are copied one by one, while the last result and thumbnail are shared. Sharing raises the
// result's use count, so neither processor renders into it in place while both hold it. The update
// listener, the last state and the spare buffer are not taken over, so the copy's first ordinary
// render cannot take the mask-change path.
ImageProcessor::ImageProcessor(const ImageProcessor& o)
    : m_canvasSize(o.m_canvasSize), m_orientation(o.m_orientation), m_crop(o.m_crop), m_tileSize(o.m_tileSize), m_adaptiveTiles(o.m_adaptiveTiles),
      m_lastResult(o.m_lastResult), m_lastThumbnail(o.m_lastThumbnail), m_thumbnailStale(o.m_thumbnailStale), m_lastMappingKey(o.m_lastMappingKey)
{
    m_overlays.hotPixels = o.m_overlays.hotPixels;
    m_overlays.coldPixels = o.m_overlays.coldPixels;
    m_overlays.pixelsType = o.m_overlays.pixelsType;
    for (const auto& layer : o.m_layers) {
        m_layers.push_back(layer->copy());
        // The overlay has to name the layer in this list, not the one it was copied from, so the
        // pointer is translated while both are at hand.
        if (layer == o.m_overlays.showMaskLayer)
            m_overlays.showMaskLayer = m_layers.back();
    }
    m_renderer.cache().setByteLimit(o.m_renderer.cache().byteLimit());
    relink();
}

void ImageProcessor::setUpdateCallback(ListenerPtr listener)
{
    std::lock_guard lock(m_callback->mutex);
    m_callback->listener = std::move(listener);
}

void ImageProcessor::notifyUpdate(const _Rect<int>& rect) const
{
    // The listener is taken under the lock but called after it is released, so an update handler
    // can set another listener without meeting this lock again.
    ListenerPtr listener;
    {
        std::lock_guard lock(m_callback->mutex);
        listener = m_callback->listener;
    }
    if (listener)
        listener->update(rect);
}

void ImageProcessor::listenTo(const std::shared_ptr<BaseLayer>& layer)
{
    if (!layer || layer->kind() != LayerKindImage)
        return;
    const auto& image = static_cast<ImageLayer&>(*layer).getSourceImage();
    // A source tells one listener; the first processor to show it keeps that place.
    if (!image || image->updateCallback())
        return;
    // An image can outlive the processor, so its callback holds the holder weakly and does nothing
    // once that is gone. The listener is looked up at each call, so one set later is reached
    // without registering with the image again.
    std::weak_ptr<CallbackHolder> holder = m_callback;
    image->setUpdateCallback(makeListener([holder](const _Rect<int>& rect) {
        auto h = holder.lock();
        if (!h)
            return;
        ListenerPtr listener;
        {
            std::lock_guard lock(h->mutex);
            listener = h->listener;
        }
        if (listener)
            listener->update(rect);
    }));
}

std::shared_ptr<BaseLayer> ImageProcessor::layerAtIndex(size_t index) const
{
    return index < m_layers.size() ? m_layers[index] : nullptr;
}

long ImageProcessor::layerIndex(const std::shared_ptr<BaseLayer>& layer) const
{
    // Gives -1 for a layer that is not in the list, null included as long as the list holds none;
    // removeLayer and moveLayer then do nothing.
    const auto it = std::find(m_layers.begin(), m_layers.end(), layer);
    return it == m_layers.end() ? -1 : long(it - m_layers.begin());
}

void ImageProcessor::addLayer(std::shared_ptr<BaseLayer> layer, size_t index)
{
    if (!layer)
        return;
    // Must come before the insertion, which moves `layer` away.
    listenTo(layer);
    // An index past the end is cut to the list's size, so any large number appends.
    m_layers.insert(m_layers.begin() + ptrdiff_t(std::min(index, m_layers.size())), std::move(layer));
    relink();
}

void ImageProcessor::removeLayer(size_t index)
{
    if (index >= m_layers.size())
        return;
    // Without this, later jobs would still carry the removed layer as the one whose mask to show.
    if (m_layers[index] == m_overlays.showMaskLayer)
        m_overlays.showMaskLayer.reset();
    m_layers.erase(m_layers.begin() + ptrdiff_t(index));
    relink();
}

void ImageProcessor::removeLayer(const std::shared_ptr<BaseLayer>& layer)
{
    const long i = layerIndex(layer);
    if (i >= 0)
        removeLayer(size_t(i));
}

void ImageProcessor::moveLayer(const std::shared_ptr<BaseLayer>& layer, size_t index)
{
    const long from = layerIndex(layer);
    if (from < 0)
        return;
    // A pointer of its own keeps the layer alive across the erase, and `layer` may itself refer to
    // the list element about to go.
    auto keep = m_layers[size_t(from)];
    m_layers.erase(m_layers.begin() + from);
    // The index counts in the list without the moved layer: moving A to 1 in A, B, C gives B, A,
    // C.
    m_layers.insert(m_layers.begin() + ptrdiff_t(std::min(index, m_layers.size())), std::move(keep));
    relink();
}

namespace {

void carrySettings(const BaseLayer& from, BaseLayer& to)
{
    to.setLevel(from.level());
    to.setEnabled(from.isEnabled());
    to.setOpacity(from.opacity());
    to.setEffectAmount(from.getEffectAmount());
    to.setBlendMode(from.blendMode());
    to.setUseMask(from.isUseMask());
    // The raster is duplicated, so painting on one layer's mask cannot show in the other's.
    if (auto mask = from.mask())
        to.setMask(std::make_shared<MaskImage>(*mask));
    // Starts from the target's own settings and replaces only the region, canvas, crop and
    // orientation, leaving its transform and transform mode alone.
    ImageTransformSettings s = to.transformSettings();
    const ImageTransformSettings f = from.transformSettings();
    s.canvasSize = f.canvasSize;
    s.roi = f.roi;
    s.outputSize = f.outputSize;
    s.crop = f.crop;
    s.orientation = f.orientation;
    to.setTransformSettings(s);
}

} // namespace

std::shared_ptr<BaseLayer> ImageProcessor::convertLayerAtIndexToAdjustmentLayer(size_t index)
{
    if (index >= m_layers.size())
        return nullptr;
    // A layer that already is an adjustment layer comes back unchanged, with its effects.
    if (m_layers[index]->kind() == LayerKindAdjustment)
        return m_layers[index];
    auto layer = std::make_shared<AdjustmentLayer>(0);
    carrySettings(*m_layers[index], *layer);
    m_layers[index] = layer;
    relink();
    return layer;
}

std::shared_ptr<BaseLayer> ImageProcessor::convertLayerAtIndexToImageLayer(size_t index, std::shared_ptr<Image> image)
{
    if (index >= m_layers.size() || !image)
        return nullptr;
    auto layer = std::make_shared<ImageLayer>(std::move(image));
    listenTo(layer);
    const ImageTransformSettings own = layer->transformSettings();
    carrySettings(*m_layers[index], *layer);
    ImageTransformSettings s = layer->transformSettings();
    s.transformMode = own.transformMode;
    s.transform = own.transform;
    layer->setTransformSettings(s);
    m_layers[index] = layer;
    relink();
    return layer;
}

void ImageProcessor::relink()
{
    // Walks the list once and gives each adjustment layer the nearest image layer before it: in A,
    // adj1, B, adj2, the first gets A and the second B. Adjustments ahead of the first image get
    // null. It must run again after the list changes, or these links point at the old neighbours.
    std::shared_ptr<ImageLayer> lastImage;
    for (const auto& layer : m_layers) {
        if (layer->kind() == LayerKindImage) {
            lastImage = std::static_pointer_cast<ImageLayer>(layer);
            lastImage->setOwner(m_self);
        } else
            static_cast<AdjustmentLayer&>(*layer).setBaseImageLayer(lastImage);
    }
}

std::shared_ptr<ImageLayer> ImageProcessor::firstImageLayer() const
{
    for (const auto& layer : m_layers)
        if (layer->kind() == LayerKindImage)
            return std::static_pointer_cast<ImageLayer>(layer);
    return nullptr;
}

std::shared_ptr<Image> ImageProcessor::getOriginalImage() const
{
    const auto image = firstImageLayer();
    return image ? image->getSourceImage() : nullptr;
}

_Size<int> ImageProcessor::canvasSize() const
{
    // A canvas size set explicitly wins; otherwise the first image layer gives it, and without one
    // the size is empty, which the render calls treat as nothing to do.
    if (!m_canvasSize.isEmpty())
        return m_canvasSize;
    const auto image = firstImageLayer();
    // The picture as stored: renders are not turned. Whoever shows or writes one turns it by
    // orientation() (the canvas's rotating layer, export, thumbnails), so masks and the brush,
    // which work on this canvas, stay on the same image pixels through a turn.
    return image ? image->sourceSize() : _Size<int> {};
}

void ImageProcessor::setOrientation(int orientation)
{
    if (orientation >= 1 && orientation <= 8)
        m_orientation = orientation;
}

_Rect<float> ImageProcessor::regionOf(const ImageProcessorSettings& settings) const
{
    const _Rect<float>& roi = settings.roi;
    // A region without width or height stands for the whole picture, cropped or not as the
    // settings say.
    return roi.width <= 0 || roi.height <= 0 ? wholeRoi(settings.applyCrop) : roi;
}

bool ImageProcessor::rendersProxy(const ImageProcessorSettings& settings, const _Size<int>& out)
{
    // The product is made in 64 bits, since two int sides could overflow it.
    return settings.quickPreview && int64_t(out.width) * out.height >= int64_t(quickPreviewMinPixels);
}

_Rect<float> ImageProcessor::wholeRoi(bool applyCrop) const
{
    // With a crop, region coordinates start at the crop's corner, so the whole region is (0, 0)
    // with the crop's size and not its position.
    const bool crop = applyCrop && !(m_crop == CropDescriptionNone);
    const _Size<int> c = crop ? m_crop.rect.size() : canvasSize();
    return { 0, 0, float(c.width), float(c.height) };
}

render::DomainMapping ImageProcessor::mappingFor(const _Rect<float>& roi, const _Size<int>& out, bool applyCrop) const
{
    return render::makeMapping(roi, out, canvasSize(), applyCrop ? m_crop : CropDescriptionNone);
}

RenderJob ImageProcessor::jobFor(const ImageProcessorSettings& settings, const _Rect<float>& roi, const _Size<int>& size) const
{
    RenderJob job;
    // The mapping must be made for the size really rendered: a proxy passes its half size here,
    // not the size shown. updateRect is left to callers that want only a part.
    job.mapping = mappingFor(roi, size, settings.applyCrop);
    job.outputSize = size;
    job.orientation = m_orientation;
    job.quickPreview = settings.quickPreview;
    job.lowResolution = settings.lowResolution;
    job.isExport = settings.isExport;
    job.useCache = settings.useCache;
    job.interruption = settings.interruption;
    job.tileSize = m_tileSize;
    job.adaptiveTiles = m_adaptiveTiles;
    // Overlays are for the screen: an export never carries them into the file.
    if (!settings.isExport)
        job.overlays = m_overlays;
    return job;
}

std::shared_ptr<RGBImageData> ImageProcessor::exportResized(const ImageProcessorSettings& settings, const _Size<int>& size,
                                                            int sourceBandRows)
{
    // Every row is resampled into below before anyone reads it.
    auto result = std::make_shared<RGBImageData>(size, Unfilled, ColorProfileWorking);
    // The resampler writes straight into the matching rows of the result, so bands need no copying
    // together. One failed band gives null for the whole picture.
    const bool made = resizedBands(settings, size, sourceBandRows,
                                   [&](int y0, int y1) { return matView(*result).rowRange(y0, y1); }, {});
    return made ? result : nullptr;
}

bool ImageProcessor::exportResizedBands(const ImageProcessorSettings& settings, const _Size<int>& size,
                                        const std::function<bool(const RGBImageData& band)>& sink, int sourceBandRows)
{
    // Two bands in turn: the sink takes one on its own thread while the next is made in the
    // other. `handOver` is destroyed first, so a band in the sink's hands outlives its call.
    RGBImageData rows[2];
    int making = 0;
    HandOver handOver;
    const bool made = resizedBands(
        settings, size, sourceBandRows,
        [&](int y0, int y1) {
            RGBImageData& band = rows[making];
            // A band's buffer is used again while the height stays the same, so after the first
            // two a new one is needed only for a shorter last band.
            if (band.height() != y1 - y0)
                band = RGBImageData({ size.width, y1 - y0 }, Unfilled, ColorProfileWorking);
            return matView(band);
        },
        [&](int, int) {
            // The capture binds to the band as it is now, so flipping `making` on the next line
            // does not change which buffer the sink reads.
            const bool given = handOver.give([&sink, &band = rows[making]] { return sink(band); });
            making ^= 1;
            return given;
        });
    // finish stands first so that it runs even when rendering failed; the other way round, &&
    // would skip it.
    return handOver.finish() && made;
}

bool ImageProcessor::resizedBands(const ImageProcessorSettings& settingsIn, const _Size<int>& size, int sourceBandRows,
                                  const std::function<cv::Mat(int y0, int y1)>& target,
                                  const std::function<bool(int y0, int y1)>& made)
{
    ImageProcessorSettings settings = settingsIn;
    // Callers' settings are overridden here: marking the job as an export keeps overlays out, and
    // a quick preview or update rectangle has no place in a complete file.
    settings.isExport = true;
    settings.useCache = false;
    settings.quickPreview = false;
    settings.updateRect = RectZero;
    waitForFullImages();
    if (canvasSize().isEmpty() || size.isEmpty())
        return false;
    const _Rect<float> roi = regionOf(settings);
    // Two sizes are at work: the layers are rendered at `full`, and the result is resampled from
    // there to `size`.
    const _Size<int> full = render::fittedOutputSize(roi, settings.fitSize);
    if (full.isEmpty())
        return false;
    const Lanczos3Resampler resampler({ full.width, full.height }, cv::Rect2d(0, 0, full.width, full.height),
                                      { size.width, size.height });
    RenderJob job = jobFor(settings, roi, full);
    job.targetIsUpdateRect = true;
    const auto tree = buildLayerTree(m_layers);
    // Output bands that read about sourceBandRows rows of the full-size render each; the few
    // rows two bands share are rendered twice.
    const int bandRows = std::max(1, int(int64_t(std::max(1, sourceBandRows)) * size.height / full.height));
    // The band is kept as the render's planes (no interleaving) and made once, for the tallest
    // band, so that every band after the first reuses pages already touched.
    int tallest = 0;
    // A dry run over the same bands as below, only to learn how many source rows the largest one
    // needs. Bands differ, as the filter's reach is cut off at the picture's top and bottom.
    for (int y0 = 0; y0 < size.height; y0 += bandRows) {
        const auto [first, last] = resampler.sourceRows(y0, std::min(size.height, y0 + bandRows));
        tallest = std::max(tallest, last - first);
    }
    render::PlanarImage band({ 0, 0, full.width, tallest }, 3);
    std::vector<cv::Mat> planes(3);
    // With 512 source rows, a full height of 4000 and an output height of 1000, a band is 512 *
    // 1000 / 4000 = 128 output rows.
    for (int y0 = 0; y0 < size.height; y0 += bandRows) {
        const int y1 = std::min(size.height, y0 + bandRows);
        const auto [first, last] = resampler.sourceRows(y0, y1);
        // Full width, but only the rows the resampler will read. As the job's target is the update
        // rectangle, row `first` lands in row 0 of the band.
        job.updateRect = { 0, first, full.width, last - first };
        if (!m_renderer.render(tree, job, band))
            return false;
        // These views own no pixels. They take just the rows of this band from a buffer sized for
        // the tallest, and the stride is turned from floats into bytes.
        for (int c = 0; c < 3; ++c)
            planes[size_t(c)] = cv::Mat(last - first, full.width, CV_32FC1, band.plane(c), size_t(band.stride()) * sizeof(float));
        cv::Mat rows = target(y0, y1);
        // `first` tells the resampler which source row the planes begin with, and y0 which output
        // row `rows` begins with.
        if (!resampler.resampleRows(planes, first, y0, rows))
            return false;
        if (made && !made(y0, y1))
            return false;
    }
    return true;
}

void ImageProcessor::waitForFullImages() const
{
    // Blocks until the source of each image layer is complete, so it belongs before a render that
    // must not show a picture still loading.
    for (const auto& layer : m_layers)
        if (layer && layer->kind() == LayerKindImage)
            if (const auto& image = static_cast<const ImageLayer&>(*layer).getSourceImage())
                image->source()->waitForCompletion();
}

std::vector<std::shared_ptr<RGBImageData>> ImageProcessor::renderParts(const ImageProcessorSettings& settings,
                                                                       const std::vector<_Rect<int>>& rects)
{
    // An empty list means that no parts were made, whatever the reason: exports, an empty canvas,
    // bad rectangles and failed renders all answer so.
    if (settings.isExport || canvasSize().isEmpty() || rects.empty())
        return {};
    const _Rect<float> roi = regionOf(settings);
    const _Size<int> out = render::fittedOutputSize(roi, settings.fitSize);
    // A quick preview's proxy would give other pixels than the render they join.
    if (out.isEmpty() || rendersProxy(settings, out))
        return {};
    const _Rect<int> whole { 0, 0, out.width, out.height };
    // One rectangle that is empty or reaches outside refuses the whole request, so parts always
    // match the rectangles one to one.
    for (const auto& r : rects)
        if (r.isEmpty() || render::intersect(r, whole) != r)
            return {};
    followRegion(settings, roi, out);
    RenderJob job = jobFor(settings, roi, out);
    // Each part is a buffer for its rectangle alone. The last result and its state are not
    // touched.
    job.targetIsUpdateRect = true;
    const auto tree = buildLayerTree(m_layers);
    std::vector<std::shared_ptr<RGBImageData>> parts;
    for (const auto& r : rects) {
        job.updateRect = r;
        auto part = std::make_shared<RGBImageData>();
        if (!m_renderer.render(tree, job, *part))
            return {};
        parts.push_back(std::move(part));
    }
    return parts;
}

bool ImageProcessor::startProcessing(const ImageProcessorSettings& settings)
{
    // An export is made of every pixel: an image still on its way there is waited for.
    if (settings.isExport)
        waitForFullImages();
    const _Size<int> canvas = canvasSize();
    if (canvas.isEmpty())
        return false;
    const _Rect<float> roi = regionOf(settings);
    const _Size<int> out = render::fittedOutputSize(roi, settings.fitSize);
    if (out.isEmpty())
        return false;

    // A quick preview (while a control is dragged) renders a half-size proxy and scales it up:
    // a quarter of the pixels through every effect, exact once the drag ends.
    const bool proxy = !settings.isExport && rendersProxy(settings, out);
    // Rounded up, so an odd size loses no edge and a side of 1 does not become 0: 1921 by 1081
    // renders at 961 by 541.
    const _Size<int> renderSize = proxy ? _Size<int> { (out.width + 1) / 2, (out.height + 1) / 2 } : out;

    RenderJob job = jobFor(settings, roi, renderSize);

    // Names what the last result shows: region, crop, size and whether it is a proxy. Having the
    // proxy flag in it keeps a later exact render from patching a scaled-up picture.
    render::Hasher key;
    key.add(job.mapping.scale).add(job.mapping.roiX).add(job.mapping.roiY).add(job.mapping.cropToCanvas);
    key.add(job.mapping.hasCrop).add(out).add(canvas).add(proxy);
    const uint64_t mappingKey = key.value();

    // Exports leave the layers' working masks and images as they are.
    if (!settings.isExport)
        followRegion(settings, roi, out);

    // Built after followRegion, so the layers already have the settings of this render.
    const auto tree = buildLayerTree(m_layers);
    const _Rect<int> whole { 0, 0, out.width, out.height };
    if (proxy) {
        // The render writes every pixel: no zero fill first.
        RGBImageData small(renderSize, Unfilled, ColorProfileWorking);
        if (!m_renderer.render(tree, job, small))
            return false;
        // Scaled up to the full output size, so callers see the same dimensions during a drag as
        // after it. A failed render has returned before this and leaves the previous result in
        // place.
        m_lastResult = small.resize(out, RectZero, ResizeFilter::Bilinear);
        m_lastThumbnail.reset();
        m_lastMappingKey = mappingKey;
        m_lastState.reset();
        m_spareResult.reset();
        m_lastRenderedRect = whole;
        return true;
    }

    // Patching needs a last result of the same size and mapping. Without one the update rectangle
    // is ignored and everything is rendered, as the pixels around it would belong to another view.
    const bool partial = !settings.updateRect.isEmpty() && m_lastResult && m_lastResult->size() == out
        && m_lastMappingKey == mappingKey;
    const bool keepable = !settings.isExport && settings.useCache;
    // Taken before the render, to be compared with the state kept after the last one.
    const ResultState state = keepable ? resultState(job, mappingKey) : ResultState {};
    // The short path is for a change confined to masks. No known reach, an empty one or the whole
    // output all fall through to the ordinary render below.
    if (!partial && keepable && m_lastResult && m_lastResult->size() == out && m_lastMappingKey == mappingKey)
        if (const auto reach = maskChangeReach(tree, job, state); reach && !reach->isEmpty() && *reach != whole)
            return renderMaskChange(tree, job, *reach, state, mappingKey);

    std::shared_ptr<RGBImageData> target;
    if (partial) {
        // Published results are never changed under their holders: copy when shared.
        target = m_lastResult.use_count() == 1 ? std::const_pointer_cast<RGBImageData>(m_lastResult)
                                               : std::make_shared<RGBImageData>(*m_lastResult);
        job.updateRect = settings.updateRect;
    } else if (m_lastResult && m_lastResult.use_count() == 1 && m_lastResult->size() == out) {
        // Nobody else holds the last result: render over it rather than fault in a new buffer.
        target = std::const_pointer_cast<RGBImageData>(m_lastResult);
    } else {
        target = std::make_shared<RGBImageData>(out, Unfilled, ColorProfileWorking);
    }
    // A render over the last result that stops half way leaves it made of no one state.
    m_lastState.reset();
    // On failure the last result may have been rendered over in place; with m_lastState already
    // reset, the next render will not take the mask-change path on top of it.
    if (!m_renderer.render(tree, job, *target))
        return false;
    // When the last result was reused, this assigns the same buffer back; otherwise the old one
    // lives on with whoever still holds it.
    m_lastResult = std::move(target);
    m_lastThumbnail.reset();
    m_lastMappingKey = mappingKey;
    m_lastRenderedRect = partial ? render::intersect(settings.updateRect, whole) : whole;
    // After the render: preparing a mask to be sampled may have drawn its shape in full.
    if (keepable)
        m_lastState = resultState(job, mappingKey);
    else
        m_lastState.reset();
    // The spare is described by how it differs from the result just replaced, so that description
    // no longer fits and the buffer is dropped.
    m_spareResult.reset();
    return true;
}

void ImageProcessor::followRegion(const ImageProcessorSettings& settings, const _Rect<float>& roi, const _Size<int>& out)
{
    // Layers' working masks and images follow the region shown.
    const _Size<int> canvas = canvasSize();
    const CropDescription crop = settings.applyCrop ? m_crop : CropDescriptionNone;
    for (const auto& layer : m_layers) {
        ImageTransformSettings s = layer->transformSettings();
        // Layers that already have this region are passed over, so an unchanged view does not set
        // their transform settings again.
        if (s.canvasSize == canvas && s.roi == roi && s.outputSize == out && s.crop == crop)
            continue;
        s.canvasSize = canvas;
        s.roi = roi;
        s.outputSize = out;
        s.crop = crop;
        if (s.orientation != m_orientation && s.transformMode == 0)
            s.orientation = m_orientation;
        layer->setTransformSettings(s);
    }
}

namespace {

bool holds(const LayerNode& node, const BaseLayer* layer)
{
    // Looks through the whole subtree, so a sublayer is found through the top-level node it sits
    // under.
    return node.layer.get() == layer
        || std::any_of(node.children.begin(), node.children.end(), [layer](const LayerNode& c) { return holds(c, layer); });
}

// Whether an effect of `node` or its sublayers works from statistics of the whole picture below it.
bool analysesBelow(const LayerNode& node)
{
    // Such an effect takes its numbers from the whole picture, so one changed pixel below can
    // alter its output everywhere.
    if (node.layer->kind() == LayerKindAdjustment)
        for (const auto& e : static_cast<const AdjustmentLayer&>(*node.layer).effects())
            if (e && e->descriptor().kind == EffectKind::Global && e->descriptor().analyse)
                return true;
    return std::any_of(node.children.begin(), node.children.end(), analysesBelow);
}

// Whether a change of `layer` anywhere can change a layer above its top-level one everywhere.
bool analysedAbove(const std::vector<LayerNode>& tree, const BaseLayer* layer)
{
    const auto top = std::find_if(tree.begin(), tree.end(), [layer](const LayerNode& n) { return holds(n, layer); });
    // Only nodes after the layer's top-level one lie above it. A layer not found in the tree
    // counts as analysed, which leads to a full render rather than a patch too small.
    return top == tree.end() || std::any_of(top + 1, tree.end(), analysesBelow);
}

} // namespace

std::optional<std::pair<uint64_t, _Rect<int>>> ImageProcessor::compositeKeyBelow(const std::shared_ptr<BaseLayer>& layer,
                                                                                const ImageProcessorSettings& settings)
{
    const _Size<int> canvas = canvasSize();
    // Composites are shared only for cached screen renders; otherwise there is no key, and the
    // callers give null or false.
    if (!layer || canvas.isEmpty() || settings.isExport || !settings.useCache)
        return std::nullopt;
    const _Rect<float> roi = regionOf(settings);
    const _Size<int> out = render::fittedOutputSize(roi, settings.fitSize);
    // A proxy render is named by its own size: none is shared.
    if (out.isEmpty() || rendersProxy(settings, out))
        return std::nullopt;
    const RenderJob job = jobFor(settings, roi, out);
    // The layers' states as the render of these settings has them.
    followRegion(settings, roi, out);
    const auto tree = buildLayerTree(m_layers);
    const auto top = std::find_if(tree.begin(), tree.end(), [&](const LayerNode& n) { return holds(n, layer.get()); });
    // The bottom top-level layer has nothing below it, so there is no composite to name.
    if (top == tree.end() || top == tree.begin())
        return std::nullopt;
    // The composite is needed only where the output and the mapped picture meet, which can be less
    // than the output.
    const _Rect<int> rect = render::intersect(_Rect<int> { 0, 0, out.width, out.height }, job.mapping.domain);
    return std::make_pair(m_renderer.compositeHashBelow(tree, job, size_t(top - tree.begin())), rect);
}

std::shared_ptr<const render::PlanarImage> ImageProcessor::keptCompositeBelow(const std::shared_ptr<BaseLayer>& layer,
                                                                              const ImageProcessorSettings& settings)
{
    const auto key = compositeKeyBelow(layer, settings);
    return key && !key->second.isEmpty() ? m_renderer.cache().find(key->first, key->second) : nullptr;
}

bool ImageProcessor::keepCompositeBelow(const std::shared_ptr<BaseLayer>& layer, const ImageProcessorSettings& settings,
                                        std::shared_ptr<const render::PlanarImage> composite)
{
    const auto key = compositeKeyBelow(layer, settings);
    // The composite must cover all of the key's rectangle. A smaller one stored under this key
    // would not hold the pixels keptCompositeBelow asks for.
    if (!composite || !key || key->second.isEmpty() || !render::contains(composite->rect(), key->second))
        return false;
    m_renderer.cache().store(key->first, std::move(composite));
    return true;
}

ImageProcessor::ResultState ImageProcessor::resultState(const RenderJob& job, uint64_t mappingKey) const
{
    ResultState state;
    render::Hasher h;
    const auto& m = job.mapping;
    h.add(mappingKey).add(m.scale).add(m.roiX).add(m.roiY).add(m.hasCrop).add(m.cropToCanvas).add(m.canvasSize);
    h.add(m.cropSize).add(m.domain).add(job.outputSize).add(job.orientation).add(job.quickPreview).add(job.lowResolution);
    h.add(m_tileSize).add(m_adaptiveTiles);
    h.add(static_cast<const void*>(job.overlays.showMaskLayer.get())).add(job.overlays.hotPixels);
    h.add(job.overlays.coldPixels).add(job.overlays.pixelsType);
    for (const auto& layer : m_layers) {
        // Mask changes are kept out of this hash and recorded beside it. That lets maskChangeReach
        // tell an edited mask, where a patch may do, from other changes, which need a full render.
        h.add(static_cast<const void*>(layer.get())).add(layer->level()).add(layer->stateHashWithoutMask());
        LayerMask* mask = layer->maskStore();
        // One entry per layer in list order, with 0 and 0 for a layer without a mask, so entries
        // of two states can be compared by index.
        state.masks.emplace_back(mask ? mask->id() : 0, mask ? mask->generation() : 0);
    }
    state.settings = h.value();
    return state;
}

std::optional<_Rect<int>> ImageProcessor::maskChangeReach(const std::vector<LayerNode>& tree, const RenderJob& job,
                                                         const ResultState& now)
{
    // Equal settings hashes mean that the layers, their order and the view are the same, so only
    // the masks are left to compare. Null means the reach is unknown.
    if (!m_lastState || m_lastState->settings != now.settings || m_lastState->masks.size() != now.masks.size())
        return std::nullopt;
    const _Rect<int> whole { 0, 0, job.outputSize.width, job.outputSize.height };
    _Rect<int> reach {};
    for (size_t i = 0; i < now.masks.size(); ++i) {
        const auto& [id, generation] = now.masks[i];
        const auto& last = m_lastState->masks[i];
        // A mask added, removed or replaced has no common history with the old one, so its changed
        // area cannot be told.
        if (id != last.first)
            return std::nullopt;
        if (generation == last.second)
            continue;
        const BaseLayer* layer = m_layers[i].get();
        LayerMask* mask = m_layers[i]->maskStore();
        const std::optional<_Rect<int>> changed = mask->changedSince(last.second);
        // Three cases rule a patch out: the store cannot say what changed since that generation,
        // the mask is not at canvas size so its rectangle is not in canvas pixels, or an effect
        // above analyses the whole picture.
        if (!changed || mask->size() != job.mapping.canvasSize || analysedAbove(tree, layer))
            return std::nullopt;
        // The changed area goes from canvas pixels to output pixels. It is empty when the edit
        // lies outside the region shown, and then that mask asks for nothing.
        const _Rect<int> domain = render::domainRectForCanvasRect(job.mapping, *changed);
        if (domain.isEmpty())
            continue;
        // Layers above may spread a change beyond its own area, so the reach through them is
        // added. Several changed masks end up in one rectangle around them all.
        reach = render::unite(reach, render::unite(domain, m_renderer.reachAbove(tree, layer, job, domain)));
    }
    return render::intersect(reach, whole);
}

bool ImageProcessor::renderMaskChange(const std::vector<LayerNode>& tree, const RenderJob& jobIn, const _Rect<int>& rect,
                                      const ResultState& state, uint64_t mappingKey)
{
    const _Size<int> size = m_lastResult->size();
    const _Rect<int> whole { 0, 0, size.width, size.height };
    // The last result is never written: it may be shown, and stays the last one when interrupted.
    // The result before it differs from it only where the last render made it anew: that is
    // all it needs of it; a new buffer takes all of it but the rectangle about to be rendered.
    const bool spare = m_spareResult && m_spareResult.use_count() == 1 && m_spareResult->size() == size;
    std::shared_ptr<RGBImageData> target
        = spare ? std::move(m_spareResult) : std::make_shared<RGBImageData>(size, Unfilled, ColorProfileWorking);
    // Suppose A is the last result and a change in R1 makes B, with A kept as the spare. For a
    // change in R2, A needs only R1 copied from B before R2 is rendered into it, and B becomes the
    // spare with R2 as its difference. A new buffer has nothing to build on and takes the whole
    // picture.
    const _Rect<int> copied = spare ? m_spareDiffers : whole;
    const _Rect<int> skipped = spare ? _Rect<int> {} : rect;
    const RGBImageData& last = *m_lastResult;
    parallelForRows(copied.height, [&](int r0, int r1) {
        for (int y = copied.y + r0; y < copied.y + r1; ++y) {
            const auto* from = last.row(y);
            auto* to = target->row(y);
            if (y < skipped.y || y >= skipped.bottom()) {
                std::copy(from + copied.x, from + copied.right(), to + copied.x);
                continue;
            }
            // Rows that cross the skipped rectangle are copied in two pieces: with columns 0 to
            // 100 and 30 to 60 skipped, these are 0 to 30 and 60 to 100.
            std::copy(from + copied.x, from + std::max(copied.x, skipped.x), to + copied.x);
            std::copy(from + std::min(copied.right(), skipped.right()), from + copied.right(),
                      to + std::min(copied.right(), skipped.right()));
        }
    });
    RenderJob job = jobIn;
    job.updateRect = rect;
    // An interrupted render leaves m_lastResult and m_lastState as they were. A spare taken for it
    // is given up, and the next change starts with a new buffer.
    if (!m_renderer.render(tree, job, *target))
        return false;
    m_lastRenderedRect = rect;
    ResultState after = resultState(job, mappingKey);
    // `state` was taken before the render and `after` since, so a difference here means that
    // rendering itself advanced a mask.
    if (after.masks != state.masks) {
        // Preparing a mask to be sampled drew its shape in full, which may change every pixel.
        job.updateRect = RectZero;
        if (!m_renderer.render(tree, job, *target))
            return false;
        m_lastRenderedRect = whole;
        after = resultState(job, mappingKey);
    }
    // The new picture becomes the last result and the one it replaces the spare. The spare is
    // written to later only if nobody else holds it by then.
    m_spareResult = std::const_pointer_cast<RGBImageData>(std::exchange(m_lastResult, std::move(target)));
    // Must be the rectangle really rendered, which is the whole output when the second pass ran;
    // anything smaller would leave old pixels in the spare when it is used again.
    m_spareDiffers = m_lastRenderedRect;
    // The thumbnail made before is made again only over the rendered part (the size is the same).
    if (m_lastThumbnail)
        m_thumbnailStale = render::unite(m_thumbnailStale, m_lastRenderedRect);
    m_lastState = std::move(after);
    return true;
}

namespace {

// Thumbnail pixels [first, last) of a row or column of `n` covering `size` image pixels: those
// whose blocks meet image pixels [a, b).
std::pair<int, int> blocksMeeting(int n, int size, int a, int b)
{
    // Starting at n and 0 makes the result an empty range at n when nothing meets. With 4
    // thumbnail pixels over 16 image pixels, a range of 6 to 9 meets blocks 1 and 2 and gives 1
    // and 3.
    int first = n, last = 0;
    for (int i = 0; i < n; ++i) {
        // A block has at least one image pixel, even when the image is smaller than the thumbnail.
        // fillThumbnail divides rows and columns by the same formula, and the two must stay alike
        // or stale pixels would be missed.
        const int i0 = i * size / n, i1 = std::max(i0 + 1, (i + 1) * size / n);
        if (i1 > a && i0 < b) {
            first = std::min(first, i);
            last = i + 1;
        }
    }
    return { first, std::max(first, last) };
}

// The thumbnail's pixels within `area`, each the mean of its block of `image`.
void fillThumbnail(const RGBImageData& image, RGBImageData& out, const _Rect<int>& area)
{
    const int w = image.width(), h = image.height();
    const int tw = out.width(), th = out.height();
    // Every preview pass reads its whole result here: rows of the thumbnail on the pool.
    parallelForRows(
        area.height,
        [&](int r0, int r1) {
            for (int y = area.y + r0; y < area.y + r1; ++y) {
                const int y0 = y * h / th, y1 = std::max(y0 + 1, (y + 1) * h / th);
                for (int x = area.x; x < area.right(); ++x) {
                    const int x0 = x * w / tw, x1 = std::max(x0 + 1, (x + 1) * w / tw);
                    // Sums are kept in double, as a block of a large picture adds up many values
                    // before the division.
                    double r = 0, g = 0, b = 0;
                    for (int yy = y0; yy < y1; ++yy)
                        for (int xx = x0; xx < x1; ++xx) {
                            const auto& p = image.at(xx, yy);
                            r += p.r;
                            g += p.g;
                            b += p.b;
                        }
                    const double n = double(x1 - x0) * double(y1 - y0);
                    out.at(x, y) = { float(r / n), float(g / n), float(b / n) };
                }
            }
        },
        4);
}

std::shared_ptr<const RGBImageData> thumbnailOf(const RGBImageData& image)
{
    const int w = image.width(), h = image.height();
    // A quarter of the image's width, between 1 and 120. The height follows the proportions: 4000
    // by 3000 gives 120 by 90, and 200 by 100 gives 50 by 25.
    const int tw = std::max(1, std::min(w / 4, 120));
    const int th = std::max(1, int(std::lround(float(tw) / float(w) * float(h))));
    auto out = std::make_shared<RGBImageData>(_Size<int> { tw, th }, image.colorProfile());
    fillThumbnail(image, *out, { 0, 0, tw, th });
    return out;
}

// `last` (the thumbnail of a result of the same size) made again where its blocks meet `stale`.
std::shared_ptr<const RGBImageData> thumbnailUpdated(const RGBImageData& image, const RGBImageData& last,
                                                     const _Rect<int>& stale)
{
    // Works on a copy, since the former thumbnail may still be held by whoever asked for it.
    auto out = std::make_shared<RGBImageData>(last);
    const auto [x0, x1] = blocksMeeting(last.width(), image.width(), stale.x, stale.right());
    const auto [y0, y1] = blocksMeeting(last.height(), image.height(), stale.y, stale.bottom());
    fillThumbnail(image, *out, { x0, y0, x1 - x0, y1 - y0 });
    return out;
}

} // namespace

std::shared_ptr<const RGBImageData> ImageProcessor::getLastResultThumbnail()
{
    // A thumbnail is patched when parts of the result were rendered anew, made whole when there is
    // none, and otherwise returned as it is. The stale area is cleared afterwards in each case, so
    // a patch is not repeated.
    if (m_lastThumbnail && !m_thumbnailStale.isEmpty() && m_lastResult)
        m_lastThumbnail = thumbnailUpdated(*m_lastResult, *m_lastThumbnail, m_thumbnailStale);
    else if (!m_lastThumbnail && m_lastResult && !m_lastResult->isEmpty())
        m_lastThumbnail = thumbnailOf(*m_lastResult);
    m_thumbnailStale = {};
    return m_lastThumbnail;
}

_Rect<int> ImageProcessor::getResultImageUpdateRectForUpdateRectInLayer(const std::shared_ptr<BaseLayer>& layer,
                                                                       const _Rect<int>& rect, const _Rect<float>& roiIn,
                                                                       const _Size<int>& fit)
{
    if (!layer || rect.isEmpty())
        return RectZero;
    const _Size<int> canvas = canvasSize();
    const ImageTransformSettings s = layer->transformSettings();
    // A layer that has not been given an output size has no working-mask pixels to map from.
    if (s.outputSize.isEmpty())
        return RectZero;
    // Working-mask pixels → canvas pixels.
    const auto layerMapping = render::makeMapping(s.roi, s.outputSize, canvas, s.crop);
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    const float corners[4][2] = { { float(rect.x), float(rect.y) }, { float(rect.right()), float(rect.y) },
                                  { float(rect.x), float(rect.bottom()) }, { float(rect.right()), float(rect.bottom()) } };
    // The half pixel turns pixel numbers into pixel edges. All four corners are mapped and boxed,
    // so the result holds even if the mapping turns the region.
    for (const auto& c : corners) {
        const _Point<float> p = layerMapping.canvasPoint(c[0] - 0.5f, c[1] - 0.5f);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // Rounded outwards so that no partly touched pixel is lost: 10.2 to 20.1 becomes x 10 with
    // width 11.
    const _Rect<int> canvasRect { int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1)) - int(std::floor(x0)),
                                  int(std::ceil(y1)) - int(std::floor(y0)) };
    _Rect<float> roi = roiIn;
    const bool applyCrop = true;
    if (roi.width <= 0 || roi.height <= 0)
        roi = wholeRoi(applyCrop);
    const _Size<int> out = render::fittedOutputSize(roi, fit);
    if (out.isEmpty())
        return RectZero;
    // This job is not rendered; it only gives reachAbove the mapping, size and orientation it
    // would have in a render of this region.
    RenderJob job;
    job.mapping = mappingFor(roi, out, applyCrop);
    job.outputSize = out;
    job.orientation = m_orientation;
    // Layers above the changed one can spread the change, so the rectangle may come back larger
    // than the one passed in, and is clipped to the output next.
    const _Rect<int> reach = m_renderer.reachAbove(buildLayerTree(m_layers), layer.get(), job,
                                                   render::domainRectForCanvasRect(job.mapping, canvasRect));
    const _Rect<int> r = render::intersect(reach, { 0, 0, out.width, out.height });
    return r.isEmpty() ? RectZero : r;
}

void ImageProcessor::clearCache()
{
    m_renderer.cache().clear();
}

void ImageProcessor::setCacheByteLimit(size_t bytes)
{
    m_renderer.cache().setByteLimit(bytes);
}

std::shared_ptr<const RGBImageData> ImageProcessor::getOriginalImageWithRawDevelop(bool applyRawDevelop, bool preview)
{
    const auto image = firstImageLayer();
    if (!image)
        return nullptr;
    // Nothing would be changed or scaled in this case, so the source's own pixels are returned
    // without a render.
    if (!applyRawDevelop && !preview && m_orientation == 1)
        return image->sourcePixels();
    // Render the first image layer (with its sublayers when asked) on its own.
    ImageProcessor alone;
    alone.m_orientation = m_orientation;
    // Set explicitly, so the lone layer is placed on the same canvas as in the full list.
    alone.m_canvasSize = canvasSize();
    const long index = layerIndex(image);
    auto copy = image->copy();
    // The copy is made a plain bottom layer: full opacity, normal blending, switched on and
    // unmasked, so the picture shows its pixels whatever its settings in the list.
    copy->setLevel(0);
    copy->setOpacity(1);
    copy->setBlendMode(BlendModeNormal);
    copy->setEnabled(true);
    copy->removeMask();
    alone.m_layers.push_back(copy);
    if (applyRawDevelop)
        for (size_t i = size_t(index) + 1; i < m_layers.size() && m_layers[i]->level() > image->level(); ++i) {
            // Sublayers are the entries right after the layer with a higher level; the first one
            // at its level or lower ends the run. Levels are made relative, so under an image at
            // level 1 a sublayer at 2 becomes 1.
            auto sub = m_layers[i]->copy();
            sub->setLevel(m_layers[i]->level() - image->level());
            alone.m_layers.push_back(sub);
        }
    ImageProcessorSettings s;
    s.applyCrop = false;
    s.useCache = false;
    // The full-size version runs as an export and so waits for the whole source, while the preview
    // takes what has been loaded so far.
    s.isExport = !preview;
    if (preview)
        s.fitSize = { 1700, 1700 };
    if (!alone.startProcessing(s))
        return nullptr;
    return alone.getLastResult();
}

std::shared_ptr<RGBImageData> ImageProcessor::renderLayerWithSublayers(const BaseLayer& layer) const
{
    size_t index = 0;
    // Found by address, as only a reference is given. A layer that is not in the list gives null,
    // and the caller falls back to its plain working image.
    while (index < m_layers.size() && m_layers[index].get() != &layer)
        ++index;
    if (index == m_layers.size())
        return nullptr;
    const ImageTransformSettings t = layer.transformSettings();
    ImageProcessor alone;
    alone.m_orientation = m_orientation;
    alone.m_canvasSize = canvasSize();
    // Crop, region and size come from the layer's own transform settings rather than the
    // processor's, so the result lines up with the layer's working image.
    alone.m_crop = t.crop;
    auto copy = layer.copy();
    copy->setLevel(0);
    copy->setOpacity(1);
    copy->setBlendMode(BlendModeNormal);
    copy->setEnabled(true);
    copy->removeMask();
    alone.m_layers.push_back(copy);
    for (size_t i = index + 1; i < m_layers.size() && m_layers[i]->level() > layer.level(); ++i) {
        auto sub = m_layers[i]->copy();
        sub->setLevel(m_layers[i]->level() - layer.level());
        alone.m_layers.push_back(sub);
    }
    // The copies were put into the list directly, without addLayer, so the links to their base
    // image have to be set here.
    alone.relink();
    ImageProcessorSettings s;
    s.roi = t.roi;
    s.fitSize = t.outputSize;
    s.applyCrop = !(t.crop == CropDescriptionNone);
    s.useCache = false;
    // As an export, this render waits for complete sources and leaves the copies' transform
    // settings alone.
    s.isExport = true;
    if (!alone.startProcessing(s))
        return nullptr;
    // The last result is read-only for callers, so they get a copy they may write to.
    return std::make_shared<RGBImageData>(*alone.getLastResult());
}

std::shared_ptr<const RGBImageData> ImageProcessor::getOriginalThumbnail()
{
    const auto image = firstImageLayer();
    if (!image || !image->sourcePixels())
        return nullptr;
    // Averages from one step finer than the smallest pyramid level, or from level 0 when there is
    // no such step, which spares reading the full-size picture.
    return thumbnailOf(*image->pyramid().level(std::max(0, image->pyramid().maxLevel() - 1)));
}

std::pair<std::shared_ptr<ImageProcessor>, std::shared_ptr<ImageProcessor>>
ImageProcessor::getImageLayerPreviewAndBackgroundProcessors(const std::shared_ptr<BaseLayer>& layer) const
{
    const long index = layerIndex(layer);
    // A layer that is not in the list gives a pair of null pointers, so callers have to check
    // before using either.
    if (index < 0)
        return {};
    auto preview = std::make_shared<ImageProcessor>();
    // A full copy with layers of its own, so switching one off there does not touch this
    // processor's list.
    auto background = std::make_shared<ImageProcessor>(*this);
    preview->m_canvasSize = canvasSize();
    preview->m_orientation = m_orientation;
    preview->m_crop = m_crop;
    const unsigned long level = layer->level();
    // Ends after the last entry of the layer's subtree: those that follow it directly with a
    // higher level.
    size_t end = size_t(index) + 1;
    while (end < m_layers.size() && m_layers[end]->level() > level)
        ++end;
    for (size_t i = size_t(index); i < end; ++i) {
        auto copy = m_layers[i]->copy();
        // The chosen layer becomes the top level of the preview: with the layer at level 2, a
        // sublayer at 3 turns into 1.
        copy->setLevel(m_layers[i]->level() - level);
        preview->m_layers.push_back(copy);
    }
    preview->relink();
    // The background is everything else: the layer and its sublayers switched off.
    background->m_layers[size_t(index)]->setEnabled(false);
    return { preview, background };
}

} // namespace ravx
