#pragma once

#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"

#include <QColor>
#include <QEvent>
#include <QPointer>
#include <QSet>

class QEvent;
class QMouseEvent;
class QXAExtensionPopover;

// The popover controller the shell uses for its popovers. By default it is the
// framework's popover with the content's layout done at once, so callers can
// adjust the content (a slider's cursor block) before it shows. Where the editor
// lives inside another program's view (the editing extension), the extension road
// is switched on: the content shows in a popover window of its own with its own
// background, closing rules and input monitors (this application's input only).
class QXASuperPopoverController : public QXSuperPopoverController {
public:
    QXASuperPopoverController(QWidget* contentViewController, QWidget* ownerWindow)
        : QXASuperPopoverController(contentViewController, ownerWindow, usesExtensionPopovers())
    { }
    ~QXASuperPopoverController() override;

    // Process-wide; set before any popover is made.
    static void setUsesExtensionPopovers(bool on);
    static bool usesExtensionPopovers();

    // Close on clicks and keys outside any popover.
    bool closesWhenPopoverResignsKey = true;
    // Swallow every event in the popover's own window, let all others pass.
    bool skipMouseAndKeyEventsHandling = false;

    // `event` (or nothing): a mouse event in `view` the popover points at, on its right side.
    void presentPopoverFromRect(const QRectF& rect, QWidget* view, const QMouseEvent* event,
        quint64 preferredArrowDirection, bool anchorsToPositionView);
    void presentPopoverFromRect(const QRectF& rect, QWidget* view, quint64 preferredArrowDirection,
        bool anchorsToPositionView) override
    {
        presentPopoverFromRect(rect, view, nullptr, preferredArrowDirection, anchorsToPositionView);
    }
    void closePopover(QObject* sender = nullptr) override;
    bool isShown() const override
    {
        return m_systemPopover ? m_systemShown : QXSuperPopoverController::isShown();
    }
    // Closes without the close callback.
    void forceClosePopover(QObject* sender = nullptr);

    QXAExtensionPopover* systemPopover() const { return m_systemPopover; }
    QWidget* systemPopoverFromView() const { return m_systemPopoverFromView; }
    bool isSystemPopoverShown() const { return m_systemShown; }
    bool hasEventMonitor() const { return m_eventHandler != 0; }

    // The system popover closed by itself (its window went).
    void popoverDidClose();

protected:
    // `systemPopover`: the content shows in a popover window of its own, whichever road is on.
    QXASuperPopoverController(QWidget* contentViewController, QWidget* ownerWindow, bool systemPopover);
    // The events the road's monitor watches; mouse moves pass through it untouched.
    virtual QSet<QEvent::Type> monitoredEvents() const;

private:
    bool handleLocalEvent(QObject* receiver, QEvent* event);
    void closeSystemPopover();
    void removeEventMonitors();

    QPointer<QXAExtensionPopover> m_systemPopover;
    QPointer<QWidget> m_systemPopoverFromView;
    quint64 m_eventHandler = 0;
    bool m_systemShown = false;
    QMetaObject::Connection m_ownerGone;
};

// The popover window of the extension road, holding its controller.
class QXAExtensionPopover : public QWidget {
public:
    explicit QXAExtensionPopover(QXASuperPopoverController* parent);
    QXASuperPopoverController* parentController() const { return m_parent; }
    // The side of the anchor it shows at: 0 min X, 1 min Y (below), 2 max X, 3 max Y (above).
    int edge = 1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QXASuperPopoverController> m_parent;
};

// The popover's background: a colour filling the whole popover window unless blurred.
class QXAExtensionPopoverBackgroundView : public QWidget {
public:
    using QWidget::QWidget;
    bool blurred = false;
    QColor backgroundColor;
    // Puts the colour under everything in the popover window once it is there.
    void viewDidMoveToWindow();
};
