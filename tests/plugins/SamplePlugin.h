// What the sample plug-ins share: the exported entry point and whole-image requests.
#pragma once

#include "Platform/FilterPluginInterface/QXFilterPluginInterface.h"

#define SAMPLE_EXPORT extern "C" __attribute__((visibility("default")))

inline void requestRect(FilterRecord* r, int16_t top, int16_t bottom)
{
    r->inRect = {top, r->filterRect.left, bottom, r->filterRect.right};
    r->outRect = r->inRect;
    r->inLoPlane = r->outLoPlane = 0;
    r->inHiPlane = r->outHiPlane = 2;
}

inline void requestNothing(FilterRecord* r)
{
    r->inRect = r->outRect = {0, 0, 0, 0};
}

// Inverts every sample the host handed over into the output buffer.
inline void invertBuffers(FilterRecord* r)
{
    const auto* in = static_cast<const uint8_t*>(r->inData);
    auto* out = static_cast<uint8_t*>(r->outData);
    const int rows = r->outRect.bottom - r->outRect.top;
    const int columns = r->outRect.right - r->outRect.left;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            for (int k = 0; k < 3; ++k)
                out[y * r->outRowBytes + x * r->outColumnBytes + k]
                    = 255 - in[y * r->inRowBytes + x * r->inColumnBytes + k];
}
