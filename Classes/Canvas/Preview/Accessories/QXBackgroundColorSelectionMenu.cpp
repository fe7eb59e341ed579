/*
 * Offers the background colours in one of two menus behind a common interface, a QMenu or an
 * application-style popover. Both fill their rows from QXBackgroundColors::colorItems and send a
 * pick to choose, which turns the row into a colour index, ticks it, tells the delegate and saves
 * it. The row numbering differs between the two, and colorIndexForPosition evens that out. Each
 * menu object schedules its own deletion once its menu has closed.
 */
#include "Classes/Canvas/Preview/Accessories/QXBackgroundColorSelectionMenu.h"

#include "Classes/Canvas/Preview/Accessories/QXBackgroundColors.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuItemSettingsApplicationStyle.h"

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {

QPixmap swatch(const std::optional<QColor>& color)
{
    const int side = QXBackgroundColorSelectionMenu::kSwatchSide;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(255, 255, 255, 90));
    // A colourless entry has no fill of its own.
    painter.setBrush(color ? QBrush(*color) : QBrush(Qt::NoBrush));
    // The half-pixel inset puts the one-pixel outline exactly on the edge pixels: with a side of
    // 16 it runs from 0.5 to 15.5 and covers pixels 0 to 15.
    painter.drawRect(QRectF(0.5, 0.5, side - 1, side - 1));
    return pixmap;
}

qint64 resolved(qint64 index)
{
    // kSavedIndex is a placeholder for the stored choice and matches no row by itself, so it is
    // replaced before rows are compared.
    return index == QXColorSelectionMenu::kSavedIndex ? QXBackgroundColors::savedSelectedColorIndex() : index;
}

// The plain context menu.
class SimpleMenu : public QXColorSelectionMenu {
public:
    SimpleMenu()
        : m_menu(new QMenu)
    {
        // Closing deletes the QMenu, and its destroyed signal below then schedules the deletion of
        // this wrapper.
        m_menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* title = m_menu->addAction(QXBackgroundColorSelectionMenu::kTitleKey);
        // The disabled title takes position 0 and shifts the colours down by one: the third
        // colour, i = 2, sits at position 3, and colorIndexForPosition(3) gives 2 again.
        title->setEnabled(false);
        const auto& items = QXBackgroundColors::colorItems();
        for (int i = 0; i < items.size(); ++i) {
            QAction* action = m_menu->addAction(QIcon(swatch(items[i].color())), items[i].name());
            action->setCheckable(true);
            QObject::connect(action, &QAction::triggered, this, [this, i] { choose(i + 1); });
        }
        QObject::connect(m_menu, &QObject::destroyed, this, &QObject::deleteLater);
    }
    // The QPointer is null if the QMenu has already deleted itself, which makes this delete a
    // no-op.
    ~SimpleMenu() override { delete m_menu.data(); }

    void selectItemWithIndex(qint64 index) override
    {
        const auto actions = m_menu->actions();
        if (actions.size() < 2)
            return;
        const qint64 colorIndex = resolved(index);
        // Starts at 1 to pass over the title, which is never ticked.
        for (int position = 1; position < actions.size(); ++position)
            actions[position]->setChecked(position - 1 == colorIndex);
    }
    void selectBackground(int position) override { choose(position); }
    void show(QWidget* sender, QInputEvent* event) override
    {
        if (!sender)
            return;
        QPoint global = QCursor::pos();
        // The cast yields null for a null event or one without a position, and the menu then opens
        // at the cursor.
        if (auto* mouse = dynamic_cast<QSinglePointEvent*>(event))
            global = mouse->globalPosition().toPoint();
        m_menu->popup(global);
    }
    qint64 colorIndexForPosition(int position) const override { return position - 1; }
    // Counts the title row as well, unlike the popover's row count.
    int rowCount() const override { return int(m_menu->actions().size()); }
    bool isRowChecked(int position) const override
    {
        const auto actions = m_menu->actions();
        return position >= 0 && position < actions.size() && actions[position]->isChecked();
    }
    QWidget* shownWidget() const override { return m_menu && m_menu->isVisible() ? m_menu.data() : nullptr; }

private:
    QPointer<QMenu> m_menu;
};

// The application-style popover menu.
class CustomMenu : public QXColorSelectionMenu {
public:
    CustomMenu()
        : m_menu(std::make_unique<QXASuperMenu>())
    {
        const auto& items = QXBackgroundColors::colorItems();
        for (int i = 0; i < items.size(); ++i) {
            auto item = std::make_shared<QXAppStyleMenuItem>(QXSLocalization::localizedStringForKey(items[i].name()),
                                                             swatch(items[i].color()));
            item->setSettings(QXSuperMenuItemSettingsApplicationStyle::applicationStyle());
            item->setTag(i);
            // The guarded pointer lets an item's action do nothing if it fires after this object
            // is gone.
            item->setAction([self = QPointer<CustomMenu>(this), i](QXSuperMenuItem&) {
                if (self)
                    self->choose(i);
            });
            m_menu->addItem(item);
        }
        // The callback is called by m_menu, which this object owns. Deleting at once would destroy
        // the popover menu during its own call, so deletion is left to the event loop.
        m_menu->setCloseCallback([self = QPointer<CustomMenu>(this)] {
            if (self)
                self->deleteLater();
        });
    }

    void selectItemWithIndex(qint64 index) override
    {
        const qint64 colorIndex = resolved(index);
        for (const auto& item : m_menu->items())
            item->setState(item->tag() == colorIndex ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
    }
    void selectBackground(int position) override { choose(position); }
    void show(QWidget* sender, QInputEvent*) override
    {
        if (sender)
            m_menu->show(sender);
    }
    // There is no title row here, so position and colour index are the same.
    qint64 colorIndexForPosition(int position) const override { return position; }
    int rowCount() const override { return int(m_menu->items().size()); }
    bool isRowChecked(int position) const override
    {
        const auto& items = m_menu->items();
        return position >= 0 && position < int(items.size()) && items[position]->state() == QXSuperMenuItem::OnState;
    }

    QWidget* shownWidget() const override
    {
        // Null while the popover has no controller.
        return m_menu->popoverController() ? m_menu->popoverController()->popoverWindow() : nullptr;
    }

private:
    std::unique_ptr<QXASuperMenu> m_menu;
};

} // namespace

void QXColorSelectionMenu::notifySelectionOfItem(const QXColorSelectionMenuItem& item, qint64 index)
{
    if (m_delegate)
        m_delegate->colorSelectionMenuDidSelectItem(this, item, index);
}

void QXColorSelectionMenu::choose(int position)
{
    // The delegate is told before the index is saved, so a delegate that reads the saved index
    // during the call still gets the earlier choice. An index without an item is not reported to
    // it.
    const qint64 index = colorIndexForPosition(position);
    selectItemWithIndex(index);
    if (const auto item = QXBackgroundColors::itemAtIndex(index))
        notifySelectionOfItem(*item, index);
    QXBackgroundColors::saveSelectedColorIndex(index);
}

// Types other than 0 and 1 give null. The caller must not keep the pointer beyond the menu's
// closing, since the object then deletes itself; a menu that is never shown has no closing to
// trigger that and has to be deleted by its holder.
QXColorSelectionMenu* QXBackgroundColorSelectionMenu::menuWithType(int type, QXColorSelectionMenuDelegate* delegate)
{
    QXColorSelectionMenu* menu = nullptr;
    if (type == 0)
        menu = new SimpleMenu;
    else if (type == 1)
        menu = new CustomMenu;
    if (menu)
        menu->setSelectionDelegate(delegate);
    return menu;
}
