/*
 * Shrinks a size to fit a box or a longest side, keeping its proportions.
 */
#include "ravx/io/FittedSize.h"

#include <algorithm>
#include <cmath>

namespace ravx {

_Size<int> fittedSize(const _Size<int>& shown, const _Size<int>& wanted)
{
    if (shown.isEmpty())
        return shown;
    double scale = 1.0;
    if (wanted.width > 0 && wanted.height > 0)
        scale = std::min(double(wanted.width) / shown.width, double(wanted.height) / shown.height);
    else if (wanted.width > 0 || wanted.height > 0)
        scale = double(std::max(wanted.width, wanted.height)) / std::max(shown.width, shown.height);
    if (scale >= 1.0)
        return shown;
    // 6000x4000 into 1500x1500 scales by 0.25 to 1500x1000; a side that rounds to zero, as in
    // 10000x3 at longest side 100, becomes 1.
    return { std::max(1, int(std::lround(shown.width * scale))), std::max(1, int(std::lround(shown.height * scale))) };
}

} // namespace ravx
