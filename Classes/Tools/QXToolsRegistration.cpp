#include "Classes/Tools/QXToolsRegistration.h"

#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "Classes/Tools/Crop/QXCropModeViewController.h"
#include "Classes/Tools/Denoise/QXDenoiseConfigurator.h"
#include "Classes/Tools/Denoise/QXDenoiseModeViewController.h"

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
}

} // namespace qxtools
