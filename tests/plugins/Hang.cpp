// Never returns from Continue.
#include "SamplePlugin.h"

#include <unistd.h>

// The selector picks the behaviour: Continue blocks its caller for good, others answer noErr at
// once.
SAMPLE_EXPORT void PluginMain(int16_t selector, FilterRecord*, intptr_t*, int16_t* result)
{
    *result = noErr;
    // pause() returns after a handled signal, so the loop waits again.
    while (selector == filterSelectorContinue)
        pause();
}
