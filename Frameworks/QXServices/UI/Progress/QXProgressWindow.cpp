/*
 * Covers its parent with a dimming view and a centred card that holds a title. A resize stretches
 * the cover and lays out the card, and painting then draws the plate from the card's geometry,
 * since the card widget has no background of its own. Title changes go through one routine that
 * picks the text and sees that the label is touched on the main thread.
 */
#include "Frameworks/QXServices/UI/Progress/QXProgressWindow.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Platform/QXDispatch.h"

#include <QPainter>
#include <QPainterPath>

QXProgressWindow::QXProgressWindow(QWidget* parent)
    : QWidget(parent)
    , m_disablingView(new QXSView(this))
    , m_card(new QWidget(this))
    , m_titleLabel(new QLabel(m_card))
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_disablingView->setBackgroundColor(QColor(0, 0, 0, 110));
    m_card->setAttribute(Qt::WA_NoSystemBackground);
    m_titleLabel->setFont(QXFonts::fontNamed(QStringLiteral("SF UI Text Medium"), 12));
    m_titleLabel->setStyleSheet(QStringLiteral("color: #ececec; background: transparent;"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_card->raise();
    updateProgressTitle();
}

QXProgressWindow* QXProgressWindow::progressWindowWithTitle(const QString& title)
{
    auto* panel = new QXProgressWindow;
    panel->setProgressTitle(title);
    return panel;
}

void QXProgressWindow::setProgressTitle(const QString& title)
{
    // An empty title is stored as empty, so progressTitle() stays empty while the label shows the
    // default.
    m_title = title.isEmpty() ? QString() : QXSLocalization::localizedStringForKey(title, QString());
    updateProgressTitle();
}

void QXProgressWindow::updateProgressTitle()
{
    const QString shown = m_title.isEmpty() ? QXSLocalization::localizedStringForKey(kDefaultTitle) : m_title;
    // A queued update may run after the panel is gone; the guarded pointer is then null and the
    // text is dropped.
    QPointer<QLabel> label = m_titleLabel;
    if (qxdispatch::isMainThread())
        label->setText(shown);
    else
        qxdispatch::asyncMain([label, shown] {
            if (label)
                label->setText(shown);
        });
}

void QXProgressWindow::setShowDisabledBackground(bool on)
{
    if (on == m_showDisabledBackground)
        return;
    m_showDisabledBackground = on;
    m_disablingView->setUserInteractionEnabled(!on);
}

void QXProgressWindow::adjustPosition()
{
    m_progressTop = 32;
    layoutCard();
}

void QXProgressWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_disablingView->setGeometry(rect());
    layoutCard();
}

void QXProgressWindow::layoutCard()
{
    // With the top at 24 the card is 64 high; adjustPosition sets 32 and makes it 72. In an 800 by
    // 600 panel that card lands at (250, 264).
    const QSize card(300, 64 + (m_progressTop - 24));
    m_card->setGeometry(QRect(QPoint((width() - card.width()) / 2, (height() - card.height()) / 2), card));
    m_titleLabel->setGeometry(0, 12, card.width(), 18);
}

void QXProgressWindow::paintEvent(QPaintEvent*)
{
    // The card: a dark rounded plate with a hairline, over the dimmed window.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the one pixel hairline on whole pixels.
    const QRectF card = QRectF(m_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Outlines from 12 down to 2 pixels wide overlap at low alpha, so the shadow is darkest at the
    // edge and fades outwards.
    for (int i = 6; i >= 1; --i) {
        painter.setPen(QPen(QColor(0, 0, 0, 14), i * 2));
        painter.drawRoundedRect(card.translated(0, 2), 8, 8);
    }
    QPainterPath path;
    path.addRoundedRect(card, 8, 8);
    painter.fillPath(path, QColor(0x24, 0x24, 0x27, 245));
    painter.setPen(QPen(QColor(255, 255, 255, 22), 1));
    painter.drawPath(path);
}
