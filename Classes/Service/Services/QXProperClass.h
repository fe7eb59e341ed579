#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeindex>

// Classes by name, so a product variant replaces any class by registering a
// subclass under the product prefix: asking for "QXDocument" makes a
// "QXZevDocument" when one is registered, and a "QXDocument" otherwise.
class QXProperClass {
public:
    // The name with its first "QX" turned into "QXZev", unless it already holds "QXZev".
    static QString properClassName(const QString& className);

    // Registers `Class` under `name` as adopting each of `Protocols`.
    template <class Class, class... Protocols> static void registerClass(const QString& name)
    {
        auto& makers = registry()[name];
        (makers.insert_or_assign(std::type_index(typeid(Protocols)),
                                 []() -> std::shared_ptr<void> {
                                     return std::static_pointer_cast<void>(std::shared_ptr<Protocols>(make<Class>()));
                                 }),
         ...);
    }

    static bool classExists(const QString& name) { return registry().count(name) > 0; }

    // A new object of the product subclass when there is one, else of the class itself;
    // null when neither is registered for the protocol.
    template <class Protocol> static std::shared_ptr<Protocol> newInstance(const QString& className)
    {
        return std::static_pointer_cast<Protocol>(newInstance(className, typeid(Protocol)));
    }
    static std::shared_ptr<void> newInstance(const QString& className, std::type_index protocol);

private:
    // A QObject may be deleted by its parent first (a view put into a window): the last
    // reference then deletes nothing, instead of deleting it twice.
    template <class Class> static std::shared_ptr<Class> make()
    {
        if constexpr (std::is_base_of_v<QObject, Class>) {
            auto* object = new Class;
            QPointer<QObject> alive(object);
            return std::shared_ptr<Class>(object, [alive](Class* made) {
                if (alive)
                    delete made;
            });
        } else {
            return std::make_shared<Class>();
        }
    }

    using Makers = std::map<std::type_index, std::function<std::shared_ptr<void>()>>;
    static std::map<QString, Makers>& registry();
};
