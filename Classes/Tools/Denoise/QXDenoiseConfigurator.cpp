/*
 * Enters denoise mode in two halves: configure puts up the progress and asks the document's
 * processor for a flattened copy, and the callback installs that copy, gives it a history of its
 * own, adds the noise layer and gives the transit hold back. Between the two, only the shared hold
 * and a weak document pointer carry the state across. The layer and its filter are left in the
 * denoise settings, where the bar finds them.
 */
#include "Classes/Tools/Denoise/QXDenoiseConfigurator.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXDenoiseSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManager.h"

#include <QPointer>
#include <QWidget>

namespace {

QWidget* windowOf(const QXAppStateService& state)
{
    return qobject_cast<QWidget*>(state.currentWindow.data());
}

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

} // namespace

void QXDenoiseConfigurator::configure(std::unique_ptr<QXTransitHold> hold)
{
    const auto document = m_mainModel.lock();
    const auto state = document ? document->appState() : nullptr;
    const auto processor = document ? document->imageProcessor() : nullptr;
    if (!state || !processor)
        return; // the hold goes back with it
    if (QWidget* window = windowOf(*state))
        QXProgress::beginProgressForWindow(window, localized(kPreparingTitleKey));
    // A lambda that owned the unique_ptr could not be copied. Sharing the hold allows that and
    // keeps it until the callback is done with it. The callback calls release() on it, so
    // configure needs a non-null hold.
    std::shared_ptr<QXTransitHold> shared = std::move(hold);
    const std::weak_ptr<QXMainModelProtocol> weakDocument = document;
    processor->obtainProcessorWithRasterizedImage([weakDocument, shared](std::shared_ptr<QXRavxProcessor> working) {
        const auto document = weakDocument.lock();
        const auto state = document ? document->appState() : nullptr;
        if (!state)
            return;
        QWidget* window = windowOf(*state);
        if (!working) {
            // Nothing to denoise: back to the mode the user came from, with word why.
            if (window) {
                QXProgress::endProgressForWindow(window);
                QXAlert::beginSheetModalForWindow(window, localized(kCantPrepareTitleKey), localized(kCantPrepareMessageKey),
                                                  { localized(QStringLiteral("OK")) });
            }
            state->transitCancel();
            shared->release();
            return;
        }
        state->setWorkingProcessor(working);
        const auto history = document->newHistoryManager();
        if (history) {
            history->setShowProgressByDefault(false);
            history->setFirstHistoryStepName(localized(kDenoiseModeEnteredKey));
            document->setAlternateHistoryManager(history);
            working->setHistoryManager(history);
            // A click on the bar is a step whose state file the working copy's queue writes:
            // the window never waits on the disk.
            if (const auto manager = std::dynamic_pointer_cast<QXHistoryManager>(history))
                manager->setStateWriteRunner([weak = std::weak_ptr<QXRavxProcessor>(working)](std::function<void()> work) {
                    // The runner is handed to the history, so it refers to the working copy weakly
                    // and does not keep it alive; false tells the caller that nothing was queued.
                    const auto processor = weak.lock();
                    if (!processor)
                        return false;
                    processor->imageProcessingQueue().addOperation(std::move(work));
                    return true;
                });
            // Registration stays off while the layer, the filter and the zoom are set up, so that
            // this preparation does not become steps of the user's own.
            history->setDisableHistoryRegistration(true);
        }
        configureDenoiseLayer(working, state->denoiseSettings());
        state->zoomWithType(kZoomType200);
        if (history)
            history->setDisableHistoryRegistration(false);
        if (window)
            QXProgress::endProgressForWindow(window);
        shared->release();
    });
}

void QXDenoiseConfigurator::configureDenoiseLayer(const std::shared_ptr<QXRavxProcessor>& processor, QXDenoiseSettings& settings)
{
    if (!processor)
        return;
    const auto layers = processor->layers();
    quint64 index = quint64(layers.size());
    // With three layers and the active one at 1, the new layer goes in at 2; with no active layer
    // it goes in at 3, on top.
    if (const auto active = std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer())) {
        const qsizetype at = processor->indexOfLayer(active);
        if (at >= 0)
            index = quint64(at + 1);
    }
    const auto layer = processor->createLayerAtIndex(index);
    const auto filter = layer ? QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(
                                    QXDenoiseSettings::kDenoiseEffectLayerIdentifier, layer)
                              : nullptr;
    if (layer && filter)
        layer->addLayer(filter);
    if (layer)
        processor->setActiveLayer(layer);
    // Stored even when null, so that nothing from an earlier entry stays behind. Clearing the
    // tuned flag lets the bar choose a preset for this new copy.
    settings.setDenoiseLayer(layer);
    settings.setDenoiseEffectLayer(filter);
    settings.setTuned(false);
}
