/*
 * Reports which files or packages changed in a set of folders by comparing scans, with file-system
 * events serving only as the trigger. Starting records a baseline snapshot and the paths to watch;
 * an event on one of them starts a wait of latencyMs, after which deliver scans again, stores the
 * new snapshot, refreshes the shared watcher and tells the observers the differences. State is
 * shared between threads: deliveryMutex is taken before mutex wherever both are needed, and
 * observers are called without mutex held.
 */
#include "Frameworks/QXClasses/QXFoldersMonitor.h"

#include "Platform/QXDispatch.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

namespace {

// What a watched entry looked like; a difference means it changed.
struct Signature {
    qint64 modified = 0;
    qint64 size = 0;
    size_t contents = 0; // packages: a digest of everything inside
    bool operator==(const Signature&) const = default;
};

using Snapshot = std::map<QString, Signature>;

// One pass over the folders: the entries to compare, and the paths to watch. The second set is
// wider, since it also holds the root folders and the folders inside packages.
struct Scan {
    Snapshot snapshot;
    QSet<QString> watchPaths;
};

// A folder's own size is recorded as 0 because it depends on the file system; for folders, record
// fills in the contents digest afterwards.
Signature fileSignature(const QFileInfo& info)
{
    return { info.lastModified().toMSecsSinceEpoch(), info.isDir() ? 0 : info.size(), 0 };
}

// Adds a package folder and all folders inside it to the watch list, and
// returns a digest of every entry's relative path, time and size.
size_t scanPackage(const QString& packagePath, QSet<QString>& watchPaths)
{
    watchPaths.insert(packagePath);
    size_t digest = 0;
    QDirIterator it(packagePath, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    std::vector<std::pair<QString, Signature>> entries;
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Linked folders are not watched, and the iterator does not descend into them either, so a
        // link cannot lead the scan out of the package or round in a loop.
        if (info.isDir() && !info.isSymLink())
            watchPaths.insert(info.absoluteFilePath());
        entries.emplace_back(info.absoluteFilePath(), fileSignature(info));
    }
    // The iterator's order is not defined and the digest depends on order, so without this sort an
    // unchanged package could look changed.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [path, signature] : entries) {
        digest = qHashMulti(digest, path, signature.modified, signature.size);
    }
    return digest;
}

// An empty list accepts everything. Otherwise the text after the last dot must match exactly, case
// included: "a.tar.gz" is tested as "gz".
bool accepts(const QStringList& extensions, const QFileInfo& info)
{
    return extensions.isEmpty() || extensions.contains(info.suffix());
}

Scan scanFolders(const QStringList& paths, const QStringList& extensions)
{
    Scan scan;
    auto record = [&](const QFileInfo& info) {
        Signature signature = fileSignature(info);
        const QString path = info.absoluteFilePath();
        // Every accepted folder is treated as a package, so a change deep inside it is reported as
        // a change of the folder itself.
        if (info.isDir())
            signature.contents = scanPackage(path, scan.watchPaths);
        else
            scan.watchPaths.insert(path);
        scan.snapshot[path] = signature;
    };
    for (const QString& root : paths) {
        const QFileInfo rootInfo(root);
        if (rootInfo.isDir()) {
            scan.watchPaths.insert(rootInfo.absoluteFilePath());
            // Only direct children of a root become entries; deeper levels count through the
            // digest of the folder they are in.
            const QFileInfoList entries = QDir(root).entryInfoList(
                QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
            for (const QFileInfo& entry : entries) {
                if (accepts(extensions, entry))
                    record(entry);
            }
        } else if (rootInfo.exists() && accepts(extensions, rootInfo)) {
            record(rootInfo);
        }
    }
    return scan;
}

// Added, altered and removed paths together, sorted. With a and b before, and an altered a and a
// new c after, the first loop gives a and c, the second gives b, and the result is a, b, c.
QStringList differences(const Snapshot& before, const Snapshot& after)
{
    QStringList changed;
    for (const auto& [path, signature] : after) {
        auto found = before.find(path);
        if (found == before.end() || !(found->second == signature))
            changed.push_back(path);
    }
    for (const auto& [path, signature] : before) {
        if (!after.count(path))
            changed.push_back(path);
    }
    changed.sort();
    return changed;
}

} // namespace

// The monitor owns this through a shared pointer, while the hub and pending timers hold it weakly,
// so a late event or timer finds either a whole state or none.
struct QXFoldersMonitor::State {
    QXFoldersMonitor* owner = nullptr;
    QStringList paths;
    QStringList extensions;
    int latencyMs = 500;

    // Guards the fields from observing to observers. The ones above are set in the constructor and
    // not changed later, so they are read without it.
    mutable std::mutex mutex;
    bool observing = false;
    bool waiting = false; // a burst is being collected
    Snapshot snapshot;
    QSet<QString> watchPaths;
    std::vector<QXFoldersMonitorObservingProtocol*> observers;
    // Held while observers are called; stopping takes it to wait for them.
    std::recursive_mutex deliveryMutex;

    void handleEvent(const std::shared_ptr<State>& self);
    void deliver();
};

namespace {

// The one file-system watcher of the process, on the main thread, watching
// the union of what every observing monitor needs.
class WatchHub {
public:
    static WatchHub& instance()
    {
        // Never destroyed: the watcher must not outlive the event loop's teardown in a destructor.
        static WatchHub* hub = new WatchHub;
        return *hub;
    }

    void add(const std::shared_ptr<QXFoldersMonitor::State>& state)
    {
        {
            std::lock_guard lock(m_mutex);
            std::erase_if(m_monitors, [](const auto& weak) { return weak.expired(); });
            m_monitors.push_back(state);
        }
        // Called after m_mutex is released, because reconcile locks it again through liveMonitors
        // and the mutex is not recursive.
        requestReconcile();
    }

    void remove(const QXFoldersMonitor::State* state)
    {
        {
            std::lock_guard lock(m_mutex);
            std::erase_if(m_monitors, [state](const auto& weak) {
                auto strong = weak.lock();
                return !strong || strong.get() == state;
            });
        }
        requestReconcile();
    }

    // Brings the watcher's list up to date on the main thread; calls made
    // meanwhile from other threads fold into one pass.
    void requestReconcile()
    {
        if (qxdispatch::isMainThread()) {
            reconcile();
            return;
        }
        if (!m_reconcileQueued.exchange(true))
            qxdispatch::asyncMain([this] {
                // Cleared before the pass, so a request that arrives while it runs queues another
                // one instead of being lost.
                m_reconcileQueued = false;
                reconcile();
            });
    }

private:
    std::vector<std::shared_ptr<QXFoldersMonitor::State>> liveMonitors()
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::shared_ptr<QXFoldersMonitor::State>> live;
        for (const auto& weak : m_monitors) {
            if (auto strong = weak.lock())
                live.push_back(std::move(strong));
        }
        return live;
    }

    void reconcile()
    {
        // Compares what is wanted with what is watched and applies only the difference: with A and
        // B watched and B and C wanted, A is removed and C is added. A path that two monitors need
        // stays until neither wants it.
        QSet<QString> wanted;
        for (const auto& state : liveMonitors()) {
            std::lock_guard lock(state->mutex);
            if (state->observing)
                wanted.unite(state->watchPaths);
        }
        if (!m_watcher) {
            if (wanted.isEmpty())
                return;
            // Created at the first need and on the main thread, since the watcher belongs to the
            // thread that makes it and its signals are handled there.
            m_watcher = new QFileSystemWatcher;
            QObject::connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_watcher,
                [this](const QString& path) { dispatch(path); });
            QObject::connect(m_watcher, &QFileSystemWatcher::fileChanged, m_watcher,
                [this](const QString& path) { dispatch(path); });
        }
        QStringList current = m_watcher->files() + m_watcher->directories();
        QStringList stale;
        for (const QString& path : current) {
            if (!wanted.contains(path))
                stale.push_back(path);
        }
        if (!stale.isEmpty())
            m_watcher->removePaths(stale);
        const QSet<QString> have(current.begin(), current.end());
        QStringList missing;
        for (const QString& path : wanted) {
            if (!have.contains(path) && QFileInfo::exists(path))
                missing.push_back(path);
        }
        if (!missing.isEmpty())
            m_watcher->addPaths(missing);
    }

    void dispatch(const QString& path)
    {
        for (const auto& state : liveMonitors()) {
            bool concerned = false;
            {
                std::lock_guard lock(state->mutex);
                concerned = state->observing && state->watchPaths.contains(path);
            }
            if (concerned)
                state->handleEvent(state);
        }
    }

    std::mutex m_mutex;
    std::vector<std::weak_ptr<QXFoldersMonitor::State>> m_monitors;
    std::atomic<bool> m_reconcileQueued { false };
    QFileSystemWatcher* m_watcher = nullptr; // main thread only
};

} // namespace

void QXFoldersMonitor::State::handleEvent(const std::shared_ptr<State>& self)
{
    {
        std::lock_guard lock(mutex);
        // The first event starts the wait and later ones join it without extending it: with 500
        // ms, events at 0, 100 and 450 ms lead to one scan at about 500 ms.
        if (!observing || waiting)
            return;
        waiting = true;
    }
    std::weak_ptr<State> weak = self;
    qxdispatch::afterMs(latencyMs, [weak] {
        if (auto state = weak.lock())
            state->deliver();
    });
}

void QXFoldersMonitor::State::deliver()
{
    QStringList scanPaths;
    QStringList scanExtensions;
    {
        std::lock_guard lock(mutex);
        // Cleared before the scan, so a change made while scanning starts a new wait rather than
        // going unnoticed.
        waiting = false;
        if (!observing)
            return;
        scanPaths = paths;
        scanExtensions = extensions;
    }
    // The scan reads the disk and may be slow, so it runs without the lock; observing is then
    // tested again, as the monitor may have been stopped meanwhile.
    Scan scan = scanFolders(scanPaths, scanExtensions);
    QStringList changes;
    {
        std::lock_guard lock(mutex);
        if (!observing)
            return;
        changes = differences(snapshot, scan.snapshot);
        snapshot = std::move(scan.snapshot);
        watchPaths = std::move(scan.watchPaths);
    }
    // Needed even when nothing is reported: new package folders must be watched, and the watcher
    // drops a file that was removed or replaced by renaming, so it has to be added again.
    WatchHub::instance().requestReconcile();
    if (changes.isEmpty())
        return;

    // The mutex is recursive, so an observer can remove itself or stop the monitor from inside its
    // own call.
    std::lock_guard delivery(deliveryMutex);
    std::vector<QXFoldersMonitorObservingProtocol*> targets;
    {
        std::lock_guard lock(mutex);
        targets = observers;
    }
    for (QXFoldersMonitorObservingProtocol* observer : targets) {
        QXFoldersMonitor* monitor = nullptr;
        {
            std::lock_guard lock(mutex);
            // Tested before each call, because an earlier observer in this round may have removed
            // this one or stopped the monitor.
            const bool stillThere
                = std::find(observers.begin(), observers.end(), observer) != observers.end();
            if (!observing || !stillThere)
                continue;
            monitor = owner;
        }
        observer->foldersMonitor(monitor, changes);
    }
}

QXFoldersMonitor::QXFoldersMonitor(
    const QStringList& paths, const QStringList& availableFileExtensions, double latency)
    : d(std::make_shared<State>())
{
    d->owner = this;
    d->paths = paths;
    d->extensions = availableFileExtensions;
    // Seconds become whole milliseconds, at most one hour: 0.25 gives 250 and 5000 gives 3600000.
    // Zero, negative, infinite and NaN values give 0.
    d->latencyMs
        = std::isfinite(latency) && latency > 0 ? int(std::lround(std::min(latency, 3600.0) * 1000)) : 0;
}

QXFoldersMonitor::~QXFoldersMonitor()
{
    // Must come first: once it returns, no delivery uses the owner pointer any more.
    stopObserving();
}

QStringList QXFoldersMonitor::paths() const
{
    return d->paths;
}

QStringList QXFoldersMonitor::availableFileExtensions() const
{
    return d->extensions;
}

double QXFoldersMonitor::latency() const
{
    return d->latencyMs / 1000.0;
}

void QXFoldersMonitor::addObserver(QXFoldersMonitorObservingProtocol* observer)
{
    if (!observer)
        return;
    std::lock_guard lock(d->mutex);
    if (std::find(d->observers.begin(), d->observers.end(), observer) == d->observers.end())
        d->observers.push_back(observer);
}

void QXFoldersMonitor::removeObserver(QXFoldersMonitorObservingProtocol* observer)
{
    // Waits for a report in progress elsewhere, so the observer may go away after this.
    std::lock_guard delivery(d->deliveryMutex);
    std::lock_guard lock(d->mutex);
    std::erase(d->observers, observer);
}

void QXFoldersMonitor::startObserving()
{
    Scan scan = scanFolders(d->paths, d->extensions);
    {
        std::lock_guard lock(d->mutex);
        if (d->observing)
            return;
        d->observing = true;
        // The baseline: entries already present are not reported, only later differences from
        // them.
        d->snapshot = std::move(scan.snapshot);
        d->watchPaths = std::move(scan.watchPaths);
    }
    // Comes after observing is set, since reconcile collects paths only from monitors that are
    // observing.
    WatchHub::instance().add(d);
}

void QXFoldersMonitor::stopObserving()
{
    {
        // Waits for a delivery running on another thread, so no observer is called after this
        // returns. Stopping twice does nothing.
        std::lock_guard delivery(d->deliveryMutex);
        std::lock_guard lock(d->mutex);
        if (!d->observing)
            return;
        d->observing = false;
        d->watchPaths.clear();
    }
    WatchHub::instance().remove(d.get());
}

bool QXFoldersMonitor::isObserving() const
{
    std::lock_guard lock(d->mutex);
    return d->observing;
}
