#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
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
                                     return std::static_pointer_cast<void>(
                                         std::shared_ptr<Protocols>(std::make_shared<Class>()));
                                 }),
         ...);
    }

    // Registers `name` with its own maker for `Protocol`, for objects that need more than
    // make_shared (a widget the host may take over as a child, say).
    template <class Protocol>
    static void registerMaker(const QString& name, std::function<std::shared_ptr<Protocol>()> maker)
    {
        registry()[name].insert_or_assign(std::type_index(typeid(Protocol)),
            [maker = std::move(maker)]() -> std::shared_ptr<void> { return maker(); });
    }

    // Registers a widget class: the host that shows the widget takes it over as a child, so
    // the object is deleted with the last reference only while no parent owns it.
    template <class Class, class Protocol> static void registerWidgetClass(const QString& name)
    {
        registerMaker<Protocol>(name, &makeWidget<Class, Protocol>);
    }
    template <class Class, class Protocol> static std::shared_ptr<Protocol> makeWidget()
    {
        auto* widget = new Class;
        QPointer<QObject> guard(widget);
        return std::shared_ptr<Protocol>(widget, [guard](Protocol*) {
            if (guard && !guard->parent())
                delete guard.data();
        });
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
    using Makers = std::map<std::type_index, std::function<std::shared_ptr<void>()>>;
    static std::map<QString, Makers>& registry();
};
