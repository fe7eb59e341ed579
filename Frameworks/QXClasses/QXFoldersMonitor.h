#pragma once

#include "Frameworks/QXClasses/QXFoldersMonitorObservingProtocol.h"

#include <QStringList>

#include <memory>

// Watches folders for entries with given extensions and reports their
// changes in bursts: the first change starts a wait of `latency` seconds,
// changes during the wait join it, and then one report lists them all. An
// entry that is itself a folder (a package) counts as changed when anything
// inside it changes.
//
// All monitors of the process share one file-system watcher, so the many
// short-lived monitors that listings create cost no system watch handles of
// their own. A monitor may be made, started and stopped on any thread;
// reports come on the main thread. Stopping (or destroying) a monitor waits
// for a report in progress on another thread, so after it returns no
// observer is called again. A folder that does not exist when observing
// starts is not watched.
class QXFoldersMonitor {
public:
    static constexpr double DefaultLatency = 0.5;

    // `availableFileExtensions` compare exactly with an entry's last suffix;
    // an empty list accepts every entry.
    QXFoldersMonitor(const QStringList& paths, const QStringList& availableFileExtensions,
        double latency = DefaultLatency);
    ~QXFoldersMonitor();
    QXFoldersMonitor(const QXFoldersMonitor&) = delete;
    QXFoldersMonitor& operator=(const QXFoldersMonitor&) = delete;

    QStringList paths() const;
    QStringList availableFileExtensions() const;
    double latency() const;

    // Observers are not owned; one removes itself before it goes away.
    void addObserver(QXFoldersMonitorObservingProtocol* observer);
    void removeObserver(QXFoldersMonitorObservingProtocol* observer);

    // Takes the folders' present contents as the reference and starts watching.
    void startObserving();
    void stopObserving();
    bool isObserving() const;

    struct State;

private:
    std::shared_ptr<State> d;
};
