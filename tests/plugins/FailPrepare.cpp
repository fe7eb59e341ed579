// Refuses Prepare after leaving marks in the host record.
#include "SamplePlugin.h"

SAMPLE_EXPORT void PluginMain(int16_t selector, FilterRecord* r, intptr_t*, int16_t* result)
{
    *result = noErr;
    if (selector == filterSelectorParameters)
        r->inLoPlane = 7;
    if (selector == filterSelectorPrepare)
        *result = memFullErr;
}
