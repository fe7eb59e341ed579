#pragma once

#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXLayerWithLensProtocol.h"

// The bottom layer of processors that keep their opened image outside the layer list. It
// borrows the develop filter of the processor's initial layer instead of owning one, so
// presets made from it carry the develop settings.
class QXIPLayerFirst : public QXIPLayer, public QXLayerWithLensProtocol {
public:
    QXIPLayerFirst();
    explicit QXIPLayerFirst(std::shared_ptr<ravx::BaseLayer> cppLayer)
        : QXIPLayer(std::move(cppLayer))
    {
    }

    // The develop filter of the processor's initial layer, or nullptr.
    std::shared_ptr<QXIPLayer> developLayer() const override;
    bool needSaveLensToPreset() const { return true; }
    // The processor's initial layer's summary, when that layer carries a lens.
    std::optional<QXExifInfo> exifInfo() const override;
    // The develop filter first, then the visible filters; without a develop filter to find
    // (no processor yet), the visible filters alone.
    Layers visibleLayers() const override;
    // The inherited reset, then the borrowed develop filter's effects.
    void resetAdjustmentLayers() override;
    // A snapshot is first offered the layer for migration.
    void setState(const std::shared_ptr<QXLayerStateModelProtocol>& state) override;
};
