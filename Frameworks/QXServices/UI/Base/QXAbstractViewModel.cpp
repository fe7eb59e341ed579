/*
 * Passes work to the configured queue; true means it was queued, not that it has finished.
 */
#include "Frameworks/QXServices/UI/Base/QXAbstractViewModel.h"

#include "Platform/QXOperationQueue.h"

bool QXAbstractViewModel::performQueuedOperation(std::function<void()> work)
{
    if (!m_queue || !work)
        return false;
    m_queue->addOperation(std::move(work));
    return true;
}
