#pragma once

#include "QXCore/ImageProcessing/QXImageColorSpace.h"

#include <QSizeF>
#include <QString>
#include <QVariantMap>

// The options an export sheet hands back: the image it is for and the chosen
// size rule, depth, sharpening, colour space, properties and file type.
struct QXExportSheetInfo {
    QString filePath;
    // The folder the panel opens in; empty leaves the panel's own choice.
    QString directory;
    QSizeF size;
    QSizeF constrainingSize;
    quint64 resizeType = 0;
    quint64 depth = 16;
    quint64 sharpenLevel = 0;
    QXImageColorSpace colorspace = QXImageColorSpaceUnspecified;
    QVariantMap properties;
    QString uti;

    static QXExportSheetInfo defaultInfo() { return {}; }
};
