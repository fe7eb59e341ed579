#include "QXExportDocumentAccessoryController.h"

#include "Classes/Document/QXDocument.h"

QXExportDocumentAccessoryController::QXExportDocumentAccessoryController(
    const std::shared_ptr<QXDocument>& document, QWidget* parent)
    : QXViewController(parent)
    , m_document(document)
{
}

QXExportDocumentAccessoryController::~QXExportDocumentAccessoryController() = default;

void QXExportDocumentAccessoryController::viewDidLoad() { }
void QXExportDocumentAccessoryController::needSaveOriginalResourcesButtonClick() { }
void QXExportDocumentAccessoryController::needSaveHistoryButtonClick() { }
void QXExportDocumentAccessoryController::winCompatibleButtonClick() { }
void QXExportDocumentAccessoryController::validateSaveOrigResButton() { }
void QXExportDocumentAccessoryController::validateDocumentSize() { }
void QXExportDocumentAccessoryController::docSizeDidCalculated(quint64 bytes) { m_reportedSize = bytes; }
