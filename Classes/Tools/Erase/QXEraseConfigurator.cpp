/*
 * Carries the switch to erase mode through three stages. configure keeps the hold and asks for a
 * processor over the rendered picture; obtained installs that processor with its own history, or
 * cancels the change; a block posted to the main queue then ends the progress and releases the
 * hold. The later stages are wrapped in whileAlive on m_alive, which goes away with this object.
 */
#include "Classes/Tools/Erase/QXEraseConfigurator.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXDispatch.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QWidget>

void QXEraseConfigurator::configure(std::unique_ptr<QXTransitHold> hold)
{
    const auto document = m_mainModel.lock();
    if (!document || !document->appState())
        return; // the hold goes back as it is dropped
    m_hold = std::move(hold);
    const std::weak_ptr<bool> alive = m_alive;
    // The canvas has put up "Preparing..." already; this only waits and pauses the clipping display.
    m_preparation.begin(nullptr, QString(), document->imageProcessor(),
        [this, alive](const std::shared_ptr<QXRavxProcessor>& processor) {
            processor->obtainProcessorWithRasterizedImage(whileAlive(
                alive, [this](const auto&, std::shared_ptr<QXRavxProcessor> working) { obtained(working); }));
        });
}

void QXEraseConfigurator::obtained(const std::shared_ptr<QXRavxProcessor>& working)
{
    const auto document = m_mainModel.lock();
    const auto state = document ? document->appState() : nullptr;
    if (!state)
        return;
    if (working) {
        state->setWorkingProcessor(working);
        const auto history = document->newHistoryManager();
        // The history gets its progress flag and first step name while neither the document nor
        // the processor has it yet. The erase layer is also made before the processor is given
        // this history.
        if (history) {
            history->setShowProgressByDefault(false);
            history->setFirstHistoryStepName(QXSLocalization::localizedStringForKey(kFirstHistoryStepNameKey));
        }
        document->setAlternateHistoryManager(history);
        working->makeNewEraseLayer();
        working->setHistoryManager(history);
    } else {
        // Nothing was rendered: there is no picture to erase in, so the mode is not entered.
        QXLOG(QStringLiteral("Erase: no picture to work on; the mode change is cancelled"));
        state->transitCancel();
    }
    const std::weak_ptr<bool> alive = m_alive;
    // Success and cancellation both finish here. std::exchange empties m_hold before the release,
    // so code that runs during the release cannot find the same hold and release it twice.
    qxdispatch::asyncMain(whileAlive(alive, [this](const auto&) {
        endProgress();
        if (const auto hold = std::exchange(m_hold, nullptr))
            hold->release();
        m_preparation.finish();
    }));
}

void QXEraseConfigurator::endProgress()
{
    // Everything is looked up again because this runs a turn later, when the document or its
    // window may have gone; then there is no progress to end.
    const auto document = m_mainModel.lock();
    const auto state = document ? document->appState() : nullptr;
    if (QWidget* window = state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr)
        QXProgress::endProgressForWindow(window);
}
