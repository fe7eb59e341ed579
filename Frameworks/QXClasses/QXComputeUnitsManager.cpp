#include "Frameworks/QXClasses/QXComputeUnitsManager.h"

#include "Platform/QXDispatch.h"

#include <algorithm>
#include <atomic>

namespace {

// Counts outstanding reports; the last one, whether it arrives or its
// completion is dropped, hands the caller's completion to the main thread.
class CancelRound {
public:
    CancelRound(std::size_t count, std::function<void()> completion)
        : m_remaining(count)
        , m_completion(std::move(completion))
    { }
    void report()
    {
        if (m_remaining.fetch_sub(1) == 1 && m_completion)
            qxdispatch::asyncMain(std::move(m_completion));
    }

private:
    std::atomic<std::size_t> m_remaining;
    std::function<void()> m_completion;
};

// Reports once: when called, or else when the last copy of the unit's
// completion is destroyed.
class ReportOnce {
public:
    explicit ReportOnce(std::shared_ptr<CancelRound> round)
        : m_round(std::move(round))
    { }
    ~ReportOnce() { fire(); }
    void fire()
    {
        if (!m_done.exchange(true))
            m_round->report();
    }

private:
    std::shared_ptr<CancelRound> m_round;
    std::atomic<bool> m_done { false };
};

} // namespace

QXComputeUnitsManager& QXComputeUnitsManager::sharedManager()
{
    // Never destroyed: a processor released by a queue's last operation as the program exits still
    // unregisters after the statics are gone.
    static auto* manager = new QXComputeUnitsManager;
    return *manager;
}

void QXComputeUnitsManager::registerComputeUnit(const std::shared_ptr<QXComputeUnitProtocol>& unit)
{
    if (!unit)
        return;
    std::lock_guard lock(m_mutex);
    std::erase_if(m_units, [](const auto& weak) { return weak.expired(); });
    const bool known
        = std::any_of(m_units.begin(), m_units.end(), [&](const auto& weak) { return weak.lock() == unit; });
    if (!known)
        m_units.push_back(unit);
}

void QXComputeUnitsManager::unregisterComputeUnit(const QXComputeUnitProtocol* unit)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_units, [&](const auto& weak) {
        auto strong = weak.lock();
        return !strong || strong.get() == unit;
    });
}

std::vector<std::shared_ptr<QXComputeUnitProtocol>> QXComputeUnitsManager::computeUnits() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<QXComputeUnitProtocol>> units;
    for (const auto& weak : m_units) {
        if (auto strong = weak.lock())
            units.push_back(std::move(strong));
    }
    return units;
}

void QXComputeUnitsManager::cancelAllWithCompletionHandler(std::function<void()> completion)
{
    const auto units = computeUnits();
    auto round = std::make_shared<CancelRound>(units.size() + 1, std::move(completion));
    for (const auto& unit : units) {
        auto once = std::make_shared<ReportOnce>(round);
        unit->cancelWithCompletionHandler([once](QXComputeUnitProtocol&) { once->fire(); });
    }
    // The extra count keeps the round open until every unit has been asked.
    round->report();
}
