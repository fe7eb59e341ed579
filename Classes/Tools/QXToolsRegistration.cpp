#include "Classes/Tools/QXToolsRegistration.h"

#include "Classes/Canvas/Tools/QXToolConfiguratorProtocol.h"
#include "Classes/Canvas/Tools/QXTransformControlViewProtocol.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "Classes/Tools/Crop/QXCropModeViewController.h"
#include "Classes/Tools/Lens/QXLensAndTransformAdjustVC.h"
#include "Classes/Tools/Transform/QXTransformConfigurator.h"
#include "Classes/Tools/Transform/QXTransformControlView.h"
#include "Classes/Tools/Transform/QXTransformModeViewController.h"

namespace qxtools {

void registerToolClasses()
{
    QXProperClass::registerClass<QXCropModeViewController, QXContainerProtocol, QXCropModeProtocol>(
        QStringLiteral("QXCropModeViewController"));

    auto& locator = QXInjectorService::shared();
    using Table = QXInjectorService::Table;
    QXProperClass::registerClass<QXTransformModeViewController, QXContainerProtocol, QXTransformModeProtocol>(
        QStringLiteral("QXTransformModeViewController"));
    QXProperClass::registerClass<QXTransformConfigurator, QXTransformConfiguratorProtocol>(
        QStringLiteral("QXTransformConfigurator"));
    locator.addEntry<QXTransformConfiguratorProtocol>(Table::Service, QStringLiteral("QXTransformConfigurator"));
    QXProperClass::registerClass<QXTransformControlView, QXTransformControlViewProtocol>(
        QStringLiteral("QXTransformControlView"));
    locator.addEntry<QXTransformControlViewProtocol>(Table::DeepLayer, QStringLiteral("QXTransformControlView"));
    QXLensAndTransformPanelBase::setMaker([] { return new QXLensAndTransformAdjustVC; });
}

} // namespace qxtools
