#pragma once

class QXInjectorService;

namespace qxmainview {

// The locator's rows for the window's content: main view, right side panel, option
// bar, start screen, onboarding, top bar.
void registerMainViewClasses(QXInjectorService& locator);

} // namespace qxmainview
