#include "QXFileOpenResultsWindow.h"

#include "Frameworks/QXServices/QXSLocalization.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

QXFileOpenResultsWindow::QXFileOpenResultsWindow(const QStringList& contentNames, QWidget* parent)
    : QDialog(parent)
    , m_contentNames(contentNames)
{
    setWindowTitle(QXSLocalization::localizedStringForKey(kWindowTitle));
    auto* layout = new QVBoxLayout(this);
    m_outlineView = new QTreeWidget(this);
    m_outlineView->setHeaderHidden(true);
    m_outlineView->setColumnCount(1);
    m_outlineView->setSelectionMode(QAbstractItemView::NoSelection);
    m_outlineView->setFocusPolicy(Qt::NoFocus);
    auto* header = new QTreeWidgetItem(m_outlineView, { fileOpenResultsListHeaderName() });
    header->setFlags(Qt::ItemIsEnabled);
    for (const QString& name : m_contentNames) {
        auto* row = new QTreeWidgetItem(header, { name });
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
    }
    header->setExpanded(true);
    m_outlineView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(m_outlineView);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QXFileOpenResultsWindow::closeWindow);
    layout->addWidget(buttons);
    // Wide enough for the header line, which the list does not wrap.
    setMinimumWidth(m_outlineView->fontMetrics().horizontalAdvance(fileOpenResultsListHeaderName()) + 80);
    resize(minimumWidth(), 280);
}

QString QXFileOpenResultsWindow::fileOpenResultsListHeaderName()
{
    return QXSLocalization::localizedStringForKey(QStringLiteral(
        "The following files cannot be opened by Zevrane. They may be damaged or be smaller than 50x50 pixels."));
}

void QXFileOpenResultsWindow::runModal()
{
    setWindowModality(Qt::ApplicationModal);
    show();
}

void QXFileOpenResultsWindow::closeWindow()
{
    // Closing ends the modal session; the window deletes itself when it was made to.
    close();
}
