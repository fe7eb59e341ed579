/*
 * Adds a thin bar and a percentage label to the base panel's card. The progress is kept as a
 * fraction on the panel, and one routine refreshes both controls from it, at once on the main
 * thread or queued from another thread.
 */
#include "Frameworks/QXServices/UI/Progress/QXProgressWithPercentsWindow.h"

#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Platform/QXDispatch.h"

QXProgressWithPercentsWindow::QXProgressWithPercentsWindow(QWidget* parent)
    : QXProgressWindow(parent)
    , m_percentLabel(new QLabel(m_card))
    , m_lineView(new QXLineProgressView(m_card))
{
    m_percentLabel->setFont(QXFonts::systemFont(10));
    m_percentLabel->setStyleSheet(QStringLiteral("color: #9a9aa0; background: transparent;"));
    m_percentLabel->setAlignment(Qt::AlignCenter);
    m_lineView->setBackgroundColor(QColor(0x0e, 0x0e, 0x10));
    // The base constructor does no layout, so the controls get their first geometry here.
    layoutCard();
    updateProgress();
}

QXProgressWithPercentsWindow* QXProgressWithPercentsWindow::progressWindowWithTitle(const QString& title)
{
    auto* panel = new QXProgressWithPercentsWindow;
    panel->setProgressTitle(title);
    return panel;
}

void QXProgressWithPercentsWindow::setProgress(double progress)
{
    if (progress != m_progress || std::isnan(progress))
        m_progress = progress;
    updateProgress();
}

void QXProgressWithPercentsWindow::setShowPercents(bool on)
{
    if (on == m_showPercents)
        return;
    m_showPercents = on;
    updateProgress();
}

void QXProgressWithPercentsWindow::updateProgress()
{
    // The closure reads the fraction when it runs, so a queued refresh shows the latest value; if
    // the panel is gone by then it does nothing.
    QPointer<QXProgressWithPercentsWindow> self(this);
    auto apply = [self] {
        if (!self)
            return;
        self->m_percentLabel->setVisible(self->m_showPercents);
        self->m_lineView->show();
        // Rounded to whole percents: 0.256 reads 26%.
        self->m_percentLabel->setText(QString::asprintf("%.0f%%", self->m_progress * 100));
        self->m_lineView->setProgress(self->m_progress);
    };
    if (qxdispatch::isMainThread())
        apply();
    else
        qxdispatch::asyncMain(apply);
}

void QXProgressWithPercentsWindow::layoutCard()
{
    QXProgressWindow::layoutCard();
    if (!m_lineView)
        return;
    const int cardWidth = m_card->width();
    // With the top at 24 and a 300 wide card, the bar is 240 wide at y 38 and the label sits at y
    // 44.
    m_lineView->setGeometry(30, m_progressTop + 14, cardWidth - 60, 3);
    m_percentLabel->setGeometry(0, m_progressTop + 20, cardWidth, 14);
}
