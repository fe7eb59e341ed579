#pragma once

#include "Frameworks/QXServices/UI/Menus/QXSuperMenuItemSettings.h"

#include <QPixmap>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <typeindex>

class QWidget;
class QXSuperMenu;

// One entry of a super menu: a titled command, a separator, or a row with a
// view of its own (a slider, a list). Before the menu shows, each item is
// validated (its validator decides whether it is enabled, as a target's
// menu-item validation did) and runs its refresh hook.
class QXSuperMenuItem {
public:
    using Action = std::function<void(QXSuperMenuItem&)>;
    enum State { OffState = 0, OnState = 1, MixedState = -1 };

    QXSuperMenuItem(const QString& title = QString(), const QPixmap& image = QPixmap(), Action action = {});
    virtual ~QXSuperMenuItem() = default;

    static std::shared_ptr<QXSuperMenuItem> separatorItem();

    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    QPixmap image() const { return m_image; }
    void setImage(const QPixmap& image) { m_image = image; }
    // The picture the row draws: the image, unless an item has its own for hover or on state.
    virtual QPixmap imageForState(bool highlighted) const { return m_image; }
    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    QVariant representedObject() const { return m_represented; }
    void setRepresentedObject(const QVariant& object) { m_represented = object; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    bool isSeparatorItem() const { return m_separator; }
    // The key hint shown at the row's right end ("Ctrl+T"); the menu does not handle the key.
    QString keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const QString& text) { m_keyEquivalent = text; }

    void setAction(Action action) { m_action = std::move(action); }
    const Action& action() const { return m_action; }
    // Sent while the pointer rests on the item when the menu applies on mouse-over.
    void setHighlightAction(Action action) { m_highlight = std::move(action); }
    const Action& highlightAction() const { return m_highlight; }
    void setValidator(std::function<bool(QXSuperMenuItem&)> validator) { m_validator = std::move(validator); }

    QXSuperMenuItemSettings& settings() { return m_settings; }
    const QXSuperMenuItemSettings& settings() const { return m_settings; }
    void setSettings(const QXSuperMenuItemSettings& settings) { m_settings = settings; }

    // The menu refreshes its items: validation first, then subclasses' own refresh.
    virtual void validateStateMenu();
    // A row with its own content makes it here (owned by `parent`); nullptr draws the standard row.
    virtual QWidget* createView(QWidget* parent) { return nullptr; }
    // The row chosen by click or Return; standard rows run their action.
    virtual void perform();

    QXSuperMenu* menu() const { return m_menu; }

    // The class the menu's code sees when it compares items; a subclass may answer its base.
    virtual std::type_index itemClass() const { return typeid(*this); }

protected:
    void markAsSeparator()
    {
        m_separator = true;
        m_enabled = false;
    }

private:
    friend class QXSuperMenu;
    QString m_title;
    QString m_keyEquivalent;
    QPixmap m_image;
    qint64 m_tag = 0;
    int m_state = OffState;
    QVariant m_represented;
    bool m_enabled = true;
    bool m_hidden = false;
    bool m_separator = false;
    Action m_action, m_highlight;
    std::function<bool(QXSuperMenuItem&)> m_validator;
    QXSuperMenuItemSettings m_settings;
    QXSuperMenu* m_menu = nullptr;
};
