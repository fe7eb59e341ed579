/*
 * Looks the denoise parameter up through the effect layer on each call instead of keeping a
 * pointer to it.
 */
#include "Classes/Service/Settings/QXDenoiseSettings.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

std::shared_ptr<QXIPParameter> QXDenoiseSettings::denoiseEffectParameter() const
{
    if (!m_denoiseEffectLayer)
        return nullptr;
    for (const auto& effect : m_denoiseEffectLayer->effects()) {
        // The first matching effect decides, so a second one with the same identifier is not
        // consulted.
        if (effect && effect->identifier() == kDenoiseEffectIdentifier)
            return effect->parameterWithIdentifier(kDenoiseParameterIdentifier);
    }
    return nullptr;
}
