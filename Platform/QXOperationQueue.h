#pragma once

#include "Platform/QXOperation.h"

#include <QString>

#include <functional>
#include <memory>

// A serial queue: one worker thread running one operation at a time, higher
// queuePriority first, FIFO within a priority.
class QXOperationQueue {
public:
    explicit QXOperationQueue(QString name);
    // Cancels what has not started, waits for the running operation, stops the thread.
    ~QXOperationQueue();
    QXOperationQueue(const QXOperationQueue&) = delete;
    QXOperationQueue& operator=(const QXOperationQueue&) = delete;

    // The conventional name of a queue owned by an object: "ipq_<identifier>".
    static QString queueName(const QString& identifier);

    QString name() const;

    std::shared_ptr<QXOperation> addOperation(std::function<void()> work, int priority = 0);
    // The work gets its operation so it can poll isCancelled().
    std::shared_ptr<QXOperation> addOperation(std::function<void(QXOperation&)> work, int priority = 0);
    void addOperation(const std::shared_ptr<QXOperation>& operation);
    // Runs inline when already on this queue (never waits for itself);
    // otherwise enqueues and blocks until the work ran.
    void addOperationAndWait(std::function<void()> work);

    void cancelAllOperations();
    // Inline-safe: from this queue's own thread it returns at once rather than deadlock.
    void waitUntilAllOperationsAreFinished();
    bool isCurrent() const;
    // The queue whose worker thread is calling, or nullptr.
    static QXOperationQueue* current();

    // Waiting plus running operations.
    quint64 operationCount() const;
    // A suspended queue starts nothing new; the running operation finishes.
    void setSuspended(bool suspended);
    bool isSuspended() const;

private:
    struct Private;
    static void workerLoop(std::shared_ptr<Private> d);
    // Shared with the worker thread, which may outlive the queue object when
    // an operation destroys its own queue.
    std::shared_ptr<Private> d;
};
