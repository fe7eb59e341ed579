#pragma once

#include "Frameworks/QXServices/UI/Controls/QXButton.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <functional>

// A button that shows the chosen entry of its menu and pops the menu up with
// that entry under the pointer. Entries carry their tag in QAction::data().
class QXPopUpButton : public QXButton {
public:
    explicit QXPopUpButton(QWidget* parent = nullptr);

    QMenu* popUpMenu() const { return m_menu; }
    void setPopUpMenu(QMenu* menu);

    QAction* selectedItem() const { return m_selectedItem; }
    void setSelectedItem(QAction* item);
    qint64 selectedTag() const { return m_selectedTag; }
    void selectItemWithTag(qint64 tag);

    // Runs after the user picked an entry (the button's own action).
    void setAction(std::function<void(QXPopUpButton*)> action) { m_action = std::move(action); }

    QSize size() const { return m_size; }
    QSize additionalSize() const { return m_additionalSize; }
    void setAdditionalSize(QSize size)
    {
        m_additionalSize = size;
        updateSize();
    }
    // The largest entry's size plus additionalSize; the selection is kept.
    void updateSize();

    QSize sizeHint() const override { return m_size; }

    static qint64 tagOf(const QAction* item) { return item ? item->data().toLongLong() : 0; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void onPopUpMenuItem(QAction* sender);
    QSize measuredSize(const QString& title) const;

    QPointer<QMenu> m_menu;
    QPointer<QAction> m_selectedItem;
    qint64 m_selectedTag = 0;
    QSize m_size { 60, 22 };
    QSize m_additionalSize { 10, 0 };
    std::function<void(QXPopUpButton*)> m_action;
    QMetaObject::Connection m_triggered, m_hidden;
};
