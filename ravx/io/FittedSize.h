#pragma once

#include "ravx/core/ImageData.h"

namespace ravx {

// The size `shown` takes when fitted inside `wanted`, never enlarged: both sides
// above zero fit a box; one side above zero is the longest side wanted; neither
// keeps `shown`.
_Size<int> fittedSize(const _Size<int>& shown, const _Size<int>& wanted);

} // namespace ravx
