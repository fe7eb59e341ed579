#pragma once

#include "ravx/core/ImageData.h"
#include "ravx/core/Settings.h"
#include "ravx/processor/MaskSetting.h"
#include "ravx/render/ImagePyramid.h"

#include <cstdint>
#include <memory>

namespace ravx {

// The mask of one engine layer: the raster (canvas pixels, 0..1), its density and feather,
// the effective mask they give, its pyramid, and the working mask and low-resolution
// preview with the rectangles that changed since they were last read.
// A raster of zeros is an empty mask: it hides its layer everywhere (no mask hides nothing).
class LayerMask {
public:
    explicit LayerMask(std::shared_ptr<MaskImage> raster);
    // Shares the raster until either side paints (copy on write).
    LayerMask(const LayerMask& other);

    std::shared_ptr<const MaskImage> raster() const { return m_raster; }
    // The raster for writing; copied first when someone else holds it.
    MaskImage& mutableRaster();
    // The raster changed inside `rect` (canvas pixels); everything derived follows there.
    void rasterChanged(const _Rect<int>& rect);

    const MaskSetting& setting() const { return m_setting; }
    void setSetting(const MaskSetting& setting);
    // Writes the effective mask into the raster and returns the setting to neutral.
    void applySetting();

    bool isEmpty();
    uint64_t generation() const { return m_generation; }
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

    std::shared_ptr<MaskImage> m_raster;
    MaskSetting m_setting;
    std::shared_ptr<FloatImageData> m_effective; // null when the setting is neutral
    std::unique_ptr<render::MaskPyramid> m_pyramid;
    uint64_t m_generation = 1;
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
