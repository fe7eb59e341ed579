#pragma once

#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"

// The popover controller the shell uses for its popovers: the framework's
// popover with the content's layout done at once, so callers can adjust the
// content (a slider's cursor block) before it shows.
class QXASuperPopoverController : public QXSuperPopoverController {
public:
    QXASuperPopoverController(QWidget* contentViewController, QWidget* ownerWindow)
        : QXSuperPopoverController(contentViewController, ownerWindow)
    {
        if (contentViewController) {
            contentViewController->ensurePolished();
            contentViewController->adjustSize();
        }
    }
};
