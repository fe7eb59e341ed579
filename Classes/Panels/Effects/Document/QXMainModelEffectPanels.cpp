/*
 * Forwards the panels' requests to the application document and caches nothing, so a processor or
 * service that the document replaces is seen at the next call.
 */
#include "Classes/Panels/Effects/Document/QXMainModelEffectPanels.h"

#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

QXMainModelEffectPanels::QXMainModelEffectPanels(QXMainModelProtocol& document, QObject* owner)
    : QObject(owner)
    , m_document(document)
{ }

QObject* QXMainModelEffectPanels::documentObject()
{
    return m_document.documentObject();
}
std::shared_ptr<QXAppStateService> QXMainModelEffectPanels::appState()
{
    return m_document.appState();
}
std::shared_ptr<QXRavxProcessor> QXMainModelEffectPanels::imageProcessor() const
{
    return m_document.imageProcessor();
}
std::shared_ptr<QXHistoryManagerProtocol> QXMainModelEffectPanels::historyManager()
{
    return m_document.historyManager();
}

std::shared_ptr<QXUIReactionProtocol> QXMainModelEffectPanels::reaction()
{
    return m_document.reaction();
}

// Replaces the base class's default, which returns null; without this override the panels would
// see no validator even when the document has one.
std::shared_ptr<QXUIValidatorProtocol> QXMainModelEffectPanels::validator()
{
    return m_document.validator();
}
