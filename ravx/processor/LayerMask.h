#pragma once

#include "ravx/core/ImageData.h"
#include "ravx/core/Settings.h"
#include "ravx/processor/MaskSetting.h"
#include "ravx/processor/MaskShape.h"
#include "ravx/render/DomainMapping.h"
#include "ravx/render/ImagePyramid.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ravx {

// The mask of one engine layer: the raster (canvas pixels, 0..1), its density and feather,
// the effective mask they give, its pyramid, and the working mask and low-resolution
// preview with the rectangles that changed since they were last read.
// A raster of zeros is an empty mask: it hides its layer everywhere (no mask hides nothing).
//
// A gradient drawn live (a drag step of its control) is kept as its shape over the raster:
// sampling at half the canvas's resolution or less evaluates it at the sampled points, so a
// preview costs its own size; it is drawn into the raster, as any other gradient, as soon as
// the raster, the full-size mask or a density/feather setting is asked for.
class LayerMask {
public:
    explicit LayerMask(std::shared_ptr<MaskImage> raster);
    // Shares the raster until either side paints (copy on write).
    LayerMask(const LayerMask& other);

    std::shared_ptr<const MaskImage> raster();
    // The raster for writing; copied first when someone else holds it.
    MaskImage& mutableRaster();
    // The raster changed inside `rect` (canvas pixels); everything derived follows there.
    void rasterChanged(const _Rect<int>& rect);

    const MaskSetting& setting() const { return m_setting; }
    void setSetting(const MaskSetting& setting);
    // Writes the effective mask into the raster and returns the setting to neutral.
    void applySetting();

    // Draws `shape` over the whole mask. Within a run of shapes (`inRun`) each one starts
    // again from the mask as the run found it; otherwise it draws over the mask as it is.
    // `live`: kept as a shape (see above) while the setting is neutral.
    void drawShape(const MaskShape& shape, bool live, bool inRun);
    // The run is over: the next shape draws over its result.
    void endShapeRun();
    // Back to the mask as the run found it; false when nothing had changed.
    bool cancelShapeRun();
    bool hasLiveShape() const { return m_live.has_value(); }

    // Samples the effective mask over `area` of the mapping's domain, as render::sampleMask.
    // prepareToSample first (on one thread): after it, sample may run on many at once.
    void prepareToSample(const render::DomainMapping& mapping);
    void sample(const render::DomainMapping& mapping, float* out, ptrdiff_t stride, const _Rect<int>& area);

    // A live shape is judged on a grid of about 500 points on the long side.
    bool isEmpty();
    uint64_t generation() const { return m_generation; }
    // Unique to this mask among every mask made (a copy gets its own).
    uint64_t id() const { return m_id; }
    // The canvas pixels whose value may have changed since `generation` (RectZero: none), or
    // nothing when that is not known (too long ago, or a change that reached every pixel).
    std::optional<_Rect<int>> changedSince(uint64_t generation) const;
    _Size<int> size() const { return m_raster->size(); }

    // Density and feather applied (the raster itself when both are neutral).
    std::shared_ptr<const FloatImageData> effective();
    render::MaskPyramid& pyramid();

    // Working mask: the effective mask at the layer's region and output size.
    std::shared_ptr<const MaskImage> workingMask(const ImageTransformSettings& settings);
    std::shared_ptr<const MaskImage> preview(const ImageTransformSettings& settings);
    _Rect<int> takeWorkingMaskUpdateRect();
    _Rect<int> takePreviewUpdateRect();
    void dropDerived();

    // The effective mask resampled for any region and size.
    std::shared_ptr<MaskImage> maskForTransform(const ImageTransformSettings& settings);

private:
    void rebuildEffective(const _Rect<int>& rect);
    int featherRadius() const;
    // Draws a live shape into the raster.
    void commitLiveShape();
    render::MaskPyramid& currentPyramid();
    void shapeChanged(std::optional<_Rect<int>> rect);
    // The image (at the mapping's output) sampled in full, or within `part` only.
    void fillFromMapping(MaskImage& image, const render::DomainMapping& mapping, std::optional<_Rect<int>> part = {});
    // A new generation whose change lies inside `rect` (canvas pixels; nothing: anywhere).
    void changed(std::optional<_Rect<int>> rect);

    std::shared_ptr<MaskImage> m_raster;
    MaskSetting m_setting;
    std::shared_ptr<FloatImageData> m_effective; // null when the setting is neutral
    std::unique_ptr<render::MaskPyramid> m_pyramid;
    std::optional<MaskShape> m_live;
    // The raster as the run of shapes found it (shared with m_raster until a shape is drawn in
    // full) and its pyramid while m_raster is another.
    std::shared_ptr<MaskImage> m_runBase;
    std::unique_ptr<render::MaskPyramid> m_runBasePyramid;
    uint64_t m_generation = 1;
    uint64_t m_id;
    // The last generations' changes, oldest first: (generation, where; nothing for anywhere).
    std::vector<std::pair<uint64_t, std::optional<_Rect<int>>>> m_changes;
    int m_empty = -1; // -1 unknown

    std::shared_ptr<MaskImage> m_working;
    ImageTransformSettings m_workingSettings;
    _Rect<int> m_workingUpdate {};
    std::shared_ptr<MaskImage> m_preview;
    ImageTransformSettings m_previewSettings;
    _Rect<int> m_previewUpdate {};
};

// The preview size rule: the (cropped) canvas fitted into 500 × 500.
_Size<int> maskPreviewSize(const ImageTransformSettings& settings);

} // namespace ravx
