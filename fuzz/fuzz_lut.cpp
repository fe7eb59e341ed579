// Any bytes as a LUT file of each format; what reads must look up finite colours.
#include "ravx/effects/LutFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (auto parse : { ravx::LutFile::parseCube, ravx::LutFile::parse3dl, ravx::LutFile::parseCsp, ravx::LutFile::parseLook }) {
        std::string error;
        const auto lut = parse(text, &error);
        if (!lut) {
            if (error.empty())
                __builtin_trap(); // a refusal always says why
            continue;
        }
        for (float v : { -1.0f, 0.0f, 0.37f, 1.0f, 2.5f, NAN }) {
            float out[3];
            lut->apply(v, 1 - v, v * 0.5f, out);
            for (float o : out)
                if (!std::isfinite(o))
                    __builtin_trap();
        }
    }
    return 0;
}
