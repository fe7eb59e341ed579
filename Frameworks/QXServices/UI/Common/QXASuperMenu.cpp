#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"

#include "Frameworks/QXServices/UI/Common/QXASuperPopoverController.h"
#include "Frameworks/QXServices/UI/Common/QXNSPopoverAdapter.h"

#include <QWidget>

QXSuperPopoverController* QXASuperMenu::popoverControllerForSender(QWidget* sender, QWidget* content)
{
    if (!QXASuperPopoverController::usesExtensionPopovers())
        return QXSuperMenu::popoverControllerForSender(sender, content);
    // The system popover paints no body of the menu's own: the rows' view carries the colour.
    if (contentController())
        contentController()->setBackgroundColor(settings().color());
    return QXNSPopoverAdapter::popoverWithContentViewController(content, sender ? sender->window() : nullptr);
}
