/*
 * Turns a panel control into a numeric mark through one process-wide lookup function, then hands
 * that mark to the panel's view model. The lookup must be installed first; until then controls
 * resolve to -1 and reactions answer false.
 */
#include "Frameworks/QXServices/UI/Base/QXZevAbstractViewController.h"

#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"

namespace {
std::function<qint64(const QString&)>& markLookup()
{
    static std::function<qint64(const QString&)> lookup;
    return lookup;
}
} // namespace

void QXZevAbstractViewController::setMarkForIdentifier(std::function<qint64(const QString&)> lookup)
{
    markLookup() = std::move(lookup);
}

qint64 QXZevAbstractViewController::markForUserInterfaceElement(const QObject* control)
{
    if (!control)
        return -1;
    QString identifier = control->property("qxIdentifier").toString();
    // A button's own identifier is tried only when the property is empty.
    if (identifier.isEmpty())
        if (auto* button = dynamic_cast<const QXAbstractButton*>(control))
            identifier = button->identifier();
    if (identifier.isEmpty())
        identifier = control->objectName();
    if (identifier.isEmpty() || !markLookup())
        return -1;
    return markLookup()(identifier);
}

bool QXZevAbstractViewController::onReaction(QObject* sender)
{
    const auto model = zevViewModel();
    const qint64 mark = markForUserInterfaceElement(sender);
    // Mark 0 is valid; only negative marks stop here.
    return model && mark >= 0 && model->reactionWithMark(mark);
}
