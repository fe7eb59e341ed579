#pragma once

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QWidget;
class QXFilterModel;
class QXFilterMenuStateHandler;
class QXLayerMenuController;
class QXSuperMenu;
class QXSuperMenuItem;

// The pop-up menu of one filter row: Reset, Delete, Blend (the blend modes, previewed while
// the pointer rests on one), Mask (the document's mask commands) and Duplicate. Built anew
// for every showing, so it always speaks of the filter the row shows at that moment.
class QXFilterMenuController {
public:
    static constexpr qint64 kMaskItemTag = 300;
    static constexpr qint64 kDuplicateItemTag = 200;
    static inline const QString kResetTitle = QStringLiteral("Reset");
    static inline const QString kDeleteTitle = QStringLiteral("Delete");
    static inline const QString kBlendTitle = QStringLiteral("Blend");
    static inline const QString kMaskTitle = QStringLiteral("Mask");
    static inline const QString kDuplicateTitle = QStringLiteral("Duplicate");

    explicit QXFilterMenuController(std::shared_ptr<QXFilterModel> model);
    ~QXFilterMenuController();

    std::shared_ptr<QXFilterModel> model() const { return m_model; }
    QXFilterMenuStateHandler* stateHandler() const { return m_stateHandler; }
    void setStateHandler(QXFilterMenuStateHandler* handler) { m_stateHandler = handler; }
    bool menuShown() const { return m_menuShown; }

    // Does nothing while the menu is shown.
    void showMenuOn(QWidget* anchor);
    void closeMenu();
    // The items as they would show now, validated.
    std::vector<std::shared_ptr<QXSuperMenuItem>> menuItems();
    std::shared_ptr<QXSuperMenu> menu() const { return m_menu; }
    // The blend or mask menu opened from this one, while it shows.
    std::shared_ptr<QXSuperMenu> submenu() const { return m_submenu; }

    bool validateMenuItem(const QXSuperMenuItem& item) const;

    void resetFilter();
    void deleteFilter();
    void duplicate();
    void menuItemBlendPressed();
    void showMaskMenu();

private:
    void showSubmenu(std::shared_ptr<QXSuperMenu> menu);

    std::shared_ptr<QXFilterModel> m_model;
    QXFilterMenuStateHandler* m_stateHandler = nullptr;
    bool m_menuShown = false;
    std::shared_ptr<QXSuperMenu> m_menu;
    std::shared_ptr<QXSuperMenu> m_submenu;
    QPointer<QWidget> m_anchor;
    QPointer<QXLayerMenuController> m_blendTarget;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
