#pragma once

#include "QXCore/Services/ImageIO/QXExifInfo.h"

#include <optional>

// A layer with pixels of its own: the opened photograph or a texture.
class QXImageLayerProtocol {
public:
    virtual ~QXImageLayerProtocol() = default;

    virtual std::optional<QXExifInfo> exifInfo() const = 0;
};
