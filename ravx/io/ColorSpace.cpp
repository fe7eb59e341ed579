#include "ravx/io/ColorSpace.h"

#include "ravx/io/WorkingSpace.h"

namespace ravx {

ColorSpace createColorSpace(ImageDataColorProfileType type)
{
    return ColorSpace { type, iccProfileForColorProfileType(type) };
}

} // namespace ravx
