#include "Classes/Application/MainView/TopBar/QXZevTopbarViewController.h"

#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"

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
        records.prepend(QXNotificationObserverRecord::instanceWithTarget(this,
            [tools](const QXNotification&) {
                if (tools)
                    tools->setEnabled(true);
            },
            QXDocumentNotification::loadCompleted(), document->documentObject()));
    }
    return records;
}

void QXZevTopbarViewController::onTools(QXAbstractButton*)
{
    // The tools menu belongs to the tools area, not built yet.
}
