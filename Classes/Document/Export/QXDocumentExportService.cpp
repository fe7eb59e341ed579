/*
 * Renders a document's picture at a wanted size for export and answers through a completion. A
 * request is settled into one processor, either the one handed in or a synchronised copy of the
 * document's own, and that goes on to render, which runs the full-size pass under a progress
 * overlay. The result is kept in m_exportImage before the completion sees it, so exportImage()
 * already agrees with what the completion receives. The document is held weakly and locked again
 * at each stage, because it may close while a render is under way.
 */
#include "QXDocumentExportService.h"

#include "Classes/Document/QXDocument.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

QXDocumentExportService::QXDocumentExportService(const std::shared_ptr<QXDocument>& document)
    : m_document(document)
{
}

void QXDocumentExportService::generateImageForExport(
    Completion completion, QSizeF newSize, QXImageColorSpace colorSpace, int depth)
{
    generateImageForExport(std::move(completion), newSize, colorSpace, depth, 0, nullptr);
}

void QXDocumentExportService::generateImageForExport(Completion completion, QSizeF newSize,
    QXImageColorSpace colorSpace, int depth, unsigned, const std::shared_ptr<QXRavxProcessor>& imageProcessor)
{
    const auto document = m_document.lock();
    const auto source = document ? document->imageProcessor() : nullptr;
    // A processor handed in is rendered directly: no copy is taken and the document's own
    // processor is not touched.
    if (imageProcessor) {
        render(std::move(completion), newSize, colorSpace, depth, imageProcessor);
        return;
    }
    if (!source) {
        // Drops the earlier result, so that exportImage() does not go on returning a picture from
        // a previous export.
        m_exportImage = QImage();
        if (completion)
            completion(QImage());
        return;
    }
    // The copy keeps the document's processor free for the canvas while the export renders.
    // A copy that cannot be made still gets an answer: the completion always runs.
    auto answered = std::make_shared<bool>(false);
    // The completion is copied into the callback rather than moved, because the fallback below may
    // still need it. The flag is shared for the same reason: the callback can outlive this call.
    source->obtainSyncronizedCopyForExport([this, weak = m_document, completion, newSize, colorSpace, depth,
                                               answered](std::shared_ptr<QXRavxProcessor> copy) {
        *answered = true;
        if (weak.expired())
            return;
        render(completion, newSize, colorSpace, depth, copy);
    });
    // With no answer yet and no initial layer, the null processor makes render reply with a null
    // image. With a layer, the answer is left to the callback.
    if (!*answered && !source->initialLayer())
        render(std::move(completion), newSize, colorSpace, depth, nullptr);
}

void QXDocumentExportService::render(Completion completion, QSizeF newSize, QXImageColorSpace colorSpace, int depth,
    const std::shared_ptr<QXRavxProcessor>& processor)
{
    const auto document = m_document.lock();
    QWidget* window = document && document->appState() ? qobject_cast<QWidget*>(document->appState()->currentWindow.data())
                                                       : nullptr;
    // Settled before the overlay begins, so this early return leaves no progress without its
    // matching end.
    if (!processor) {
        m_exportImage = QImage();
        if (completion)
            completion(QImage());
        return;
    }
    QXProgress::beginProgressForWindow(window, QXDocument::kProcessingTitle);
    // QSizeF counts as empty when either side is zero or less, so 0 x 800 also renders at the
    // processor's own size.
    const QSizeF size = newSize.isEmpty() ? processor->imageSize() : newSize;
    QPointer<QWidget> guardedWindow(window);
    // The callback holds the processor, which keeps it alive through the render and lets its
    // orientation be read afterwards. The window is held by QPointer, which turns null if the
    // window is destroyed meanwhile.
    processor->processFullSizeImageWithColorspace(colorSpace, size, depth, true, true, true, true, true,
        [this, weak = m_document, completion, guardedWindow, processor](std::shared_ptr<QXIPImage> image, auto, auto,
            auto, auto, auto) {
            // Ends the overlay before the document is checked, so it goes away even when the
            // document has closed.
            QXProgress::endProgressForWindow(guardedWindow.data());
            const auto document = weak.lock();
            if (!document) {
                if (completion)
                    completion(QImage());
                return;
            }
            // Renders are of the picture as stored; the file holds it as it is shown, untagged.
            m_exportImage = image ? QXIPImage::imageByApplyingOrientation(image, processor->orientation())->image() : QImage();
            if (completion)
                completion(m_exportImage);
            document->didFinishSaveImage();
        });
}
