#pragma once

#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "tests/common/TestSupport.h"

#include <QImage>
#include <QSizeF>

namespace testsupport {

// The processor's picture at `size`, without the engine's cache, so it is the document's as it
// stands. A request another render overtakes comes back empty, so it asks again.
inline QImage renderedPicture(QXRavxProcessor& processor, const QSizeF& size)
{
    QImage image;
    waitUntil([&] {
        bool done = false;
        processor.processFullSizeImageWithColorspace(QXImageColorSpaceUnspecified, size, 8, true, true, true, true,
            true, [&](auto preview, auto, auto, auto, QSizeF, QRectF) {
                if (preview)
                    image = preview->image();
                done = true;
            });
        waitUntil([&] { return done; }, 10000);
        return !image.isNull();
    }, 20000);
    return image;
}

} // namespace testsupport
