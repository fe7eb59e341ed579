/*
 * Replaces the base bar's title with the localized sun-rays name once the controls exist.
 */
#include "Classes/Tools/FilterModes/QXSunLightRaysModeController.h"

#include "Frameworks/QXServices/QXSLocalization.h"

#include <QLabel>

void QXSunLightRaysModeController::viewDidLoad()
{
    titleTextField()->setText(QXSLocalization::localizedStringForKey(QStringLiteral("SUNRAYS")));
}
