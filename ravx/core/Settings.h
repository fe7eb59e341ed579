#pragma once

#include "ravx/core/Geometry.h"

#include <atomic>
#include <memory>

namespace ravx {

// Raised by a caller to stop a running render; the renderer checks it between tiles.
using InterruptionFlag = std::shared_ptr<std::atomic<bool>>;

// Render settings, fields in interface order.
struct ImageProcessorSettings {
    _Rect<float> roi {};        // region of interest in (cropped) canvas pixels; zero = whole
    _Rect<int> updateRect {};   // part of the output to refresh; zero = all
    _Size<int> fitSize {};      // output size the region is fitted into; zero = native
    bool applyCrop = true;
    bool lowResolution = false;
    bool useCache = true;
    bool isExport = false;
    // Interactive render: a half-size proxy scaled up (see ImageProcessor::startProcessing).
    bool quickPreview = false;
    InterruptionFlag interruption;

    bool interrupted() const { return interruption && interruption->load(std::memory_order_relaxed); }
};

// How a source is laid onto its canvas, fields in interface order.
struct ImageTransformSettings {
    _Size<int> canvasSize {};
    _Rect<float> roi {};
    _Size<int> outputSize {};
    int transformMode = 0; // 0 none, 1 affine
    AffineTransform transform {};
    CropDescription crop {};
    int orientation = 1; // EXIF orientation 1..8

    // Equal when the canvas, transform mode, transform, crop and orientation are: the view
    // (region of interest, output size) is not part of it.
    bool operator==(const ImageTransformSettings& o) const;
    bool operator!=(const ImageTransformSettings& o) const { return !(*this == o); }
    // A canvas point in the layer's texture pixels (through the inverse of the transform in mode 1).
    _Point<float> transformPointToImageCoordinateSystem(const _Point<float>& point) const;
};

} // namespace ravx
