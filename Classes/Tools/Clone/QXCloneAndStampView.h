#pragma once

#include "Classes/Canvas/Tools/QXCloneAndStampViewProtocol.h"
#include "Classes/Canvas/Tools/QXCloneMarkerProtocol.h"
#include "Frameworks/QXServices/UI/Controls/QXSMouseEventTrackingView.h"
#include "Platform/QXNotificationObserver.h"

#include <QCursor>
#include <QImage>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

// The transparent overlay of clone and stamp (mode 3). Left-button input becomes the tool's
// gestures (choose the source, choose the first stamp point, paint), sent to its delegate, the
// canvas; it shows the source-picking or brush cursor and a marker where the source of the
// brush lies. It does no image work. Points and regions are y-up in its own bounds.
//
// Pointer moves and Alt are watched through one application-local monitor, installed only
// while the overlay is shown and its window is active; nothing outside this application is seen.
class QXCloneAndStampView : public QXSMouseEventTrackingView, public QXCloneAndStampViewProtocol {
public:
    static inline const QString kSelectClonePointCursorImageName = QStringLiteral("clon_cursor");
    // Where the companion cursor should show the source, in global (screen) coordinates, or
    // nothing when it should hide. Told whenever that may have changed.
    using EchopinObserver = std::function<void(std::optional<QPointF> screenPoint)>;

    explicit QXCloneAndStampView(QWidget* parent = nullptr);
    ~QXCloneAndStampView() override;

    QWidget* view() override { return this; }
    void setDelegate(QXCloneAndStampViewDelegate* delegate) override { m_delegate = delegate; }
    QXCloneAndStampViewDelegate* delegate() const { return m_delegate; }

    quint64 mode() const override { return m_mode; }
    void setMode(quint64 mode) override;
    QPointF clonePoint() const override { return m_clonePoint; }
    void setClonePoint(const QPointF& point) override;
    QPointF stampPoint() const override { return m_stampPoint; }
    void setStampPoint(const QPointF& point) override;
    QPointF currentPosition() const override { return m_currentPosition; }
    void setCurrentPosition(const QPointF& point);
    QRectF workingRegion() const { return m_workingRegion; }
    void setWorkingRegion(const QRectF& region) override;
    double brushRadius() const override { return m_brushRadius; }
    void setBrushRadius(double radius) override;
    double softness() const override { return m_softness; }
    void setSoftness(double softness) override;
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity) override;
    bool isEraseMode() const { return m_eraseMode; }
    void setEraseMode(bool eraseMode) override;
    bool isAdjustMode() const { return m_adjustMode; }
    void setAdjustMode(bool adjustMode);
    bool isOptionPressed() const override { return m_optionPressed; }
    void setOptionPressed(bool pressed);
    void showBrushCursor() override;

    // The brush ring at twice the radius (cached until a brush value changes) and the
    // source-picking cursor made from the marker picture, its hot spot at the centre.
    QCursor brushCursor();
    QImage selectClonePointCursorImage();
    QCursor selectClonePointCursor();

    // The cursor rule: claims the cursor over its working region (one brush radius beyond it
    // in modes 1 and 2), unless the pointer is over a popover, the overlay is hidden or its
    // window is not active.
    void adjustCursor();
    bool isCursorRectsDisabled() const { return m_cursorRectsDisabled; }
    bool isBrushCursorShown() const { return m_brushCursorShown; }
    bool isMouseOverPopover() const { return m_mouseOverPopover; }
    bool isPopoverShown() const { return m_popoverShown; }
    // Installed exactly while shown in the active window.
    bool hasMonitor() const { return m_monitor != 0; }

    // The marker's centre (y-up) when it is drawn now, else nothing: Option up; mode 2 at the
    // pointer plus the source offset, inside the working region; mode 1 on the source.
    std::optional<QPointF> markerCenter() const;
    // The marker picture's frame for a centre, its origin rounded half away from zero (y-up).
    QRectF markerRectForCenter(const QPointF& center) const;

    // The companion that shows the marker instead of this view, when the build has one.
    QXCloneMarkerProtocol* marker() const { return m_marker.get(); }
    // The companion cursor (second cursor of the source): its switch and its observer.
    void setForceHideEchopin(bool hide) override;
    bool forceHideEchopin() const { return m_forceHideEchopin; }
    void setEchopinObserver(EchopinObserver observer);
    void adjustEchopinVisibility();
    QPointF convertPointToScreen(const QPointF& point) const;

    // y-up point of this view from a widget-local Qt point, and back.
    QPointF flipped(const QPointF& point) const { return { point.x(), height() - point.y() }; }

protected:
    void leftMouseDown(QMouseEvent* event) override;
    void leftMouseDragged(QMouseEvent* event) override;
    void leftMouseUp(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void adjustMonitor();
    void pointerMoved(const QPointF& globalPoint);
    void updatePopoverUnderPointer(const QPointF& globalPoint);
    void updateAtPoint(const QPointF& position);
    void invalidateBrushCursor();
    void watchWindow();
    bool isWindowKey() const;
    bool pointerHitsThisView(const QPointF& globalPoint) const;
    QRect widgetRect(const QRectF& yUpRect) const;

    QXCloneAndStampViewDelegate* m_delegate = nullptr;
    quint64 m_mode = 0;
    QPointF m_clonePoint, m_stampPoint, m_currentPosition;
    QRectF m_workingRegion;
    double m_brushRadius = 50, m_softness = 100, m_opacity = 100;
    bool m_eraseMode = false, m_adjustMode = false, m_optionPressed = false;
    std::optional<QCursor> m_brushCursor;
    QImage m_selectClonePointCursorImage;
    std::optional<QCursor> m_selectClonePointCursor;
    quint64 m_monitor = 0;
    bool m_cursorRectsDisabled = false;
    bool m_popoverShown = false;
    bool m_mouseOverPopover = false;
    bool m_brushCursorShown = false;
    bool m_forceHideEchopin = false;
    QPointF m_lastGlobalPointer;
    QPointer<QWidget> m_watchedWindow;
    EchopinObserver m_echopinObserver;
    // The companion that shows the marker in place of this view (the standalone build's).
    std::unique_ptr<QXCloneMarkerProtocol> m_marker;
    std::vector<QXNotificationObserver> m_observers;
};
