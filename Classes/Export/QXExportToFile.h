#pragma once

#include "Classes/Document/Export/QXExportToFileProtocol.h"

// The document's export-to-file road through the export sheet (options view under a
// save panel) and the image-file writer with the source's metadata.
class QXExportToFile : public QXExportToFileProtocol {
public:
    void runExportPanel(QWidget* window, const QString& directory, const QString& name, const QVariantMap& properties,
        QSizeF imageSize, Chosen chosen) override;
    bool writeImage(const QImage& image, const Choice& choice, const QString& metadataSourcePath,
        QWidget* window) override;
};
