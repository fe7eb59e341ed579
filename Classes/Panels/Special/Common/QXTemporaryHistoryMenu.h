#pragma once

#include <functional>
#include <memory>

class QXHistoryManagerProtocol;
class QXSuperMenu;

// Runs a menu whose hovering previews its entries under the history's temporary mode:
// opening starts the mode; choosing an entry takes the trial back and runs the entry's
// action on the next pass of the run loop, as one ordinary step; closing without a choice
// takes the trial back, leaving the document and its history as they were. `closed` runs at
// every close; `ended` once per showing, after the choice's action (or the cancel) is done.
// Call it after the items have their actions; items added later keep theirs unwrapped.
namespace qxtemporaryhistorymenu {

using HistoryGetter = std::function<std::shared_ptr<QXHistoryManagerProtocol>()>;

void prepare(QXSuperMenu& menu, HistoryGetter history, std::function<void()> closed = {},
    std::function<void()> ended = {});

} // namespace qxtemporaryhistorymenu
