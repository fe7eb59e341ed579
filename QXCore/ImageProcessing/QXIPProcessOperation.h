#pragma once

#include "Platform/QXOperation.h"
#include "ravx/core/Settings.h"

#include <atomic>
#include <functional>
#include <memory>

// One render request on a processor's queue. The interruption flag is shared with the
// engine while it renders: raising it stops the render, and the request then delivers
// nothing. cancelCompletion keeps the results for the caches but calls no completion.
class QXIPProcessOperation : public QXOperation {
public:
    explicit QXIPProcessOperation(std::function<void(QXOperation&)> work)
        : QXOperation(std::move(work))
    {
    }

    const ravx::InterruptionFlag& processingInterrupted() const { return m_processingInterrupted; }
    void interrupt() { m_processingInterrupted->store(true); }
    bool isInterrupted() const { return m_processingInterrupted->load(); }

    std::atomic<bool> cancelCompletion { false };

private:
    ravx::InterruptionFlag m_processingInterrupted = std::make_shared<std::atomic<bool>>(false);
};
