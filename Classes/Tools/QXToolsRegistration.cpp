#include "Classes/Tools/QXToolsRegistration.h"

#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "Classes/Tools/Crop/QXCropModeViewController.h"
#include "Classes/Tools/Denoise/QXDenoiseConfigurator.h"
#include "Classes/Tools/Denoise/QXDenoiseModeViewController.h"
#include "Classes/Tools/DodgeBurn/QXDodgeBurnOptionSegment.h"
#include "Classes/Tools/DodgeBurn/QXDodgeBurnViewController.h"
#include "Classes/Panels/Effects/Factory/QXFiltersVCFactory.h"

namespace qxtools {

void registerToolClasses()
{
    QXProperClass::registerClass<QXCropModeViewController, QXContainerProtocol, QXCropModeProtocol>(
        QStringLiteral("QXCropModeViewController"));

    QXProperClass::registerClass<QXDenoiseModeViewController, QXContainerProtocol, QXDenoiseModeProtocol>(
        QStringLiteral("QXDenoiseModeViewController"));
    QXProperClass::registerClass<QXDenoiseConfigurator, QXDenoiseConfiguratorProtocol>(QStringLiteral("QXDenoiseConfigurator"));
    QXInjectorService::shared().addEntry<QXDenoiseConfiguratorProtocol>(QXInjectorService::Table::DeepLayer,
                                                                        QStringLiteral("QXDenoiseConfigurator"));

    QXProperClass::registerClass<QXDodgeBurnOptionSegment, QXContainerProtocol, QXDodgeBurnModeProtocol>(
        QStringLiteral("QXDodgeBurnOptionSegment"));
    QXFiltersVCFactory::registerControllerMaker(QStringLiteral("DodgeBurnAdjustmentLayer"),
                                                [] { return new QXDodgeBurnViewController; });
}

} // namespace qxtools
