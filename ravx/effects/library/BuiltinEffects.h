/*
 * Declares the functions that describe the built-in effects, plus one that collects their results.
 * Each declaration function returns an EffectDescriptor by value. A point effect such as the
 * channel mixer fills in an identifier, a parameter list and three callables: prepare turns
 * parameter values into a block of constants, the kernel reads that block for each row of pixels,
 * and isIdentity tells whether the current values leave the image alone.
 */
#pragma once

#include "ravx/effects/EffectDescriptor.h"

#include <vector>

namespace ravx {

// Each built-in effect is one declaration function in its own file under library/.
// Adding an effect: write its file and add its function to builtinEffectDeclarations().
EffectDescriptor declareDevelopCommonEffect();
EffectDescriptor declareRawDevelopCommonEffect();
EffectDescriptor declareSharpenEffect();
EffectDescriptor declareDetailsEffect();
EffectDescriptor declareDenoiseEffect();
EffectDescriptor declareDenoiseLaplacianEffect();
EffectDescriptor declareLensCorrectionEffect();
EffectDescriptor declareTextureOverlayEffect();
EffectDescriptor declareExposureEffect();
EffectDescriptor declareContrastEffect();
EffectDescriptor declareHighlightsEffect();
EffectDescriptor declareSaturationEffect();
EffectDescriptor declareWhiteBalanceEffect();
EffectDescriptor declareRawWhiteBalanceEffect();
EffectDescriptor declareCurveEffect();
EffectDescriptor declareBlackWhiteEffect();
// Never reports itself as an identity, so it turns the image grey even with all six channels at 0.
EffectDescriptor declareBWChannelsEffect();
EffectDescriptor declareSplitToningEffect();
EffectDescriptor declarePhotoFilterEffect();
EffectDescriptor declareVignetteEffect();
EffectDescriptor declareToolGraduatedNaturalDensityEffect();
EffectDescriptor declareSkyEnhancerEffect();
EffectDescriptor declareStructureEffect();
EffectDescriptor declareStructureHDREffect();
EffectDescriptor declareSkinSoftenerEffect();
EffectDescriptor declareLUTMappingEffect();
EffectDescriptor declareFillColorEffect();
EffectDescriptor declareQuietmarkEffect();
// An identity at its defaults despite an Amount of 50, because both enable values start at 0.
EffectDescriptor declareBiColorEffect();
EffectDescriptor declareAdjustableGraduatedEffect();
EffectDescriptor declareSunLightRaysEffect();
EffectDescriptor declareHSLEffect();
EffectDescriptor declareDehazeEffect();
EffectDescriptor declareRemoveColorCastEffect();
EffectDescriptor declareColorBalanceEffect();
EffectDescriptor declareChannelMixerEffect();
EffectDescriptor declareGlowEffect();
EffectDescriptor declareFilmGrainEffect();
EffectDescriptor declareMatteLookEffect();
EffectDescriptor declareFogEffect();
EffectDescriptor declareHighKeyEffect();
EffectDescriptor declareLowKeyEffect();

std::vector<EffectDescriptor> builtinEffectDeclarations();

} // namespace ravx
