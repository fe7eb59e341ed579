#include "Classes/Panels/Effects/Document/QXMainModelEffectPanels.h"

#include "Classes/Panels/Effects/Document/QXEffectPanelsMarks.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

QXMainModelEffectPanels::QXMainModelEffectPanels(QXMainModelProtocol& document, QObject* owner)
    : QObject(owner)
    , m_document(document)
{ }

QObject* QXMainModelEffectPanels::documentObject() { return m_document.documentObject(); }
std::shared_ptr<QXAppStateService> QXMainModelEffectPanels::appState() { return m_document.appState(); }
std::shared_ptr<QXRavxProcessor> QXMainModelEffectPanels::imageProcessor() const { return m_document.imageProcessor(); }
std::shared_ptr<QXHistoryManagerProtocol> QXMainModelEffectPanels::historyManager() { return m_document.historyManager(); }

bool QXMainModelEffectPanels::reactionMark(qint64 mark, const QVariant& object)
{
    if (const auto validator = m_document.validator())
        if (!validator->enabledMark(mark))
            return false;
    if (mark == QXUIIdFilterReset) {
        if (m_document.reactionQXUIIdFilterReset(object))
            return true;
        const auto layer = std::dynamic_pointer_cast<QXIPLayer>(object.value<std::shared_ptr<QXLayerProtocol>>());
        if (!layer)
            return false;
        layer->resetEffectsAndBlendMode();
        if (layer->isDevelopLayer())
            if (const auto processor = m_document.imageProcessor())
                processor->clearRavxCache();
        return true;
    }
    if (const auto reaction = m_document.reaction())
        return reaction->reactionMark(mark);
    return true;
}
