#pragma once

#include "QXCore/Services/ImageIO/QXExifInfo.h"

#include <optional>

// A layer that carries the photograph's lens correction and transform through its develop
// filter (image layers, and the first layer that borrows the initial layer's). Commands and
// panels tell such a layer from any other by this conformance.
class QXLayerWithLensProtocol {
public:
    virtual ~QXLayerWithLensProtocol() = default;

    // The photograph's summary, or none when it has none to give.
    virtual std::optional<QXExifInfo> exifInfo() const = 0;
};
