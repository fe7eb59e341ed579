#pragma once

#include <QSizeF>

// The size limit some graphics devices once needed for the canvas. There is no device
// registry to ask here, so fitting never applies and every size comes back as it went in.
class QXImageModel {
public:
    static constexpr double kMaxFittingPixels = 4000000;
    static QSizeF fittingSizeForSize(const QSizeF& size);
    // The fitting itself, for a device that needs it: keeps the aspect ratio under the pixel cap.
    static QSizeF fittedSize(const QSizeF& size);
};
