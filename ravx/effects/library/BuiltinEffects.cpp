/*
 * Gathers the descriptors of the built-in effects into one list by calling each declaration
 * function once.
 */
#include "ravx/effects/library/BuiltinEffects.h"

namespace ravx {

// Nothing is cached: each call runs the declaration functions again and returns a fresh vector
// that the caller owns, so changing one result leaves later ones untouched. The elements keep the
// order written here, because a braced list is evaluated from left to right. A function declared
// in the header but left out of this list still compiles, yet its effect is absent from the
// result.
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
        declareExposureEffect(),
        declareContrastEffect(),
        declareHighlightsEffect(),
        declareSaturationEffect(),
        declareWhiteBalanceEffect(),
        declareRawWhiteBalanceEffect(),
        declareCurveEffect(),
        declareBlackWhiteEffect(),
        declareBWChannelsEffect(),
        declareSplitToningEffect(),
        declarePhotoFilterEffect(),
        declareVignetteEffect(),
        declareToolGraduatedNaturalDensityEffect(),
        declareSkyEnhancerEffect(),
        declareStructureEffect(),
        declareStructureHDREffect(),
        declareSkinSoftenerEffect(),
        declareLUTMappingEffect(),
        declareFillColorEffect(),
        declareQuietmarkEffect(),
        declareBiColorEffect(),
        declareAdjustableGraduatedEffect(),
        declareSunLightRaysEffect(),
        declareHSLEffect(),
        declareDehazeEffect(),
        declareRemoveColorCastEffect(),
        declareColorBalanceEffect(),
        declareChannelMixerEffect(),
        declareGlowEffect(),
        declareFilmGrainEffect(),
        declareMatteLookEffect(),
        declareFogEffect(),
        declareHighKeyEffect(),
        declareLowKeyEffect(),
    };
}

} // namespace ravx
