#pragma once

#include "Classes/Document/Export/QXExportServiceProtocol.h"

#include <memory>

class QXDocument;

// The document's own export renderer, used while no export area registers one: a
// full-size render through a synchronised copy of the processor.
class QXDocumentExportService : public QXExportServiceProtocol {
public:
    explicit QXDocumentExportService(const std::shared_ptr<QXDocument>& document);

    void generateImageForExport(Completion completion, QSizeF newSize, QXImageColorSpace colorSpace, int depth) override;
    void generateImageForExport(Completion completion, QSizeF newSize, QXImageColorSpace colorSpace, int depth,
        unsigned sharpenLevel, const std::shared_ptr<QXRavxProcessor>& imageProcessor) override;
    QImage exportImage() const override { return m_exportImage; }

private:
    void render(Completion completion, QSizeF newSize, QXImageColorSpace colorSpace, int depth,
        const std::shared_ptr<QXRavxProcessor>& processor);

    std::weak_ptr<QXDocument> m_document;
    QImage m_exportImage;
};
