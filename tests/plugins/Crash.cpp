// Dies in Continue, as a faulty plug-in would.
#include "SamplePlugin.h"

#include <csignal>

SAMPLE_EXPORT void PluginMain(int16_t selector, FilterRecord* r, intptr_t*, int16_t* result)
{
    *result = noErr;
    if (selector == filterSelectorStart)
        requestRect(r, r->filterRect.top, r->filterRect.bottom);
    else if (selector == filterSelectorContinue)
        std::raise(SIGSEGV);
}
