#include "Classes/Tools/QXToolsRegistration.h"

#include "Classes/Service/Services/QXProperClass.h"
#include "Classes/Tools/Crop/QXCropModeViewController.h"
#include "Classes/Tools/FilterModes/QXFilterModesRegistration.h"

namespace qxtools {

void registerToolClasses()
{
    QXProperClass::registerClass<QXCropModeViewController, QXContainerProtocol, QXCropModeProtocol>(
        QStringLiteral("QXCropModeViewController"));
    qxfiltermodes::registerFilterModeClasses();
}

} // namespace qxtools
