#pragma once

#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

// The service locator's base. A protocol is an abstract class; a locator maps
// it to a factory that makes a new object adopting it, so callers never name
// concrete classes. A locator may fall back to another one (the applications'
// locator falls back to the core's), and is asked through the receiving
// locator, so a derived locator's own answer always wins.
//
//     locator.registerFactory<QXHistoryManagerProtocol>([] { return std::make_shared<QXHistoryManager>(); });
//     auto manager = locator.makeInstanceByProtocol<QXHistoryManagerProtocol>();
//
// Registration is done while setting up, before other threads ask; asking is
// then safe from any thread.
class QXBaseInjectorService {
public:
    template <class Protocol> using Factory = std::function<std::shared_ptr<Protocol>()>;
    // A factory with parameters gets the locator that was asked, so it can
    // defer to that locator's parameterless answer.
    template <class Protocol>
    using ParamsFactory = std::function<std::shared_ptr<Protocol>(
        const QXBaseInjectorService& receiver, const QVariantMap& params)>;

    explicit QXBaseInjectorService(const QXBaseInjectorService* fallback = nullptr)
        : m_fallback(fallback)
    { }
    virtual ~QXBaseInjectorService() = default;
    QXBaseInjectorService(const QXBaseInjectorService&) = delete;
    QXBaseInjectorService& operator=(const QXBaseInjectorService&) = delete;

    // The frameworks' own locator: the bindings the base frameworks ask for their parts (a
    // host's view for a super menu's rows). The applications' locators do not fall back to it.
    static QXBaseInjectorService& baseLocator();

    // Registering a protocol again replaces its factory.
    template <class Protocol> void registerFactory(Factory<Protocol> factory)
    {
        m_factories[typeid(Protocol)]
            = [factory = std::move(factory)]() -> std::shared_ptr<void> { return factory(); };
    }

    template <class Protocol> void registerParamsFactory(ParamsFactory<Protocol> factory)
    {
        m_paramsFactories[typeid(Protocol)]
            = [factory = std::move(factory)](const QXBaseInjectorService& receiver,
                  const QVariantMap& params) -> std::shared_ptr<void> { return factory(receiver, params); };
    }

    // A new object for the protocol, or nullptr when no locator in the chain knows it.
    template <class Protocol> std::shared_ptr<Protocol> makeInstanceByProtocol() const
    {
        return std::static_pointer_cast<Protocol>(makeInstance(typeid(Protocol)));
    }

    // The same through the factories with parameters; a protocol that has
    // only a parameterless factory gives nullptr here.
    template <class Protocol>
    std::shared_ptr<Protocol> makeInstanceByProtocol(const QVariantMap& params) const
    {
        return std::static_pointer_cast<Protocol>(makeInstance(typeid(Protocol), params, *this));
    }

    // Whether this locator or one it falls back to can make the protocol.
    template <class Protocol> bool knowsProtocol() const { return knows(typeid(Protocol)); }

protected:
    // Overridable resolution for locators that compute answers instead of
    // registering them. Each result points at an object of the protocol type.
    virtual std::shared_ptr<void> makeInstance(std::type_index protocol) const;
    virtual std::shared_ptr<void> makeInstance(
        std::type_index protocol, const QVariantMap& params, const QXBaseInjectorService& receiver) const;
    bool knows(std::type_index protocol) const;
    // Points the chain elsewhere; askers on other threads see the old or the new one whole.
    void setFallback(const QXBaseInjectorService* fallback) { m_fallback = fallback; }

private:
    std::unordered_map<std::type_index, std::function<std::shared_ptr<void>()>> m_factories;
    std::unordered_map<std::type_index,
        std::function<std::shared_ptr<void>(const QXBaseInjectorService&, const QVariantMap&)>>
        m_paramsFactories;
    std::atomic<const QXBaseInjectorService*> m_fallback = nullptr;
};
