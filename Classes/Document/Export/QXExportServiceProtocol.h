#pragma once

#include "QXCore/ImageProcessing/QXImageColorSpace.h"

#include <QImage>
#include <QSizeF>

#include <functional>
#include <memory>

class QXRavxProcessor;

// The export renderer of one document: renders the edited image at a size from a
// synchronised copy of the processor, showing "Processing..." over the window,
// keeps the result as exportImage and hands it to the completion on the main
// thread once the overlay ended; then tells the document didFinishSaveImage.
// The locator makes it with the document as main model.
class QXExportServiceProtocol {
public:
    using Completion = std::function<void(QImage image)>;
    virtual ~QXExportServiceProtocol() = default;

    // An empty size renders at the image's own size.
    virtual void generateImageForExport(Completion completion, QSizeF newSize, QXImageColorSpace colorSpace, int depth) = 0;
    // The same with a sharpen level (0 = none) and a given processor (null = a copy of the document's).
    virtual void generateImageForExport(Completion completion, QSizeF newSize, QXImageColorSpace colorSpace, int depth,
        unsigned sharpenLevel, const std::shared_ptr<QXRavxProcessor>& imageProcessor)
        = 0;
    // The last rendered bitmap; null before the first.
    virtual QImage exportImage() const = 0;
};
