/*
 * Adds one button to the slot the base bar reserves for subclasses and ties it to a popup menu.
 * The button starts disabled and is enabled by an observer record added to the base class's list,
 * so it depends on the document's load notification.
 */
#include "Classes/Application/MainView/TopBar/QXZevTopbarViewController.h"

#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Tools/Topbar/QXToolsSelectionController.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QHBoxLayout>

QXZevTopbarViewController::QXZevTopbarViewController()
{
    m_toolsButton = makeButton(QXSLocalization::localizedStringForKey(QStringLiteral("Tools")), {},
        QXSLocalization::localizedStringForKey(QStringLiteral("Crop, transform, clone and erase")));
    toolsSlot()->addWidget(m_toolsButton);
    connect(m_toolsButton, &QAbstractButton::clicked, this, [this] { onTools(m_toolsButton); });
    m_toolsButton->setEnabled(false);
}

QList<QXNotificationObserverRecord> QXZevTopbarViewController::notificationObserversForMainModel()
{
    QList<QXNotificationObserverRecord> records = QXTopbarViewController::notificationObserversForMainModel();
    if (const auto document = model()) {
        QPointer<QXButton> tools(m_toolsButton);
        // The record is bound to this document's object, and the guard on the button skips the
        // call if the button has been deleted by then. Without a model just the base records are
        // returned.
        records.prepend(QXNotificationObserverRecord::instanceWithTarget(this,
            whileAlive(tools, [](auto* tools, const QXNotification&) { tools->setEnabled(true); }),
            QXDocumentNotification::loadCompleted(), document->documentObject()));
    }
    return records;
}

// Defined here, where the menu's type is complete, because the unique_ptr member must be able to
// delete it.
QXZevTopbarViewController::~QXZevTopbarViewController() = default;

void QXZevTopbarViewController::onTools(QXAbstractButton*)
{
    const auto document = model();
    if (!document || !m_toolsButton)
        return;
    if (!m_toolsMenu) {
        m_toolsMenu = QXToolsSelectionController::selectionControllerWithMainModel(document);
        QPointer<QXButton> tools(m_toolsButton);
        m_toolsMenu->setCloseCallback(whileAlive(tools, [](auto* tools) { tools->setPushed(false); }));
    }
    // The menu outlives a single press, so it is given the current document again each time.
    m_toolsMenu->setMainModel(document);
    m_toolsButton->setPushed(true);
    m_toolsMenu->show(m_toolsButton);
}
