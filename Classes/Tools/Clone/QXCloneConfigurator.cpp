/*
 * Readies the clone tool in two asynchronous steps: the preparation delivers an image processor,
 * then that processor delivers the clone one, which goes to the completion. The completion waits
 * in a member in between.
 */
#include "Classes/Tools/Clone/QXCloneConfigurator.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessor.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QWidget>

void QXCloneConfigurator::configure(Completion completion)
{
    const auto document = m_mainModel.lock();
    const auto state = document ? document->appState() : nullptr;
    // Without a document or its state the completion gets null at once, before anything is stored
    // or begun.
    if (!document || !state) {
        if (completion)
            completion(nullptr);
        return;
    }
    // Kept in the member, not in the callbacks, so it goes when the configurator goes; a second
    // call replaces one still waiting.
    m_completionHandler = std::move(completion);
    QWidget* window = qobject_cast<QWidget*>(state->currentWindow.data());
    const std::weak_ptr<bool> alive = m_alive;
    m_preparation.begin(window, QXSLocalization::localizedStringForKey(kPreparingTitleKey), document->imageProcessor(),
                        [this, alive](const std::shared_ptr<QXRavxProcessor>& processor) {
                            // The model is held weakly and may have gone during the wait, so it is
                            // locked again.
                            const auto document = m_mainModel.lock();
                            if (!document)
                                return;
                            const auto history = document->newHistoryManager();
                            if (history) {
                                history->setShowProgressByDefault(true);
                                history->setFirstHistoryStepName(
                                    QXSLocalization::localizedStringForKey(kFirstHistoryStepNameKey));
                            }
                            document->setAlternateHistoryManager(history);
                            processor->obtainCloneAndStampProcessor(whileAlive(
                                alive, [this](const auto&, std::shared_ptr<QXCloneAndStampProcessor> clone) {
                                    m_preparation.finish();
                                    // The member is emptied before the call, so the handler runs
                                    // once and may itself call configure.
                                    if (const auto handler = std::exchange(m_completionHandler, {}))
                                        handler(clone);
                                }));
                        });
}
