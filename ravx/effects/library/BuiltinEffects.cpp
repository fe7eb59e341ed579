#include "ravx/effects/library/BuiltinEffects.h"

namespace ravx {

std::vector<EffectDescriptor> builtinEffectDeclarations()
{
    return {
        declareDevelopCommonEffect(),
        declareRawDevelopCommonEffect(),
        declareSharpenEffect(),
        declareDetailsEffect(),
        declareDenoiseEffect(),
        declareDenoiseLaplacianEffect(),
        declareLensCorrectionEffect(),
        declareTextureOverlayEffect(),
    };
}

} // namespace ravx
