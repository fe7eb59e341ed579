/*
 * Ties effect identifiers to the special panel controllers that edit those effects. One function
 * hands the panel factory pairs of an identifier and a small lambda, so registering builds no
 * panel; a controller comes into being when its lambda is called. The lambdas capture nothing and
 * can be called again for a fresh controller.
 */
#include "Classes/Panels/Special/QXSpecialPanelsRegistration.h"

#include "Classes/Panels/Effects/Factory/QXFiltersVCFactory.h"
#include "QXCore/ImageProcessing/Effects/QXImageEffectID.h"
#include "Classes/Panels/Special/BlackWhite/QXBWHeaderViewController.h"
#include "Classes/Panels/Special/Curves/QXCurveEffectViewController.h"
#include "Classes/Panels/Special/Filters/QXPhotoFilterViewController.h"
#include "Classes/Panels/Special/LUT/QXLUTMappingEffectViewController.h"
#include "Classes/Panels/Special/Filters/QXSkinSoftenerEffectViewController.h"
#include "Classes/Panels/Special/Filters/QXSkyEnhancerEffectViewController.h"
#include "Classes/Panels/Special/RawDevelop/QXRawDevelopViewController.h"
#include "Classes/Panels/Special/Texture/QXTextureEffectViewController.h"
#include "Classes/Panels/Special/Toning/QXBiColorToningViewController.h"
#include "Classes/Panels/Special/Toning/QXSplitToningEffectViewController.h"
#include "Classes/Panels/Special/WhiteBalance/QXColorTemperatureEffectViewController.h"

namespace qxspecialpanels {

// Each maker returns a plain new controller without a parent, so whoever calls the maker has to
// take ownership of it or give it a parent.
void registerSpecialPanels()
{
    QXFiltersVCFactory::registerControllerMaker(QStringLiteral("RAVXCurveEffect"), [] { return new QXCurveEffectViewController; });
    // Two identifiers share one controller class, so each gets its own registration. The loop
    // variable is a char pointer, hence fromLatin1: QStringLiteral accepts only a literal.
    for (const char* identifier : { "RAVXWhiteBalanceEffect", "RAVXRawWhiteBalanceEffect" })
        QXFiltersVCFactory::registerControllerMaker(
            QString::fromLatin1(identifier), [] { return new QXColorTemperatureEffectViewController; });
    QXFiltersVCFactory::registerControllerMaker(QStringLiteral("RAVXBiColorEffect"), [] { return new QXBiColorToningViewController; });
    QXFiltersVCFactory::registerControllerMaker(
        QStringLiteral("RAVXSplitToningEffect"), [] { return new QXSplitToningEffectViewController; });
    QXFiltersVCFactory::registerControllerMaker(QStringLiteral("RAVXPhotoFilterEffect"), [] { return new QXPhotoFilterViewController; });
    QXFiltersVCFactory::registerControllerMaker(
        QStringLiteral("RAVXSkinSoftenerEffect"), [] { return new QXSkinSoftenerEffectViewController; });
    QXFiltersVCFactory::registerControllerMaker(
        QStringLiteral("RAVXSkyEnhancerEffect"), [] { return new QXSkyEnhancerEffectViewController; });
    QXFiltersVCFactory::registerControllerMaker(QStringLiteral("RAVXBWChannelsEffect"), [] { return new QXBWHeaderViewController; });
    QXFiltersVCFactory::registerControllerMaker(
        QStringLiteral("RAVXLUTMappingEffect"), [] { return new QXLUTMappingEffectViewController; });
    // This identifier comes from QXImageEffectID instead of being spelled out, so a change of its
    // value there carries over here. The other identifiers are literals and have to be edited by
    // hand.
    QXFiltersVCFactory::registerControllerMaker(QXImageEffectID::textureOverlay(), [] { return new QXTextureEffectViewController; });
    QXFiltersVCFactory::registerControllerMaker(
        QStringLiteral("DevelopAdjustmentLayer"), [] { return new QXRawDevelopViewController; });
}

} // namespace qxspecialpanels
