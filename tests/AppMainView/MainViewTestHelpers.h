#pragma once

#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "tests/common/TestSupport.h"

#include <memory>

namespace mainviewtest {

// Runs the loop until the app state stands in `mode` (not in transit); false after the timeout.
inline bool waitForMode(QXAppStateService& state, quint64 mode, int timeoutMs = 5000)
{
    return testsupport::waitUntil([&] { return state.currentMode() == mode; }, timeoutMs);
}

inline QXMainViewController* mainViewOf(const std::shared_ptr<QXDocument>& document)
{
    return document ? dynamic_cast<QXMainViewController*>(document->mainViewController()) : nullptr;
}

} // namespace mainviewtest
