#pragma once

#include "QXCore/ImageProcessing/ComputeUnits/ImageDataComputeUnit.h"
#include "QXCore/ImageProcessing/ComputeUnits/MaskComputeUnit.h"
#include "ravx/core/Image.h"

#include <memory>

namespace ravx {

// Renditions of an engine image. While the transformed canvas reaches outside the image, a
// process-mask unit (a mask of the image's size filled with 1, under the same settings) tells
// which rendition pixels the image actually covers.
class ImageComputeUnit : public ImageDataComputeUnit<RGBImageData, Image> {
public:
    explicit ImageComputeUnit(std::shared_ptr<Image> image);
    // The settings and the same image; no process mask until settings ask for one.
    ImageComputeUnit(const ImageComputeUnit& other);

    // Whether a canvas corner maps outside the image (a point on its border is inside).
    bool needProcessMaskForTransformSettings(const ImageTransformSettings& settings) const;
    void setTransform(const ImageTransformSettings& settings) override;

    // Null without a process-mask unit.
    std::shared_ptr<MaskImage> getWorkingProcessMask();
    std::shared_ptr<MaskImage> getProcessMaskThumbnail();
    std::shared_ptr<MaskImage> getProcessMaskPreview();

    void setUpdateCallback(ListenerPtr listener);
    ImageLoadState getLoadState() const;
    // 1: a lens profile corrects distortion; 2: the file's own correction is noticeable; 0: none.
    int distortionCorrectionType() const;
    bool hasSky() const;

    static constexpr double kOpcodeDistortionThreshold = 0.01;

private:
    std::shared_ptr<MaskComputeUnit> m_processMaskUnit;
};

} // namespace ravx
