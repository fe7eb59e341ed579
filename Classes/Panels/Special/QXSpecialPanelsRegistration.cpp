#include "Classes/Panels/Special/QXSpecialPanelsRegistration.h"

#include "Classes/Panels/Effects/Factory/QXFiltersVCFactory.h"
#include "Classes/Panels/Special/Curves/QXCurveEffectViewController.h"
#include "Classes/Panels/Special/Toning/QXBiColorToningViewController.h"
#include "Classes/Panels/Special/Toning/QXSplitToningEffectViewController.h"
#include "Classes/Panels/Special/WhiteBalance/QXColorTemperatureEffectViewController.h"

namespace qxspecialpanels {

void registerSpecialPanels()
{
    QXFiltersVCFactory::registerControllerMaker(QStringLiteral("RAVXCurveEffect"), [] { return new QXCurveEffectViewController; });
    for (const char* identifier : { "RAVXWhiteBalanceEffect", "RAVXRawWhiteBalanceEffect" })
        QXFiltersVCFactory::registerControllerMaker(
            QString::fromLatin1(identifier), [] { return new QXColorTemperatureEffectViewController; });
    QXFiltersVCFactory::registerControllerMaker(QStringLiteral("RAVXBiColorEffect"), [] { return new QXBiColorToningViewController; });
    QXFiltersVCFactory::registerControllerMaker(
        QStringLiteral("RAVXSplitToningEffect"), [] { return new QXSplitToningEffectViewController; });
}

} // namespace qxspecialpanels
