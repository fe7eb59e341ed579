#pragma once

#include "Classes/Companions/Clone/QXCloneEchopinDriver.h"

#include <QObject>
#include <QPointer>

class QWidget;

// The marker of one clone view widget: answers the driver's geometry from the widget
// and its window, and tells it when the window moves, becomes or stops being key, the
// view shows or hides, the pointer moves or Option changes (the local monitor runs
// only while the view is shown in the key window). The clone view forwards its mode
// and points to driver().
class QXCloneEchopinView : public QObject, public QXCloneEchopinGeometry {
public:
    explicit QXCloneEchopinView(QWidget* view, QXCloneEchopinDriver::HandleFactory makeHandle = {});
    ~QXCloneEchopinView() override;

    QXCloneEchopinDriver& driver() { return m_driver; }
    // Whether any window of the application shows a popover now.
    static bool detectPopoverPresence();

    // QXCloneEchopinGeometry
    bool isWindowKey() const override;
    bool isViewShown() const override;
    bool isCursorRectsDisabled() const override;
    bool hitsView(const QPointF& viewPoint) const override;
    QPointF convertPointToScreen(const QPointF& viewPoint) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void observeNotificationsFromWindow(QWidget* window);
    void stopObservingNotificationsFromWindow(QWidget* window);
    void adjustEventsMonitor();
    QPoint toWidget(const QPointF& viewPoint) const;

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_window;
    QXCloneEchopinDriver m_driver;
    quint64 m_monitor = 0;
    bool m_pointerOver = false;
};
