#include "QXCore/Services/History/QXHistoryManager.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXDispatch.h"

#include <QThreadPool>

// A full-size picture's file (its compression, its encoding, the write to the disk) takes
// seconds: made on a thread of the histories' own, the user does not wait for it, and whatever
// needs the file waits for it instead.

void QXHistoryManager::ResourceWrite::finish(bool whole)
{
    {
        const std::lock_guard lock(mutex);
        done = true;
        written = whole;
    }
    ended.notify_all();
}

bool QXHistoryManager::ResourceWrite::wait()
{
    std::unique_lock lock(mutex);
    ended.wait(lock, [this] { return done; });
    return written;
}

namespace {

// One thread for every history: its writes never wait on the main thread or on the shared
// pool's work (which may itself wait on the main thread), so the main thread can wait on them.
QThreadPool& writerThread()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
        return true;
    }();
    Q_UNUSED(configured)
    return pool;
}

} // namespace

bool QXHistoryManager::writeResourceFile(const QString& name, QXResourceWrite write)
{
    Q_ASSERT(qxdispatch::isMainThread());
    const std::optional<QString> path = cachedCopyPath(name);
    if (!path || !write)
        return false;
    // A later write of the same file follows the earlier one.
    finishResourceWrite(name);
    dropCachedHistorySizes();
    if (!m_writesResourcesInBackground)
        return write(*path);
    auto pending = std::make_shared<ResourceWrite>();
    m_resourceWrites.insert(name, pending);
    writerThread().start([pending, write = std::move(write), target = *path] { pending->finish(write(target)); });
    return true;
}

void QXHistoryManager::finishResourceWrite(const QString& fileName) const
{
    const auto pending = m_resourceWrites.constFind(fileName);
    if (pending == m_resourceWrites.cend())
        return;
    const std::shared_ptr<ResourceWrite> write = pending.value();
    m_resourceWrites.erase(pending);
    if (!write->wait())
        QXLOG(QStringLiteral("The history resource %1 was not written").arg(fileName));
}

void QXHistoryManager::finishResourceWrites()
{
    while (!m_resourceWrites.isEmpty())
        finishResourceWrite(m_resourceWrites.firstKey());
}
