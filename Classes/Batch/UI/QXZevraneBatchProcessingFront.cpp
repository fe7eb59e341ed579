/*
 * Creates the batch window on request and keeps only a guarded pointer to it, since the window
 * deletes itself on closing. The m_shown flag is what turns a second request away.
 */
#include "Classes/Batch/UI/QXZevraneBatchProcessingFront.h"

#include "Classes/Batch/UI/QXZevraneBatchProcessingWindowController.h"

#include <QApplication>

#include <memory>
#include <mutex>

void QXZevraneBatchProcessingFront::registerAsShared()
{
    static std::once_flag once;
    std::call_once(once, [] { QXZevraneBatchProcessing::install(std::make_shared<QXZevraneBatchProcessingFront>()); });
}

QXZevraneBatchProcessingFront::~QXZevraneBatchProcessingFront()
{
    // The shared front can outlive the application object; widgets may go only while it lives.
    if (QApplication::instance())
        delete m_window.data();
}

void QXZevraneBatchProcessingFront::showBatchProcessingIfNeeded(std::function<void()> completion)
{
    if (m_shown)
        return;
    QWidget* parent = m_parent ? m_parent.data() : QApplication::activeWindow();
    auto* window = new QXZevraneBatchProcessingWindowController(parent, m_appliedPresetId, m_rawHandler, m_cancelBlock);
    m_window = window;
    m_shown = true;
    // The flag is cleared after the caller's completion, so a new request made from inside that
    // completion is still ignored.
    window->showInWindow([this, completion] {
        if (completion)
            completion();
        m_shown = false;
    });
}
