/*
 * Pairs a colour-profile type with its ICC bytes, left empty for an unsupported type.
 */
#include "ravx/io/ColorSpace.h"

#include "ravx/core/ColorTransform.h"

namespace ravx {

ColorSpace createColorSpace(ImageDataColorProfileType type)
{
    if (!isSupportedColorProfile(type))
        return ColorSpace { type, {} };
    return ColorSpace { type, iccProfileData(type) };
}

} // namespace ravx
