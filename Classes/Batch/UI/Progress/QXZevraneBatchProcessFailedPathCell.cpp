/*
 * Shows one unprocessed file as wrapped, selectable text and tells its delegate how tall the row
 * must be. The delegate has to be set before configureForIndex, or no height is reported.
 */
#include "Classes/Batch/UI/Progress/QXZevraneBatchProcessFailedPathCell.h"

#include <QVBoxLayout>

QXZevraneBatchProcessFailedPathCell::QXZevraneBatchProcessFailedPathCell(QWidget* parent)
    : QWidget(parent), m_label(new QLabel(this))
{
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_label->setStyleSheet(QStringLiteral("color: #BBBBBB;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 7, 12, 7);
    layout->addWidget(m_label);
}

void QXZevraneBatchProcessFailedPathCell::configureForIndex(qint64 index, const QUrl& url)
{
    const QString path = url.toLocalFile();
    m_label->setText(path.startsWith(u'/') ? path.mid(1) : path);
    if (m_delegate)
        m_delegate->requestAdjustRowHeight(intrinsicHeight(), index);
}

double QXZevraneBatchProcessFailedPathCell::intrinsicHeight() const
{
    // The 24 is the left and right margin of 12 each; the floor of 50 keeps the measurement usable
    // while the cell is still narrow. A text 34 high gives 34 + 15 = 49.
    const int width = std::max(50, this->width() - 24);
    return m_label->heightForWidth(width) + 15;
}
