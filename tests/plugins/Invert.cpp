// Inverts the image in one piece. It serves 16-bit coordinates only.
#include "SamplePlugin.h"

SAMPLE_EXPORT void PluginMain(int16_t selector, FilterRecord* r, intptr_t*, int16_t* result)
{
    *result = noErr;
    if (selector == filterSelectorStart)
        requestRect(r, r->filterRect.top, r->filterRect.bottom);
    else if (selector == filterSelectorContinue) {
        if (r->inData && r->outData)
            invertBuffers(r);
        requestNothing(r);
    }
}

// The same code under a second exported name: a host must call only "PluginMain".
SAMPLE_EXPORT void AnotherEntry(int16_t selector, FilterRecord* r, intptr_t* data, int16_t* result)
{
    PluginMain(selector, r, data, result);
}
