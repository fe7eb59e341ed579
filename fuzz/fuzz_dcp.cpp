// Any bytes as a camera-profile file, taken all the way to pixels: whatever a file holds,
// making its transform and applying it stays within its tables.
#include "ravx/color/CameraProfileTransform.h"
#include "ravx/metadata/DcpProfile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto profile = ravx::parseDcp(std::span<const uint8_t>(data, size));
    if (!profile)
        return 0;
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (double kelvin : { 0.0, 1999.0, 2856.0, 5000.0, 6504.0, 50000.0 }) {
        const auto transform = ravx::CameraProfileTransform::create(*profile, kelvin);
        if (!transform)
            continue;
        // Ordinary colours, black, white, out of range, negative and non-finite values.
        float r[] = { 0.2f, 0, 1, 1.5f, -0.1f, 0.9f, 1e-8f, 40.0f, inf, std::nanf(""), 0.5f, 0.01f };
        float g[] = { 0.4f, 0, 1, 0.2f, 0.3f, -2.0f, 1e-8f, 0.0f, 0.5f, 0.5f, 0.5f, 0.99f };
        float b[] = { 0.1f, 0, 1, 0.9f, 0.3f, 0.4f, 0.0f, -inf, 0.5f, 0.5f, 0.5f, 0.5f };
        transform->apply(r, g, b, int(std::size(r)));
    }
    return 0;
}
