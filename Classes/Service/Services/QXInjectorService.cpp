/*
 * Makes objects by protocol: a row pairs a protocol with a class name, and QXProperClass turns
 * that name into an instance. A request goes through the rows in table order, then the special
 * entries, then the base locator. The process-wide locator is built on first use from a core
 * pointer kept in its own slot, so the core can be set before or after that.
 */
#include "QXInjectorService.h"

#include "Classes/Service/Services/QXAppStateProtocol.h"
#include "Classes/Service/Services/QXAppStateService.h"

namespace {

const QXBaseInjectorService*& sharedCoreLocator()
{
    static const QXBaseInjectorService* locator = nullptr;
    return locator;
}

} // namespace

QXInjectorService::QXInjectorService(const QXBaseInjectorService* coreLocator)
    : QXBaseInjectorService(coreLocator)
{
    addApplicationTables();
}

void QXInjectorService::setSharedCoreLocator(const QXBaseInjectorService* coreLocator)
{
    // The shared locator follows every change, also once made: a locator made before the core's
    // was set would otherwise give every later document no history.
    sharedCoreLocator() = coreLocator;
    shared().setFallback(coreLocator);
}

QXInjectorService& QXInjectorService::shared()
{
    static QXInjectorService locator(sharedCoreLocator());
    return locator;
}

void QXInjectorService::addApplicationTables()
{
    // Rows for the views, panels and models join as those classes are built.
    QXProperClass::registerClass<QXAppStateService, QXAppStateProtocol>(QStringLiteral("QXAppStateService"));
    // This name must match the one registered above, since makeInstance creates the class by it.
    addEntry<QXAppStateProtocol>(Table::Service, QStringLiteral("QXAppStateService"));
}

std::shared_ptr<void> QXInjectorService::makeInstance(std::type_index protocol) const
{
    // A matching row whose class yields no instance doesn't end the search; later rows and tables
    // are still tried.
    for (const auto& table : m_tables) {
        for (const Row& row : table) {
            if (row.protocol == protocol) {
                if (auto object = QXProperClass::newInstance(row.className, protocol))
                    return object;
            }
        }
    }
    if (auto special = specialInstanceForProtocol(protocol))
        return special;
    return QXBaseInjectorService::makeInstance(protocol);
}

std::shared_ptr<void> QXInjectorService::specialInstanceForProtocol(std::type_index) const
{
    return nullptr;
}

QString QXInjectorService::resolveImplementationClassForProtocol(std::type_index protocol) const
{
    // The first matching row decides, and nothing is made. Unlike makeInstance, this asks neither
    // the special entries nor the core, so a protocol without a row gives an empty name.
    for (const auto& table : m_tables) {
        for (const Row& row : table) {
            if (row.protocol == protocol)
                return QXProperClass::classExists(QXProperClass::properClassName(row.className))
                    ? QXProperClass::properClassName(row.className)
                    : row.className;
        }
    }
    return {};
}
