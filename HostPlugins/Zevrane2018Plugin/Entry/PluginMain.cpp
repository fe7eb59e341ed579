// The one symbol the plug-in's library exports (see exports.map).
#include "HostPlugins/Zevrane2018Plugin/QXFilterSelectors.h"

extern "C" __attribute__((visibility("default"))) void PluginMain(
    int16_t selector, FilterRecord* filterRecord, intptr_t* data, int16_t* result)
{
    qxhostfilter::PluginMain(selector, filterRecord, data, result);
}
