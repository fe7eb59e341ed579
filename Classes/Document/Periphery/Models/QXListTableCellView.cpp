/*
 * Shows a container's preview in a label, setting the picture on a later turn of the main queue.
 * Every validation withdraws the update queued before it, so a reused row does not paint an older
 * picture.
 */
#include "Classes/Document/Periphery/Models/QXListTableCellView.h"

#include "Classes/Document/Periphery/Models/QXModelContainer.h"
#include "Platform/QXDispatch.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

QXListTableCellView::QXListTableCellView(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_imageView = new QLabel(this);
    m_imageView->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_imageView);
}

QXListTableCellView::~QXListTableCellView()
{
    if (m_pendingUpdate)
        *m_pendingUpdate = false;
}

void QXListTableCellView::setObjectValue(const std::shared_ptr<QXModelContainer>& value)
{
    // Setting the same container again cancels nothing but still validates the preview below.
    if (value != m_objectValue) {
        if (m_objectValue)
            m_objectValue->cancelGenerateThumbnail();
        m_objectValue = value;
    }
    validatePreview();
}

void QXListTableCellView::validatePreview()
{
    if (m_pendingUpdate)
        *m_pendingUpdate = false;
    m_pendingUpdate.reset();
    if (!m_objectValue)
        return;
    m_generatedPreview = m_objectValue->preview();
    m_imageView->clear();
    m_imageView->update();
    if (!m_generatedPreview.isNull()) {
        // The row and the queued block share this flag. The block holds its own reference, so it
        // can still read false after the row has dropped or replaced the flag.
        auto pending = std::make_shared<bool>(true);
        m_pendingUpdate = pending;
        QPointer<QXListTableCellView> self(this);
        qxdispatch::asyncMain(whileAlive(self, [pending](auto* self) {
            if (*pending)
                self->updatePreviewImageWithGeneratedPreview();
        }));
    }
    // Comes after the current preview is taken, so the row has something to show while a better
    // one is made.
    m_objectValue->requestGenerateThumbnail();
}

void QXListTableCellView::updatePreviewImageWithGeneratedPreview()
{
    m_imageView->setPixmap(QPixmap::fromImage(m_generatedPreview));
}
