#pragma once

#include <QStringList>

class QXFoldersMonitor;

// Told about changed entries of the folders a monitor watches.
class QXFoldersMonitorObservingProtocol {
public:
    virtual ~QXFoldersMonitorObservingProtocol() = default;
    // `changes`: full paths of the entries that appeared, vanished or changed
    // since the last report, sorted. Called on the main thread.
    virtual void foldersMonitor(QXFoldersMonitor* monitor, const QStringList& handleChanges) = 0;
};
