#pragma once

#include "Frameworks/QXServices/UI/Menus/QXSuperMenuGeometry.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverLayout.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <utility>

class QXSuperPopoverWindow;
class QXSuperMenuSettings;

// A small frameless panel with an arrow, anchored to a rectangle of a view.
// It closes on a click outside it, on Escape, when another popover opens,
// when its owner window or anchor view goes, or from code; whichever way, the
// close callback runs exactly once per presentation and the popover's input
// filter is gone afterwards. Posts "kQXSuperPopoverDidShow" and
// "kQXSuperPopoverDidClose" (sender: the controller).
//
// The popover owns its content while shown. Unless told otherwise the
// controller deletes itself (and the content) after it closed; hold it in a QPointer.
class QXSuperPopoverController : public QObject {
public:
    static inline const QString kQXSuperPopoverDidShow = QStringLiteral("kQXSuperPopoverDidShow");
    static inline const QString kQXSuperPopoverDidClose = QStringLiteral("kQXSuperPopoverDidClose");

    enum class CloseReason { Code, ClickOutside, Key, NewPopover, OwnerGone };

    QXSuperPopoverController(QWidget* contentViewController, QWidget* ownerWindow);
    ~QXSuperPopoverController() override;

    QWidget* contentViewController() const { return m_content; }
    QWidget* ownerWindow() const { return m_owner; }

    QXSuperPopoverLayout& layout() { return m_layout; }
    double cornerRadius = 6;
    QColor borderColor { 0, 0, 0, 60 };
    double borderWidth = 1;
    QColor color { 0x2b, 0x2b, 0x2e };
    QXShadowSettings shadowSettings { 0, 3, 8, 0.35 };
    bool blurBackground = false;
    QXEdgeInsets contentEdgeInsets;
    QXEdgeInsets popoverOffsetsFromPositionView;
    QPointF popoverOffset;

    // Takes the look and placement a menu style gives (arrow, corners, colours, insets, offsets).
    void applySettings(const QXSuperMenuSettings& settings);
    void setPopoverOffsetsFromPositionView(const QXEdgeInsets& offsets)
    {
        popoverOffsetsFromPositionView = offsets;
    }
    void setContentEdgeInsets(const QXEdgeInsets& insets) { contentEdgeInsets = insets; }
    void setBlockMouseMoveEventsForOtherWindows(bool on) { m_blockMouseMoves = on; }
    void setDisableParentWindowCursorRects(bool on) { m_disableParentCursorRects = on; }
    void setArrowCursorEnabled(bool on) { m_arrowCursor = on; }
    bool blockMouseMoveEventsForOtherWindows() const { return m_blockMouseMoves; }
    bool arrowCursorEnabled() const { return m_arrowCursor; }

    void setCloseCallback(std::function<void()> callback) { m_closeCallback = std::move(callback); }
    void setDeletesOnClose(bool on) { m_deletesOnClose = on; }

    // Shows the popover next to `rect` (in `view`'s coordinates): right of it for
    // direction 2, left for 4, above for 16, below for any other value.
    // With `anchorsToPositionView` the popover follows the view while it moves.
    // Virtual, with closing and `isShown`, for a subclass that shows the content its own way.
    virtual void presentPopoverFromRect(
        const QRectF& rect, QWidget* view, quint64 preferredArrowDirection, bool anchorsToPositionView);
    virtual void closePopover(QObject* sender = nullptr) { close(CloseReason::Code); }
    void close(CloseReason reason);

    virtual bool isShown() const { return m_shown; }
    QWidget* popoverWindow() const;
    quint64 arrowDirection() const { return m_direction; }
    CloseReason lastCloseReason() const { return m_lastReason; }

    // The popover that shows `window` (the popover window itself or any widget in it).
    static QXSuperPopoverController* popoverControllerIfAvailable(QWidget* window);
    // The popover shown most recently and still open.
    static QXSuperPopoverController* currentPopover();

protected:
    // For a subclass that shows the content its own way.
    std::function<void()> takeCloseCallback() { return std::exchange(m_closeCallback, nullptr); }
    bool deletesOnClose() const { return m_deletesOnClose; }

private:
    friend class QXSuperPopoverWindow;
    void placeWindow();
    QRectF anchorRectInGlobal() const;
    bool filterEvent(QObject* receiver, QEvent* event);

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_anchorView;
    QRectF m_anchorRect;
    QXSuperPopoverLayout m_layout;
    QPointer<QXSuperPopoverWindow> m_window;
    quint64 m_direction = qxarrow::kBelow;
    bool m_anchors = false;
    bool m_shown = false;
    bool m_blockMouseMoves = true;
    bool m_disableParentCursorRects = false;
    bool m_arrowCursor = true;
    bool m_deletesOnClose = true;
    quint64 m_monitor = 0;
    CloseReason m_lastReason = CloseReason::Code;
    std::function<void()> m_closeCallback;
    QList<QMetaObject::Connection> m_connections;
};
