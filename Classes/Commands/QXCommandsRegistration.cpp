/*
 * Registers the three command classes by name and adds a service row for each to an injector
 * locator, once per locator. The class registrations and the rows share the same name strings, so
 * a renamed class has to be changed in both places.
 */
#include "Classes/Commands/QXCommandsRegistration.h"

#include "Classes/Commands/QXDocumentCommands.h"
#include "Classes/Commands/QXUIReaction.h"
#include "Classes/Commands/QXUIValidator.h"
#include "Classes/Commands/QXUserInterfaceService.h"
#include "Classes/Service/Services/QXInjectorService.h"

#include <set>

namespace qxcommands {

void registerCommandClasses(QXInjectorService& locator)
{
    // Panels name their controls' marks through the interface service from now on.
    QXUserInterfaceService::sharedInstance();
    // Keyed by the locator's address: insert() reports false in .second on a repeat call, which
    // then adds no rows again.
    static std::set<const QXInjectorService*> registered;
    if (!registered.insert(&locator).second)
        return;
    QXProperClass::registerClass<QXUIValidator, QXUIValidatorProtocol>(QStringLiteral("QXUIValidator"));
    QXProperClass::registerClass<QXUIReaction, QXUIReactionProtocol>(QStringLiteral("QXUIReaction"));
    QXProperClass::registerClass<QXDocumentCommands, QXDocumentCommandsProtocol>(QStringLiteral("QXDocumentCommands"));
    locator.addEntry<QXUIValidatorProtocol>(QXInjectorService::Table::Service, QStringLiteral("QXUIValidator"));
    locator.addEntry<QXUIReactionProtocol>(QXInjectorService::Table::Service, QStringLiteral("QXUIReaction"));
    locator.addEntry<QXDocumentCommandsProtocol>(QXInjectorService::Table::Service, QStringLiteral("QXDocumentCommands"));
}

void registerCommandClasses()
{
    registerCommandClasses(QXInjectorService::shared());
}

} // namespace qxcommands
