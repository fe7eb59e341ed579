#pragma once

#include "Frameworks/QXServices/UI/Common/QXASuperPopoverController.h"

// A super menu's content in a system popover: a popover window of its own (the extension
// road's), on either road. It watches clicks and keys only, never mouse moves.
class QXNSPopoverAdapter : public QXASuperPopoverController {
public:
    static QXNSPopoverAdapter* popoverWithContentViewController(
        QWidget* contentViewController, QWidget* ownerWindow)
    {
        return new QXNSPopoverAdapter(contentViewController, ownerWindow);
    }

    QXNSPopoverAdapter(QWidget* contentViewController, QWidget* ownerWindow)
        : QXASuperPopoverController(contentViewController, ownerWindow, true)
    { }

protected:
    QSet<QEvent::Type> monitoredEvents() const override
    {
        return { QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::KeyPress, QEvent::KeyRelease };
    }
};
