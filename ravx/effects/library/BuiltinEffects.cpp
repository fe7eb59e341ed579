#include "ravx/effects/library/BuiltinEffects.h"

namespace ravx {

std::vector<EffectDescriptor> builtinEffectDeclarations()
{
    return {
        declareDevelopCommonEffect(),
        declareRawDevelopCommonEffect(),
        declareSharpenEffect(),
    };
}

} // namespace ravx
