/*
 * Registers three canvas controllers under their class names and gives the locator an entry for
 * each, so that it can find the class by its protocol.
 */
#include "Classes/Canvas/Preview/QXCanvasRegistration.h"

#include "Classes/Canvas/Histogram/QXHistogramViewController.h"
#include "Classes/Canvas/Preview/Accessories/QXInfoViewController.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Service/Services/QXInjectorService.h"

#include <set>

namespace qxcanvas {

void registerCanvasClasses(QXInjectorService& locator)
{
    // Remembers locators by address. A repeated call for one returns before it adds a second set
    // of entries, while another locator gets its own.
    static std::set<const QXInjectorService*> registered;
    if (!registered.insert(&locator).second)
        return;
    // The name given here and the one in the entry below must match, since the name is what links
    // them.
    QXProperClass::registerClass<QXPreviewViewController, QXPreviewProtocol>(QStringLiteral("QXPreviewViewController"));
    locator.addEntry<QXPreviewProtocol>(QXInjectorService::Table::DeepLayer, QStringLiteral("QXPreviewViewController"));
    QXProperClass::registerClass<QXInfoViewController, QXImageInfoProtocol>(QStringLiteral("QXInfoViewController"));
    locator.addEntry<QXImageInfoProtocol>(QXInjectorService::Table::DeepLayer, QStringLiteral("QXInfoViewController"));
    QXProperClass::registerClass<QXHistogramViewController, QXHistogramProtocol>(QStringLiteral("QXHistogramViewController"));
    locator.addEntry<QXHistogramProtocol>(QXInjectorService::Table::DeepLayer, QStringLiteral("QXHistogramViewController"));
}

} // namespace qxcanvas
