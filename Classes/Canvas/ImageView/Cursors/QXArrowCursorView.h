#pragma once

#include "Classes/Canvas/ImageView/Cursors/QXCustomCursorProtocol.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractBackgroundView.h"

// A container for panels floating over the canvas: while the pointer is over one of its
// descendants that does not manage its own cursor, the arrow shows, so the canvas's brush
// cursor never shows through. Pointer moves come from this application's own events.
class QXArrowCursorView : public QXAbstractBackgroundView, public QXCustomCursorProtocol {
public:
    explicit QXArrowCursorView(QWidget* parent = nullptr);
    ~QXArrowCursorView() override;

    // Forces the arrow (or gives the cursor back) for the pointer where it is now.
    void adjustCursor();
    void adjustCursorAtGlobalPosition(const QPointF& global);
    bool isCursorRectsDisabled() const { return m_cursorRectsDisabled; }
    // Acts only on a change: while disabled, this view and its descendants show `customCursor`.
    void setCursorRectsDisabled(bool disabled);
    quint64 eventsMonitor() const { return m_eventsMonitor; }

    // QXCustomCursorProtocol: the cursor given is recorded; the one answered is always the arrow.
    bool isCustomCursorEnabled() const override { return m_customCursorEnabled; }
    void setCustomCursorEnabled(bool enabled) override { m_customCursorEnabled = enabled; }
    QCursor customCursor() const override { return QCursor(Qt::ArrowCursor); }
    void setCustomCursor(const QCursor& cursor) override { m_customCursor = cursor; }

protected:
    bool event(QEvent* event) override;

private:
    QCursor m_customCursor { Qt::ArrowCursor };
    bool m_customCursorEnabled = false;
    bool m_cursorRectsDisabled = false;
    quint64 m_eventsMonitor = 0;
};
