/*
 * Puts the document's display name in a centred label, and the application's name when there is no
 * document. setMainModel replaces the observers and refreshes at once; after that a name change or
 * a completed load refreshes the text.
 */
#include "Classes/Application/Placeholders/QXPlaceholderTopbarController.h"

#include "Classes/Document/Base/QXPlatformDocument.h"
#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXServiceUtils.h"

QXPlaceholderTopbarController::QXPlaceholderTopbarController()
    : m_label(new QLabel)
{
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setText(QXServiceUtils::applicationName());
}

QXPlaceholderTopbarController::~QXPlaceholderTopbarController()
{
    // Observers go first because their callbacks use this object. The label is deleted here only
    // if no parent has taken it over.
    m_observers.clear();
    if (m_label && !m_label->parent())
        delete m_label.data();
}

void QXPlaceholderTopbarController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    m_mainModel = mainModel;
    m_observers.clear();
    if (mainModel) {
        QObject* sender = mainModel->documentObject();
        for (const QString& name : { QXPlatformDocument::QXDocumentDisplayNameDidChangeNotification,
                 QXDocumentNotification::loadCompleted() })
            m_observers.emplace_back(name, sender, [this](const QXNotification&) { refresh(); });
    }
    refresh();
}

void QXPlaceholderTopbarController::refresh()
{
    const auto model = m_mainModel.lock();
    // A model whose object is not a QXPlatformDocument is treated like no document.
    auto* document = model ? dynamic_cast<QXPlatformDocument*>(model->documentObject()) : nullptr;
    if (m_label)
        m_label->setText(document ? document->displayName() : QXServiceUtils::applicationName());
}
