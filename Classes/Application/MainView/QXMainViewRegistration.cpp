/*
 * Makes the main view's classes available by protocol. For most of them registerClass ties a
 * concrete class to its protocol under a name, and addEntry then lists that name in one of the
 * locator's tables. The name string is the only link between the two steps. The Touch Bar model
 * and the application's top bar subclass are registered without an entry of their own.
 */
#include "Classes/Application/MainView/QXMainViewRegistration.h"

#include "Classes/Application/MainView/HeaderTools/QXHeaderToolsController.h"
#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Application/MainView/RightPanel/QXOptionSegmentViewController.h"
#include "Classes/Application/MainView/RightPanel/QXToolbarViewController.h"
#include "Classes/Application/MainView/StartScreen/QXOpenImageController.h"
#include "Classes/Application/MainView/StartScreen/QXUserLevelViewController.h"
#include "Classes/Application/MainView/TopBar/QXZevTopbarViewController.h"
#include "Classes/Application/MainView/TouchBar/QXTouchBarController.h"
#include "Classes/Service/Services/QXInjectorService.h"

namespace qxmainview {

// Adds to the locator it is given and returns nothing, so it has to run before anything asks that
// locator for one of these protocols.
void registerMainViewClasses(QXInjectorService& locator)
{
    using Table = QXInjectorService::Table;
    QXProperClass::registerClass<QXMainViewController, QXMainProtocol>(QStringLiteral("QXMainViewController"));
    // The string must match the one given to registerClass letter for letter; the compiler does
    // not check it, so a renamed class needs both changed.
    locator.addEntry<QXMainProtocol>(Table::DeepLayer, QStringLiteral("QXMainViewController"));
    QXProperClass::registerClass<QXToolbarViewController, QXToolbarProtocol>(QStringLiteral("QXToolbarViewController"));
    // The toolbar is the one entry in the Toolbar table; the other entries here go into DeepLayer.
    locator.addEntry<QXToolbarProtocol>(Table::Toolbar, QStringLiteral("QXToolbarViewController"));
    QXProperClass::registerClass<QXOptionSegmentViewController, QXOptionSegmentProtocol>(
        QStringLiteral("QXOptionSegmentViewController"));
    locator.addEntry<QXOptionSegmentProtocol>(Table::DeepLayer, QStringLiteral("QXOptionSegmentViewController"));
    QXProperClass::registerClass<QXOpenImageController, QXOpenImageControllerProtocol>(QStringLiteral("QXOpenImageController"));
    locator.addEntry<QXOpenImageControllerProtocol>(Table::DeepLayer, QStringLiteral("QXOpenImageController"));
    QXProperClass::registerClass<QXUserLevelViewController, QXOnboardingViewControllerProtocol>(
        QStringLiteral("QXUserLevelViewController"));
    locator.addEntry<QXOnboardingViewControllerProtocol>(Table::DeepLayer, QStringLiteral("QXUserLevelViewController"));
    // Asking for the top bar makes the application's subclass.
    QXProperClass::registerClass<QXTopbarViewController, QXTopbarProtocol>(QStringLiteral("QXTopbarViewController"));
    QXProperClass::registerClass<QXZevTopbarViewController, QXTopbarProtocol>(QStringLiteral("QXZevTopbarViewController"));
    // Two classes are registered for this protocol, but it has a single entry, under the base
    // class's name.
    locator.addEntry<QXTopbarProtocol>(Table::DeepLayer, QStringLiteral("QXTopbarViewController"));
    QXProperClass::registerClass<QXHeaderToolsController, QXHeaderToolsProtocol>(QStringLiteral("QXHeaderToolsController"));
    locator.addEntry<QXHeaderToolsProtocol>(Table::DeepLayer, QStringLiteral("QXHeaderToolsController"));
    // The main view makes the Touch Bar model by class name for each document.
    QXProperClass::registerClass<QXTouchBarController, QXTouchBarControllerProtocol>(QXTouchBarControllerProtocol::kClassName);
}

} // namespace qxmainview
