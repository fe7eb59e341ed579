#pragma once

#include "Frameworks/QXServices/UI/Base/QXAbstractViewController.h"
#include "Frameworks/QXServices/UI/Base/QXZevAbstractViewModel.h"

#include <functional>

// A panel's controller whose controls run commands by their UI mark: the
// control's identifier (`qxIdentifier` property, else its object name) is
// turned into a mark and handed to the view model.
class QXZevAbstractViewController : public QXAbstractViewController {
public:
    using QXAbstractViewController::QXAbstractViewController;

    // The application installs the identifier-to-mark table of its interface service.
    static void setMarkForIdentifier(std::function<qint64(const QString&)> lookup);
    // -1 when the control has no identifier or the identifier no mark.
    static qint64 markForUserInterfaceElement(const QObject* control);

    std::shared_ptr<QXZevAbstractViewModel> zevViewModel() const
    {
        return std::dynamic_pointer_cast<QXZevAbstractViewModel>(viewModel());
    }

    // The action of the panel's controls.
    bool onReaction(QObject* sender);
};
