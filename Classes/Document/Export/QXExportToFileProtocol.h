#pragma once

#include "QXCore/ImageProcessing/QXImageColorSpace.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

// The export area's save panel with its options and its image writer, which the
// document's export-to-file road uses when the locator answers one; without one
// the document offers a plain type choice written by Qt's own writers.
class QXExportToFileProtocol {
public:
    // What the panel hands back: where, which type, at what size, depth, colour
    // space and sharpening, and the properties to write.
    struct Choice {
        QString path;
        QString uti;
        QSizeF size;
        QXImageColorSpace colorSpace = QXImageColorSpaceSRGB;
        int depth = 16;
        unsigned sharpenLevel = 0;
        QVariantMap properties;
    };
    using Chosen = std::function<void(const Choice& choice)>;

    virtual ~QXExportToFileProtocol() = default;

    // Opens the panel over the window in the folder, proposing the name; chosen is
    // called once, on a later turn, only when the photographer confirms.
    virtual void runExportPanel(QWidget* window, const QString& directory, const QString& name,
        const QVariantMap& properties, QSizeF imageSize, Chosen chosen)
        = 0;
    // Writes the image with the metadata of the source file; false, after telling the
    // photographer, when nothing was written.
    virtual bool writeImage(const QImage& image, const Choice& choice, const QString& metadataSourcePath,
        QWidget* window)
        = 0;
};
