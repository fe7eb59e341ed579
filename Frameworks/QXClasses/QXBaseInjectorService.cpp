/*
 * Resolves a protocol's type to a new object: the locator's own map is searched first, then the
 * request passes down the fallback chain until a factory is found or the chain ends with nullptr.
 * Factories with and without parameters sit in separate maps.
 */
#include "Frameworks/QXClasses/QXBaseInjectorService.h"

QXBaseInjectorService& QXBaseInjectorService::baseLocator()
{
    static QXBaseInjectorService locator;
    return locator;
}

std::shared_ptr<void> QXBaseInjectorService::makeInstance(std::type_index protocol) const
{
    if (auto found = m_factories.find(protocol); found != m_factories.end())
        return found->second();
    const QXBaseInjectorService* fallback = m_fallback;
    return fallback ? fallback->makeInstance(protocol) : nullptr;
}

std::shared_ptr<void> QXBaseInjectorService::makeInstance(
    std::type_index protocol, const QVariantMap& params, const QXBaseInjectorService& receiver) const
{
    if (auto found = m_paramsFactories.find(protocol); found != m_paramsFactories.end())
        return found->second(receiver, params);
    const QXBaseInjectorService* fallback = m_fallback;
    // The receiver is passed on unchanged, so a factory found further down still gets the locator
    // that was asked first.
    return fallback ? fallback->makeInstance(protocol, params, receiver) : nullptr;
}

bool QXBaseInjectorService::knows(std::type_index protocol) const
{
    if (m_factories.count(protocol) || m_paramsFactories.count(protocol))
        return true;
    const QXBaseInjectorService* fallback = m_fallback;
    return fallback && fallback->knows(protocol);
}
