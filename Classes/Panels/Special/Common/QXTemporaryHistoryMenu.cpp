/*
 * Wraps a menu's callbacks and item actions around one shared session. Showing the menu fetches
 * the history and starts its temporary mode; a choice or a close then cancels that mode, and the
 * follow-up work runs on the next run loop pass.
 */
#include "Classes/Panels/Special/Common/QXTemporaryHistoryMenu.h"

#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Platform/QXRunLoop.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

namespace qxtemporaryhistorymenu {

namespace {
// Shared by the show, close and item callbacks, which keep it alive after prepare returns.
struct Session {
    std::shared_ptr<QXHistoryManagerProtocol> history;
    bool chosen = false;
    std::function<void()> ended;

    void cancelTrial() const
    {
        if (history && history->temporaryHistoryMode())
            history->cancelTemporaryHistory();
    }
};
} // namespace

void prepare(QXSuperMenu& menu, HistoryGetter history, std::function<void()> closed, std::function<void()> ended)
{
    auto session = std::make_shared<Session>();
    session->ended = std::move(ended);
    menu.setShowCallback([session, history = std::move(history)] {
        // Cleared at each showing, or an earlier choice would make a later close skip its cancel.
        session->chosen = false;
        session->history = history ? history() : nullptr;
        if (session->history)
            session->history->startTemporaryHistoryMode();
    });
    // The menu closes just before it runs the chosen item, so the close leaves its cancel to
    // the next pass and a choice made meanwhile takes its place.
    for (const auto& item : menu.items()) {
        if (!item->action())
            continue;
        // Weak because the item stores this action: a strong pointer to itself would keep it alive
        // for good.
        std::weak_ptr<QXSuperMenuItem> weakItem = item;
        item->setAction([action = item->action(), session, weakItem](QXSuperMenuItem&) {
            session->chosen = true;
            session->cancelTrial();
            qxrunloop::performOnNextPass([action, session, weakItem] {
                if (const auto chosen = weakItem.lock())
                    action(*chosen);
                if (session->ended)
                    session->ended();
            });
        });
    }
    menu.setCloseCallback([session, closed = std::move(closed)] {
        if (closed)
            closed();
        qxrunloop::performOnNextPass([session] {
            // Read here rather than at the close, when a choice has not yet set it.
            if (session->chosen)
                return;
            session->cancelTrial();
            if (session->ended)
                session->ended();
        });
    });
}

} // namespace qxtemporaryhistorymenu
