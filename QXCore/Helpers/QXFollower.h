#pragma once

#include "Platform/QXNotificationObserver.h"

#include <memory>

// What a synchronised copy keeps of the object it follows (its leader): the leader, held
// weakly, and the registrations for the leader's notifications. Following another leader
// drops the last one's registrations first; a handler runs only while the follower lives.
template <class Leader>
class QXFollower {
public:
    std::shared_ptr<Leader> leader() const { return m_leader.lock(); }
    bool isFollowing(const std::shared_ptr<Leader>& leader) const { return leader && leader == m_leader.lock(); }

    // Follows `leader` without observing it (a follower whose parts observe for it).
    void setLeader(const std::shared_ptr<Leader>& leader) { m_leader = leader; }
    // Follows `leader`: one member handler of `follower` per notification name, for what
    // `sender` (the leader as it posts) sends.
    template <class Follower, size_t N>
    void follow(const std::shared_ptr<Leader>& leader, const void* sender, const std::weak_ptr<Follower>& follower,
                const std::pair<QString, void (Follower::*)(const QXNotification&)> (&table)[N])
    {
        m_leader = leader;
        observe(sender, follower, table);
    }
    // Observes `sender` for `follower`, leaving the leader as it is.
    template <class Follower, size_t N>
    void observe(const void* sender, const std::weak_ptr<Follower>& follower,
                 const std::pair<QString, void (Follower::*)(const QXNotification&)> (&table)[N])
    {
        if (!sender)
            return;
        observeEach(m_observers, sender, follower, table);
        m_observed = sender;
    }
    // Stops observing `sender` when it is the one observed; the leader stays.
    void stopObserving(const void* sender)
    {
        if (!sender || sender != m_observed)
            return;
        m_observers.clear();
        m_observed = nullptr;
    }
    // Stops observing whatever is observed; the leader stays.
    void stopObserving()
    {
        m_observers.clear();
        m_observed = nullptr;
    }
    bool isObserving() const { return m_observed != nullptr; }
    void reset()
    {
        m_leader.reset();
        m_observers.clear();
        m_observed = nullptr;
    }

private:
    std::weak_ptr<Leader> m_leader;
    const void* m_observed = nullptr; // the sender the registrations listen to
    std::vector<QXNotificationObserver> m_observers;
};
