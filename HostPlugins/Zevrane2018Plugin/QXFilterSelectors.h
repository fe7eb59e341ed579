#pragma once

#include "HostPlugins/Zevrane2018Plugin/QXFilterPluginGlobals.h"

#include <QByteArray>

#include <optional>

// The filter's entry and its selectors: the host's image goes to the application
// at Start and the application's preset is recorded in the host's scripting at
// Finish, so that replaying an action hands the same preset over again.
namespace qxhostfilter {

constexpr DescriptorKeyID keyPreset = QX_FOURCC('q', 'x', 'p', 'r');

// The exported entry's work (the record is the About record for selector 0).
void PluginMain(int16_t selector, FilterRecord* filterRecord, intptr_t* data, int16_t* result);

void DoAbout();
void DoParameters();
void DoPrepare();
void DoStart();
void DoContinue();
void DoFinish();

struct ScriptPreset {
    std::optional<QByteArray> bytes;
    bool showDialog = true;
};
ScriptPreset ReadScriptParameters();
OSErr WriteScriptParameters(const QByteArray& presetBytes);

} // namespace qxhostfilter
