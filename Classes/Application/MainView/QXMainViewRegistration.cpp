#include "Classes/Application/MainView/QXMainViewRegistration.h"

#include "Classes/Application/MainView/StartScreen/QXOpenImageController.h"
#include "Classes/Application/MainView/StartScreen/QXUserLevelViewController.h"
#include "Classes/Service/Services/QXInjectorService.h"

namespace qxmainview {

void registerMainViewClasses(QXInjectorService& locator)
{
    using Table = QXInjectorService::Table;
    QXProperClass::registerClass<QXOpenImageController, QXOpenImageControllerProtocol>(QStringLiteral("QXOpenImageController"));
    locator.addEntry<QXOpenImageControllerProtocol>(Table::DeepLayer, QStringLiteral("QXOpenImageController"));
    QXProperClass::registerClass<QXUserLevelViewController, QXOnboardingViewControllerProtocol>(
        QStringLiteral("QXUserLevelViewController"));
    locator.addEntry<QXOnboardingViewControllerProtocol>(Table::DeepLayer, QStringLiteral("QXUserLevelViewController"));
}

} // namespace qxmainview
