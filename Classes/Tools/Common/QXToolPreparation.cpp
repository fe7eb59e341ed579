/*
 * Brackets a tool's start-up: begin() puts up the progress overlay and waits for the processor's
 * image, loaded() hides the clipped pixels and runs the owner's callback, and finish() undoes
 * both. The owner calls finish() or destroys the object once its picture is rendered, since
 * nothing here ends a preparation after the callback.
 */
#include "Classes/Tools/Common/QXToolPreparation.h"

#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

void QXToolPreparation::begin(QWidget* window, const QString& title, const std::shared_ptr<QXRavxProcessor>& processor,
                              std::function<void(const std::shared_ptr<QXRavxProcessor>&)> ready)
{
    // An earlier run must be undone first, or loaded() would record the display that run switched
    // off as the user's own choice.
    finish();
    m_preparing = true;
    m_window = window;
    m_processor = processor;
    m_ready = std::move(ready);
    if (window)
        QXProgress::beginProgressForWindow(window, title);
    if (!processor)
        return; // nothing will load; the owner gives up by dropping this
    if (processor->isLoaded()) {
        loaded(processor);
        return;
    }
    m_loadObserver = QXNotificationObserver(QXRavxProcessor::kQXImageProcessorImageDidLoad, processor.get(),
                                            [this](const QXNotification&) {
                                                m_loadObserver.reset();
                                                if (const auto loadedProcessor = m_processor.lock())
                                                    loaded(loadedProcessor);
                                            });
}

void QXToolPreparation::loaded(const std::shared_ptr<QXRavxProcessor>& processor)
{
    m_coldWasShown = processor->showColdPixels();
    m_hotWasShown = processor->showHotPixels();
    if (m_coldWasShown)
        processor->setShowColdPixels(false);
    if (m_hotWasShown)
        processor->setShowHotPixels(false);
    // The callback is moved out before it runs, so it runs once and may itself call finish(),
    // which clears m_ready.
    if (const auto ready = std::exchange(m_ready, {}))
        ready(processor);
}

void QXToolPreparation::finish()
{
    // Clearing the flag first makes a second call, such as the destructor's, do nothing.
    if (!std::exchange(m_preparing, false))
        return;
    m_loadObserver.reset();
    m_ready = {};
    if (m_window)
        QXProgress::endProgressForWindow(m_window);
    m_window.clear();
    if (const auto processor = m_processor.lock()) {
        if (m_coldWasShown)
            processor->setShowColdPixels(true);
        if (m_hotWasShown)
            processor->setShowHotPixels(true);
    }
    m_coldWasShown = m_hotWasShown = false;
}
