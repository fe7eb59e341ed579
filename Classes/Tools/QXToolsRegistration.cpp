#include "Classes/Tools/QXToolsRegistration.h"

#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "Classes/Tools/Clone/QXCloneAndStampView.h"
#include "Classes/Tools/Clone/QXCloneConfigurator.h"
#include "Classes/Tools/Clone/QXCloneModeViewController.h"
#include "Classes/Tools/Crop/QXCropModeViewController.h"

#include <utility>

namespace qxtools {

void registerToolClasses()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    auto& locator = QXInjectorService::shared();
    using Table = QXInjectorService::Table;
    QXProperClass::registerClass<QXCropModeViewController, QXContainerProtocol, QXCropModeProtocol>(
        QStringLiteral("QXCropModeViewController"));

    QXProperClass::registerClass<QXCloneModeViewController, QXContainerProtocol, QXCloneModeProtocol>(
        QStringLiteral("QXCloneModeViewController"));
    QXProperClass::registerClass<QXCloneConfigurator, QXCloneConfiguratorProtocol>(QStringLiteral("QXCloneConfigurator"));
    locator.addEntry<QXCloneConfiguratorProtocol>(Table::Service, QStringLiteral("QXCloneConfigurator"));
    QXProperClass::registerClass<QXCloneAndStampView, QXCloneAndStampViewProtocol>(QStringLiteral("QXCloneAndStampView"));
    locator.addEntry<QXCloneAndStampViewProtocol>(Table::DeepLayer, QStringLiteral("QXCloneAndStampView"));
}

} // namespace qxtools
