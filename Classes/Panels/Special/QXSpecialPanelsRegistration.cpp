#include "Classes/Panels/Special/QXSpecialPanelsRegistration.h"

#include "Classes/Panels/Effects/Factory/QXFiltersVCFactory.h"
#include "Classes/Panels/Special/Curves/QXCurveEffectViewController.h"

namespace qxspecialpanels {

void registerSpecialPanels()
{
    QXFiltersVCFactory::registerControllerMaker(QStringLiteral("RAVXCurveEffect"), [] { return new QXCurveEffectViewController; });
}

} // namespace qxspecialpanels
