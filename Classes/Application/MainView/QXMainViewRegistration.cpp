#include "Classes/Application/MainView/QXMainViewRegistration.h"

#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Application/MainView/RightPanel/QXOptionSegmentViewController.h"
#include "Classes/Application/MainView/RightPanel/QXToolbarViewController.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainProtocol.h"
#include "Classes/Service/Services/QXProperClass.h"

#include <mutex>

namespace qxmainview {

namespace {

ShellHooks& hooks()
{
    static ShellHooks installed;
    return installed;
}

} // namespace

void setShellHooks(ShellHooks installed)
{
    hooks() = std::move(installed);
}

const ShellHooks& shellHooks()
{
    return hooks();
}

void registerMainViewClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& locator = QXInjectorService::shared();
        QXProperClass::registerClass<QXMainViewController, QXMainProtocol>(QStringLiteral("QXMainViewController"));
        locator.addEntry<QXMainProtocol>(QXInjectorService::Table::DeepLayer, QStringLiteral("QXMainViewController"));
        QXProperClass::registerClass<QXToolbarViewController, QXToolbarProtocol>(QStringLiteral("QXToolbarViewController"));
        locator.addEntry<QXToolbarProtocol>(QXInjectorService::Table::Toolbar, QStringLiteral("QXToolbarViewController"));
        QXProperClass::registerClass<QXOptionSegmentViewController, QXOptionSegmentProtocol>(
            QStringLiteral("QXOptionSegmentViewController"));
        locator.addEntry<QXOptionSegmentProtocol>(
            QXInjectorService::Table::DeepLayer, QStringLiteral("QXOptionSegmentViewController"));
    });
}

} // namespace qxmainview
