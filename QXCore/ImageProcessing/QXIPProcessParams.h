#pragma once

#include "QXCore/ImageProcessing/QXImageColorSpace.h"

#include <QRectF>
#include <QSizeF>

// What one render request asks for.
struct QXIPProcessParams {
    QRectF rect;      // canvas pixels (crop pixels with applyCrop and a crop), origin bottom left
    QSizeF fitSize;   // size of the delivered image; the engine gets it truncated
    qint64 colorspace = QXImageColorSpaceUnspecified; // the result's space on every road; always part of the key
    qint64 depth = 16;
    bool applyCrop = false;
    bool disableShowMask = false;
    bool disableHotPixels = false;
    bool disableColdPixels = false;
    bool disableCache = false;
    bool obtainOriginalRoi = false;
    bool isAsync = true;
    bool runCallbackInBackground = false;
    bool clampResult = false;

    static QXIPProcessParams defaultParams() { return {}; }
};
