/*
 * Fills the tables through which tool classes are found by name or by protocol.
 * registerToolClasses enters classes in QXProperClass under a string name with the protocols they
 * serve, then ties some of those protocols to that name in the injector's Service and DeepLayer
 * tables. Two panels are handed over as maker functions instead. The call has to come before the
 * first lookup that relies on these entries.
 */
#include "Classes/Tools/QXToolsRegistration.h"

#include "Classes/Canvas/Tools/QXToolConfiguratorProtocol.h"
#include "Classes/Canvas/Tools/QXTransformControlViewProtocol.h"
#include "Classes/Panels/Effects/Factory/QXFiltersVCFactory.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "Classes/Tools/Clone/QXCloneAndStampView.h"
#include "Classes/Tools/Clone/QXCloneConfigurator.h"
#include "Classes/Tools/Clone/QXCloneModeViewController.h"
#include "Classes/Tools/Crop/QXCropModeViewController.h"
#include "Classes/Tools/Denoise/QXDenoiseConfigurator.h"
#include "Classes/Tools/Denoise/QXDenoiseModeViewController.h"
#include "Classes/Tools/DodgeBurn/QXDodgeBurnOptionSegment.h"
#include "Classes/Tools/DodgeBurn/QXDodgeBurnViewController.h"
#include "Classes/Tools/FilterModes/QXFilterModesRegistration.h"
#include "Classes/Tools/Lens/QXLensAndTransformAdjustVC.h"
#include "Classes/Tools/Transform/QXTransformConfigurator.h"
#include "Classes/Tools/Transform/QXTransformControlView.h"
#include "Classes/Tools/Transform/QXTransformModeViewController.h"

#include <utility>

namespace qxtools {

void registerToolClasses()
{
    static bool registered = false;
    // std::exchange sets the flag and returns its old value, so the first call goes on and later
    // ones leave at once. The flag is up before the work starts, so a nested call would return
    // too.
    if (std::exchange(registered, true))
        return;
    auto& locator = QXInjectorService::shared();
    using Table = QXInjectorService::Table;
    // The mode bars are entered by class name alone and get no injector entry, so the string is
    // their key here.
    QXProperClass::registerClass<QXCropModeViewController, QXContainerProtocol, QXCropModeProtocol>(
        QStringLiteral("QXCropModeViewController"));
    qxfiltermodes::registerFilterModeClasses();

    QXProperClass::registerClass<QXCloneModeViewController, QXContainerProtocol, QXCloneModeProtocol>(
        QStringLiteral("QXCloneModeViewController"));
    QXProperClass::registerClass<QXCloneConfigurator, QXCloneConfiguratorProtocol>(QStringLiteral("QXCloneConfigurator"));
    // The entry refers to the class by its name, so this string must match the one given to
    // registerClass above. The compiler cannot check that.
    locator.addEntry<QXCloneConfiguratorProtocol>(Table::Service, QStringLiteral("QXCloneConfigurator"));
    QXProperClass::registerClass<QXCloneAndStampView, QXCloneAndStampViewProtocol>(QStringLiteral("QXCloneAndStampView"));
    // The view drawn for the tool goes into the DeepLayer table, while the configurators go into
    // Service. A lookup has to name the same table.
    locator.addEntry<QXCloneAndStampViewProtocol>(Table::DeepLayer, QStringLiteral("QXCloneAndStampView"));

    QXProperClass::registerClass<QXTransformModeViewController, QXContainerProtocol, QXTransformModeProtocol>(
        QStringLiteral("QXTransformModeViewController"));
    QXProperClass::registerClass<QXTransformConfigurator, QXTransformConfiguratorProtocol>(
        QStringLiteral("QXTransformConfigurator"));
    locator.addEntry<QXTransformConfiguratorProtocol>(Table::Service, QStringLiteral("QXTransformConfigurator"));
    QXProperClass::registerClass<QXTransformControlView, QXTransformControlViewProtocol>(
        QStringLiteral("QXTransformControlView"));
    locator.addEntry<QXTransformControlViewProtocol>(Table::DeepLayer, QStringLiteral("QXTransformControlView"));
    // The maker returns a newly allocated panel on each call, so nothing is shared between two
    // callers.
    QXLensAndTransformPanelBase::setMaker([] { return new QXLensAndTransformAdjustVC; });

    QXProperClass::registerClass<QXDenoiseModeViewController, QXContainerProtocol, QXDenoiseModeProtocol>(
        QStringLiteral("QXDenoiseModeViewController"));
    QXProperClass::registerClass<QXDenoiseConfigurator, QXDenoiseConfiguratorProtocol>(QStringLiteral("QXDenoiseConfigurator"));
    locator.addEntry<QXDenoiseConfiguratorProtocol>(Table::Service, QStringLiteral("QXDenoiseConfigurator"));

    QXProperClass::registerClass<QXDodgeBurnOptionSegment, QXContainerProtocol, QXDodgeBurnModeProtocol>(
        QStringLiteral("QXDodgeBurnOptionSegment"));
    // This panel is keyed by the adjustment layer's string, not by its class name. It is separate
    // from the option segment registered just above, which belongs to the mode.
    QXFiltersVCFactory::registerControllerMaker(QStringLiteral("DodgeBurnAdjustmentLayer"),
                                                [] { return new QXDodgeBurnViewController; });
}

} // namespace qxtools
