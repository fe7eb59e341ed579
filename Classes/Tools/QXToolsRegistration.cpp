#include "Classes/Tools/QXToolsRegistration.h"

#include "Classes/Service/Services/QXProperClass.h"
#include "Classes/Tools/Crop/QXCropModeViewController.h"

namespace qxtools {

void registerToolClasses()
{
    QXProperClass::registerClass<QXCropModeViewController, QXContainerProtocol, QXCropModeProtocol>(
        QStringLiteral("QXCropModeViewController"));
}

} // namespace qxtools
