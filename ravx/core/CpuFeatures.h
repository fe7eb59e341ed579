#pragma once

namespace ravx {

// Whether the processor has AVX2, asked once: kernels built for it are chosen at run time, the
// baseline build stays as it is.
inline bool hasAvx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

} // namespace ravx
