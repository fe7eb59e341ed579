#pragma once

#include "Classes/Canvas/Tools/QXCloneMarkerProtocol.h"
#include "Classes/Companions/Clone/QXCloneEchopinDriver.h"

#include <QObject>
#include <QPointer>

class QXCloneAndStampView;

// The clone overlay's marker as the second cursor shows it: answers the driver's geometry
// from the overlay and its window, follows the window's moves and activation, and takes
// what the overlay forwards (mode, points, Option, popovers).
class QXCloneEchopinView : public QObject, public QXCloneEchopinGeometry, public QXCloneMarkerProtocol {
public:
    explicit QXCloneEchopinView(QXCloneAndStampView* view, QXCloneEchopinDriver::HandleFactory makeHandle = {});
    // Makes the clone overlays of this build show their marker through the second cursor.
    static void install();
    ~QXCloneEchopinView() override;

    QXCloneEchopinDriver& driver() { return m_driver; }
    // Whether any window of the application shows a popover now.
    static bool detectPopoverPresence();

    // QXCloneMarkerProtocol
    void setMode(quint64 mode) override { m_driver.setMode(mode); }
    void setClonePoint(const QPointF& point) override { m_driver.setClonePoint(point); }
    void setStampPoint(const QPointF& point) override { m_driver.setStampPoint(point); }
    void setCurrentPosition(const QPointF& point) override { m_driver.setCurrentPosition(point); }
    void setWorkingRegion(const QRectF& region) override { m_driver.setWorkingRegion(region); }
    void setForceHideEchopin(bool hide) override { m_driver.setForceHideEchopin(hide); }
    void setOptionPressed(bool pressed) override { m_driver.setOptionPressed(pressed); }
    void setPopoverShown(bool shown) override { m_driver.setPopoverShown(shown); }
    void adjustEchopinVisibility() override { m_driver.adjustEchopinVisibility(); }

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
    QPoint toWidget(const QPointF& viewPoint) const;

    QPointer<QXCloneAndStampView> m_view;
    QPointer<QWidget> m_window;
    QXCloneEchopinDriver m_driver;
};
