/*
 * Builds the menu row's widget, whose button copies the item's title and enabled state when the
 * view is created.
 */
#include "Classes/Export/QXExportToImageItem.h"

#include "Frameworks/QXServices/UI/Controls/QXButton.h"

#include <QHBoxLayout>

QWidget* QXExportToImageItem::createView(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 2, 8, 2);
    m_exportButton = new QXButton(row);
    m_exportButton->setText(title());
    m_exportButton->setEnabled(isEnabled());
    // With the row as context, the connection ends when the row is destroyed.
    QObject::connect(m_exportButton, &QAbstractButton::clicked, row, [this] { perform(); });
    layout->addWidget(m_exportButton);
    return row;
}
