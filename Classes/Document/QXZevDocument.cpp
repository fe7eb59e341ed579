/*
 * Picks the image processor for a project document, builds its copy form and puts a progress
 * overlay on the current window. A document with merged bracket paths falls back to the base
 * class's processor.
 */
#include "QXZevDocument.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "QXCore/ImageProcessing/QXZev18ImageProcessorProtocol.h"

std::type_index QXZevDocument::imageProcessorConcreteProtocol() const
{
    if (!mergedBracketPaths().isEmpty())
        return QXDocument::imageProcessorConcreteProtocol();
    return typeid(QXZev18ImageProcessorProtocol);
}

std::shared_ptr<QXFileWrapper> QXZevDocument::fileWrapperForCopy(QXError*)
{
    return fileWrapperOfType(kQXProjectDocumentType, false, true, true, true, nullptr);
}

void QXZevDocument::showProgressWithTitle(const QString& title)
{
    QWidget* window = qobject_cast<QWidget*>(appState()->currentWindow.data());
    // Overlays can be stacked, so end them until none is active.
    while (QXProgress::isProgressActive(window))
        QXProgress::endProgressForWindow(window, false);
    QXProgress::beginProgressForWindow(window, title, false);
}
