/*
 * Declares the overlay panel variant that shows how far the work has come, with a bar and an
 * optional percentage fed from one stored fraction.
 */
#pragma once

#include "Frameworks/QXServices/UI/Progress/QXLineProgressView.h"
#include "Frameworks/QXServices/UI/Progress/QXProgressWindow.h"

// The overlay panel with the line bar and, when wanted, the percentage.
class QXProgressWithPercentsWindow : public QXProgressWindow {
public:
    explicit QXProgressWithPercentsWindow(QWidget* parent = nullptr);

    static QXProgressWithPercentsWindow* progressWindowWithTitle(const QString& title);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    bool showPercents() const { return m_showPercents; }
    void setShowPercents(bool on);
    void forceHangAnimation() { m_lineView->forceHangAnimation(); }
    // Called off the main thread, it queues the refresh and returns before the controls change.
    void updateProgress();

    QLabel* percentTextField() const { return m_percentLabel; }
    QXLineProgressView* lineProgressView() const { return m_lineView; }

protected:
    // The base class calls this on resize and from adjustPosition, so the bar follows the card.
    void layoutCard() override;

private:
    QLabel* m_percentLabel;
    QXLineProgressView* m_lineView;
    double m_progress = 0;
    bool m_showPercents = true;
};
