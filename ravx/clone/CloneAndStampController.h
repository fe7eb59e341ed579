#pragma once

#include "ravx/core/ImageData.h"
#include "ravx/processor/BaseBrushController.h"
#include "ravx/processor/StrokeSnapshot.h"

#include <memory>
#include <vector>

namespace ravx {

// Paints one image with pixels of its own: every dab copies, through the brush's soft
// footprint, the pixels at the source offset (clone point − stamp point) onto the pixels
// under the brush. Brush mode 1 (erase) paints the unedited image back instead. The
// unedited image is never written; the controller paints a copy of it.
//
// Points are engine pixels and relative points with the origin at the top left. Within a
// stroke each pixel is covered once, at its strongest dab, and the source is read as the
// stroke found it, so a stroke that crosses its own source does not smear. A process mask
// (values 0…1) says where the image is: nothing is painted where it is 0 and nothing
// copied from there.
//
// Renditions handed out (results, previews) are never written again once handed out; a
// later change paints into a fresh copy. Used from one thread at a time (the owner's queue).
class CloneAndStampController : public BaseBrushController {
public:
    explicit CloneAndStampController(std::shared_ptr<const RGBImageData> image);

    // Null: the whole canvas is image. A mask of another size is resampled to the canvas.
    void setProcessMask(std::shared_ptr<const MaskImage> mask);
    std::shared_ptr<const MaskImage> processMask() const { return m_processMask; }

    // The source point and the point the source lands on; the offset between them holds
    // until either changes.
    void setClonePoint(const _Point<int>& point) { m_clonePoint = point; }
    void setStampPoint(const _Point<int>& point) { m_stampPoint = point; }
    _Point<int> getClonePoint() const { return m_clonePoint; }
    _Point<int> getStampPoint() const { return m_stampPoint; }

    void beginStroke() override;
    void endStroke() override;
    bool cancelStroke() override;
    // Stamps one dab at `relativePoint`; answers whether any pixel changed. A dab outside a
    // stroke is a stroke of its own.
    bool paint(const _Point<float>& relativePoint, const BrushSetting& setting) override;

    // Shows what a dab at `relativePoint` would paint, without painting it: results and
    // previews show it until the next preview, cancelPreview() or dab. Never part of the
    // full result.
    void preview(const _Point<float>& relativePoint, const BrushSetting& setting);
    void cancelPreview();

    // What changed since the last call (and empties it): in pixels of the last result's
    // output (the whole canvas at canvas size before the first result), and in pixels of
    // the preview. Whole outputs come back as {0, 0, width, height}.
    _Rect<int> getWorkingImageUpdateRect();
    _Rect<int> getPreviewUpdateRect();

    // The painted canvas fitted into 500 × 500.
    std::shared_ptr<const RGBImageData> getPreview();
    _Size<int> getPreviewSize() const;
    // The painted image for `region` (canvas pixels; empty: the whole canvas) at `size`
    // (zero: the region's own), refreshed within `rect` of the output (RectZero: all of it)
    // and wherever it changed since the last call. The same region and size keep the
    // previous result and redraw only those parts.
    std::shared_ptr<const RGBImageData> getLastResult(const _Rect<float>& region, const _Size<int>& size,
                                                      const _Rect<int>& rect);
    // The whole painted image at canvas size, a copy of its own; `withPreview` keeps a
    // previewed dab in it.
    RGBImageDataPtr getFullResult(bool withPreview) const;
    std::shared_ptr<const RGBImageData> originalImage() const { return m_original; }

private:
    struct View {
        _Rect<float> region {};
        _Size<int> size {};
        bool operator==(const View&) const = default;
    };
    // Blends the dab into the working image; `stroke` applies the stroke's coverage rule.
    bool stampDab(const _Point<float>& relativePoint, const BrushSetting& setting, bool stroke);
    void removePreviewDab();
    void changed(const _Rect<int>& rect);
    View normalisedView(const _Rect<float>& region, const _Size<int>& size) const;
    static _Rect<int> outputRectForCanvasRect(const _Rect<int>& rect, const View& view);
    static void copyRows(const RGBImageData& from, RGBImageData& to, const _Rect<int>& rect);

    std::shared_ptr<const RGBImageData> m_original;
    RGBImageDataPtr m_working;
    std::shared_ptr<const MaskImage> m_processMask;
    _Point<int> m_clonePoint {};
    _Point<int> m_stampPoint {};
    bool m_inStroke = false;
    StrokeSnapshot<PixelRGB<float>> m_snapshot;
    _Rect<int> m_strokeRect {};

    // The previewed dab: where it is and the pixels it covers.
    _Rect<int> m_previewDabRect {};
    std::vector<PixelRGB<float>> m_previewDabSaved;

    // Changed canvas areas not yet reported (working) or not yet redrawn (result, preview).
    _Rect<int> m_workingChanged {};
    _Rect<int> m_resultStale {};
    _Rect<int> m_previewStale {};
    _Rect<int> m_previewUpdate {}; // preview pixels
    View m_view;
    std::shared_ptr<RGBImageData> m_lastResult;
    // The result before it, of the same view, and where it differs from the last (output pixels).
    std::shared_ptr<RGBImageData> m_spareResult;
    _Rect<int> m_spareStale {};
    std::shared_ptr<RGBImageData> m_preview;
};

} // namespace ravx
