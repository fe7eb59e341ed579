/*
 * Keeps the engine's effect identifiers in one place, so callers share the exact spelling;
 * QStringLiteral builds the string data at compile time.
 */
#pragma once

#include <QString>

// Engine identifiers of the built-in effects QXCore makes by itself.
class QXImageEffectID {
public:
    static QString denoise() { return QStringLiteral("RAVXDenoiseEffect"); }
    static QString denoiseLaplacian() { return QStringLiteral("RAVXDenoiseLaplacianEffect"); }
    static QString sharpen() { return QStringLiteral("RAVXSharpenEffect"); }
    static QString details() { return QStringLiteral("RAVXDetailsEffect"); }
    static QString lensCorrection() { return QStringLiteral("RAVXLensCorrectionEffect"); }
    static QString textureOverlay() { return QStringLiteral("RAVXTextureOverlayEffect"); }
    // The two develop identifiers end in "EffectID", the ones above in "Effect".
    static QString developCommon() { return QStringLiteral("RAVXDevelopCommonEffectID"); }
    static QString developCommonRaw() { return QStringLiteral("RAVXRawDevelopCommonEffectID"); }
};
