#pragma once

namespace qxpresets {

// Installs the presets area where lower areas and the shell find it: the document's preset
// installer (the onboarding preset) and, by protocol, the save-as-preset panel and the
// workspace menu. Safe to call more than once.
void registerPresetClasses();

} // namespace qxpresets
