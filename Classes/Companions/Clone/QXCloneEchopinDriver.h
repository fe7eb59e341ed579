#pragma once

#include "Classes/Companions/Echopin/QXEchopinHandle.h"

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>

class QWidget;

// What the marker asks of the clone view and its window. Points are in the view's
// coordinates (y-up, origin at its bottom left, as every canvas overlay has them).
class QXCloneEchopinGeometry {
public:
    virtual ~QXCloneEchopinGeometry() = default;
    virtual bool isWindowKey() const = 0;
    // Not hidden, and no ancestor hidden.
    virtual bool isViewShown() const = 0;
    // The view's tool cursor is showing (the pointer is over it).
    virtual bool isCursorRectsDisabled() const = 0;
    // The window's content, hit-tested at the point, answers exactly this view.
    virtual bool hitsView(const QPointF& viewPoint) const = 0;
    // Screen coordinates; the zero point without a window.
    virtual QPointF convertPointToScreen(const QPointF& viewPoint) const = 0;
};

// The clone tool's source marker as the second-cursor overlay shows it: frozen at the
// clone point in mode 1, following the pointer at the clone-to-stamp offset in mode 2,
// hidden whenever it should not be seen. Only changes reach the handle; offset changes
// within one pass of the event loop send one offset. Main thread only.
class QXCloneEchopinDriver : public QObject {
public:
    using HandleFactory = std::function<std::unique_ptr<QXEchopinHandle>()>;

    // `makeHandle` empty: a QXEchopin, which starts the overlay.
    explicit QXCloneEchopinDriver(const QXCloneEchopinGeometry& geometry, HandleFactory makeHandle = {});
    ~QXCloneEchopinDriver() override;

    // The handle, made on first use.
    QXEchopinHandle& echopin();

    quint64 mode() const { return m_mode; }
    void setMode(quint64 mode);
    QPointF clonePoint() const { return m_clonePoint; }
    void setClonePoint(const QPointF& point);
    void setStampPoint(const QPointF& point);
    void setCurrentPosition(const QPointF& point);
    void setWorkingRegion(const QRectF& region);
    void setForceHideEchopin(bool hide);
    void setOptionPressed(bool pressed);
    void setPopoverShown(bool shown);
    bool optionPressed() const { return m_optionPressed; }

    // The window moved: a new frozen position and offset.
    void windowMove();
    // Key window, visibility, cursor or mouse-up changes.
    void adjustEchopinVisibility();
    void adjustEchopinOffset();
    void adjustEchopinOffsetImpl();

private:
    QPointF testPoint() const;

    const QXCloneEchopinGeometry& m_geometry;
    HandleFactory m_makeHandle;
    std::unique_ptr<QXEchopinHandle> m_echopin;
    quint64 m_mode = 0;
    QPointF m_clonePoint, m_stampPoint, m_currentPosition;
    QRectF m_workingRegion;
    bool m_forceHideEchopin = false;
    bool m_optionPressed = false;
    bool m_popoverShown = false;
    bool m_offsetPending = false;
};
