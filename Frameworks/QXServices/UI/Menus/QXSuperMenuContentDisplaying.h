#pragma once

#include "Frameworks/QXClasses/QXBaseInjectorService.h"

#include <QColor>
#include <QPointer>

#include <memory>

class QXSuperMenu;
class QXSuperMenuView;

// What a super menu asks of the view that shows its rows. The framework's own is
// `QXSuperMenuView`; a host that shows menus its own way binds its view class in the
// frameworks' locator (`bind`), and every menu shown afterwards uses it.
class QXSuperMenuContentDisplaying {
public:
    virtual ~QXSuperMenuContentDisplaying() = default;

    virtual void setMenu(QXSuperMenu* menu) = 0;
    virtual void reload() = 0;
    virtual QColor backgroundColor() const = 0;
    virtual void setBackgroundColor(const QColor& color) = 0;
    // The widget that goes into the popover (the popover owns it from then on).
    virtual QXSuperMenuView* menuView() = 0;

    // Menus show their rows in a new `View` (a `QXSuperMenuView` subclass) from now on.
    template <class View>
    static void bind(QXBaseInjectorService& locator = QXBaseInjectorService::baseLocator())
    {
        locator.registerFactory<QXSuperMenuContentDisplaying>(
            []() -> std::shared_ptr<QXSuperMenuContentDisplaying> {
                auto* view = new View;
                // The popover that shows the view deletes it; the last reference then deletes nothing.
                QPointer<QObject> alive(view);
                return std::shared_ptr<QXSuperMenuContentDisplaying>(
                    view, [alive](QXSuperMenuContentDisplaying* made) {
                        if (alive)
                            delete made;
                    });
            });
    }
    // Back to the framework's view.
    static void unbind(QXBaseInjectorService& locator = QXBaseInjectorService::baseLocator())
    {
        locator.registerFactory<QXSuperMenuContentDisplaying>(
            []() -> std::shared_ptr<QXSuperMenuContentDisplaying> { return nullptr; });
    }
};
