/*
 * Lays a list of ready-made widgets out in one fixed-height row on a near-black ground. Each
 * setItems call empties the row and refills it in list order; a null entry becomes stretch, which
 * itemCount leaves out.
 */
#include "Classes/Application/MainView/TouchBar/QXTouchBarStrip.h"

#include <QHBoxLayout>
#include <QPainter>

QXTouchBarStrip::QXTouchBarStrip(QWidget* parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
{
    setFixedHeight(kHeight);
    m_row->setContentsMargins(8, 5, 8, 5);
    m_row->setSpacing(8);
}

void QXTouchBarStrip::setItems(const QList<QWidget*>& items)
{
    while (QLayoutItem* item = m_row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once, since deleteLater only deletes when control returns to the event
            // loop.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (QWidget* item : items) {
        if (!item) {
            m_row->addStretch(1);
            continue;
        }
        item->setParent(this);
        m_row->addWidget(item);
        item->show();
    }
}

int QXTouchBarStrip::itemCount() const
{
    int count = 0;
    for (int i = 0; i < m_row->count(); ++i)
        count += m_row->itemAt(i)->widget() ? 1 : 0;
    return count;
}

void QXTouchBarStrip::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor(12, 12, 12));
}
