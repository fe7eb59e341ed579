#include "Classes/Canvas/Preview/QXCanvasRegistration.h"

#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Service/Services/QXInjectorService.h"

#include <set>

namespace qxcanvas {

void registerCanvasClasses(QXInjectorService& locator)
{
    static std::set<const QXInjectorService*> registered;
    if (!registered.insert(&locator).second)
        return;
    QXProperClass::registerClass<QXPreviewViewController, QXPreviewProtocol>(QStringLiteral("QXPreviewViewController"));
    locator.addEntry<QXPreviewProtocol>(QXInjectorService::Table::DeepLayer, QStringLiteral("QXPreviewViewController"));
}

} // namespace qxcanvas
