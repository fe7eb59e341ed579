#pragma once

#include "Frameworks/QXServices/UI/Menus/QXSuperMenuItem.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuSettings.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuView.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

// A menu drawn by the application inside a popover next to the control that
// opened it. Items are validated before it shows; choosing one closes the menu
// and sends the item's action. The close callback runs on every close, once.
class QXSuperMenu {
public:
    QXSuperMenu();
    virtual ~QXSuperMenu();

    QXSuperMenuSettings& settings() { return m_settings; }
    void setSettings(const QXSuperMenuSettings& settings) { m_settings = settings; }

    void addItem(std::shared_ptr<QXSuperMenuItem> item);
    void removeAllItems();
    const std::vector<std::shared_ptr<QXSuperMenuItem>>& items() const { return m_items; }
    std::shared_ptr<QXSuperMenuItem> itemWithTag(qint64 tag) const;

    void setShowCallback(std::function<void()> callback) { m_showCallback = std::move(callback); }
    void setCloseCallback(std::function<void()> callback) { m_closeCallback = std::move(callback); }
    const std::function<void()>& closeCallback() const { return m_closeCallback; }

    // Shows the menu under `sender` (or beside it, as the settings' arrow direction says).
    void show(QWidget* sender);
    // At the pointer position of a click inside `sender`.
    void show(QWidget* sender, QPointF positionInSender);
    void close();
    bool isShown() const;

    QXSuperPopoverController* popoverController() const { return m_popover.data(); }
    QXSuperMenuView* contentController() const { return m_view.data(); }

    // Refreshes every item (validation and refresh hooks), as before showing.
    void validateItems();
    // The item's action, then the menu closes.
    void performItem(QXSuperMenuItem& item);

protected:
    // Builds the popover that shows `content`; subclasses may choose another kind.
    virtual QXSuperPopoverController* popoverControllerForSender(QWidget* sender, QWidget* content);

private:
    void present(QWidget* sender, const QRectF& anchor);

    QXSuperMenuSettings m_settings;
    std::vector<std::shared_ptr<QXSuperMenuItem>> m_items;
    std::function<void()> m_showCallback, m_closeCallback;
    QPointer<QXSuperPopoverController> m_popover;
    QPointer<QXSuperMenuView> m_view;
    // The view of the last presentation, as its binding made it.
    std::shared_ptr<QXSuperMenuContentDisplaying> m_content;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
