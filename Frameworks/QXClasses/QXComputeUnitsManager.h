#pragma once

#include "Frameworks/QXClasses/QXComputeUnitProtocol.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Keeps every live compute unit of the process so that all their work can be
// stopped at once (before quitting, or before a batch takes the machine).
// Units are held weakly: registering never keeps a unit alive, and a unit
// that ended simply drops out. Safe from any thread.
class QXComputeUnitsManager {
public:
    static QXComputeUnitsManager& sharedManager();

    QXComputeUnitsManager() = default;
    QXComputeUnitsManager(const QXComputeUnitsManager&) = delete;
    QXComputeUnitsManager& operator=(const QXComputeUnitsManager&) = delete;

    // Registering a unit twice keeps one registration.
    void registerComputeUnit(const std::shared_ptr<QXComputeUnitProtocol>& unit);
    void unregisterComputeUnit(const QXComputeUnitProtocol* unit);
    // The units still alive.
    std::vector<std::shared_ptr<QXComputeUnitProtocol>> computeUnits() const;

    // Cancels every live unit; `completion` runs once on the main thread after
    // each of them has reported that its work stopped (at once when there are
    // none). Units that go away before reporting never hold it up forever:
    // their report is counted when their completion is destroyed unused.
    void cancelAllWithCompletionHandler(std::function<void()> completion);

private:
    mutable std::mutex m_mutex;
    std::vector<std::weak_ptr<QXComputeUnitProtocol>> m_units;
};
