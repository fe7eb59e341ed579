#include "Classes/Panels/Effects/EffectPanel/QXZevOutlineView.h"

#include <QVBoxLayout>

#include <cmath>

QXZevOutlineView::QXZevOutlineView(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
}

void QXZevOutlineView::setDataSource(RowCount count, RowView view, RowHeight height)
{
    m_count = std::move(count);
    m_view = std::move(view);
    m_height = std::move(height);
}

QWidget* QXZevOutlineView::viewAtRow(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].data() : nullptr;
}

void QXZevOutlineView::discardRow(QWidget* row)
{
    if (!row)
        return;
    row->hide();
    row->deleteLater();
}

void QXZevOutlineView::reloadData()
{
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);
    QList<QPointer<QWidget>> previous = m_rows;
    m_rows.clear();
    m_contentHeight = 0;
    const int count = m_count ? m_count() : 0;
    for (int row = 0; row < count; ++row) {
        QWidget* view = m_view ? m_view(row) : nullptr;
        if (!view)
            continue;
        const double height = m_height ? std::max(0.0, m_height(row)) : view->sizeHint().height();
        if (view->parentWidget() != this)
            view->setParent(this);
        view->setFixedHeight(int(std::lround(height)));
        m_layout->addWidget(view);
        view->show();
        m_rows.append(view);
        m_contentHeight += height;
    }
    m_layout->addStretch(1);
    for (const QPointer<QWidget>& old : previous)
        if (old && !m_rows.contains(old))
            old->hide();
}
