#pragma once

#include "Frameworks/QXClasses/QXAbstractModel.h"

#include <functional>

class QXOperationQueue;

// The model behind one panel: an observable model (its controllers observe it
// and reload on notifyAboutChanges) that can hand work to a queue.
class QXAbstractViewModel : public QXAbstractModel {
public:
    // Work that must not run on the main thread goes to the queue given here.
    void configureWithOperationQueue(QXOperationQueue* queue) { m_queue = queue; }
    bool performQueuedOperation(std::function<void()> work);

private:
    QXOperationQueue* m_queue = nullptr;
};
