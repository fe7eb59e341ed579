/*
 * Builds the menu row of a user's profile and passes its clicks on. createView makes a UserDCPRow
 * with a hidden delete button; the row reports the pointer to itemEntered, which shows the button,
 * and hands a click to the menu's performItem. A click on the button goes through deleteAction to
 * the delegate along with the entry's represented data. Row and button both refer back to the
 * item, so the item must outlive its view.
 */
#include "Classes/Panels/Special/RawDevelop/QXUserDCPMenuItem.h"

#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The row: painted as the menu paints its standard rows, with the delete button at its end.
class UserDCPRow : public QWidget {
public:
    UserDCPRow(QXUserDCPMenuItem& item, QWidget* parent)
        : QWidget(parent)
        , m_item(item)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
    }
    // The label is already cut to at most 33 characters, which bounds the width.
    QSize sizeHint() const override
    {
        const auto& s = m_item.settings();
        const QFontMetricsF metrics(QXFonts::systemFont(s.fontSize()));
        return QSize(int(s.leftMargin() + metrics.horizontalAdvance(m_item.label()) + s.rightMargin()),
            int(s.itemHeight()));
    }

protected:
    void enterEvent(QEnterEvent*) override
    {
        m_hovered = true;
        m_item.itemEntered(true);
        update();
    }
    // Qt sends no leave event when the pointer moves onto a child widget, so the button stays
    // visible while it is being aimed at.
    void leaveEvent(QEvent*) override
    {
        m_hovered = false;
        m_item.itemEntered(false);
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt delivers the release to the widget that was pressed even if the pointer has left it;
        // the rect test lets the user cancel by dragging away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            if (QXSuperMenu* menu = m_item.menu())
                menu->performItem(m_item);
    }
    void paintEvent(QPaintEvent*) override
    {
        const auto& s = m_item.settings();
        QPainter painter(this);
        if (m_hovered)
            painter.fillRect(rect(), s.selectionColor());
        painter.setFont(QXFonts::systemFont(s.fontSize()));
        const bool on = m_item.state() == QXSuperMenuItem::OnState;
        // Hover takes precedence over the on state, and the tick below is drawn with the same pen.
        painter.setPen(m_hovered ? s.highlightStateColor() : on ? s.onStateColor() : s.offStateColor());
        painter.drawText(QRectF(s.leftMargin(), 0, width() - s.leftMargin() - s.rightMargin(), height()),
            Qt::AlignVCenter | Qt::AlignLeft, m_item.label());
        if (on)
            painter.drawText(
                QRectF(4, 0, s.leftMargin() - 4, height()), Qt::AlignCenter, QStringLiteral("✓"));
    }

private:
    QXUserDCPMenuItem& m_item;
    bool m_hovered = false;
};

} // namespace

QXUserDCPMenuItem::QXUserDCPMenuItem(const QString& title, Action action)
    : QXASuperMenuItem(title)
{
    setSettings(QXSuperMenuItemSettingsApplicationStyle::applicationStyle());
    configureWithLabel(title, std::move(action));
}

QString QXUserDCPMenuItem::labelForTitle(const QString& title)
{
    // A 30-character title is kept, while one of 31 becomes 30 plus the dots, 33 in all. The
    // length counts UTF-16 units.
    return title.size() <= kMaxLabelLength ? title : title.left(kMaxLabelLength) + QStringLiteral("...");
}

void QXUserDCPMenuItem::configureWithLabel(const QString& title, Action action)
{
    // Only the painted label is shortened; the title given to the base class stays whole.
    m_label = labelForTitle(title);
    setAction(std::move(action));
}

void QXUserDCPMenuItem::itemEntered(bool entered)
{
    // The pointer clears itself when the row is destroyed, so a call without a row does nothing.
    if (m_deleteButton)
        m_deleteButton->setVisible(entered);
}

void QXUserDCPMenuItem::deleteAction()
{
    if (m_delegate)
        m_delegate->userDCPMenuItemDeleteDCP(*this, dcpInfo());
}

QWidget* QXUserDCPMenuItem::createView(QWidget* parent)
{
    auto* row = new UserDCPRow(*this, parent);
    auto* button = new QXAbstractButton(row);
    button->setText(QStringLiteral("×"));
    button->setToolTip(QStringLiteral("Delete"));
    // Leaves 3 above and below: in a row of 200 by 22 the button is 16 wide and Placer moves it to
    // x = 200 - 16 - 6 = 178, y = 3.
    const int side = int(settings().itemHeight()) - 6;
    button->setFixedSize(side, side);
    button->hide();
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { deleteAction(); });
    // The button keeps to the row's right end as the menu sizes its rows.
    struct Placer : QObject {
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Resize) {
                auto* r = static_cast<QWidget*>(watched);
                auto* b = static_cast<QWidget*>(parent());
                b->move(r->width() - b->width() - 6, (r->height() - b->height()) / 2);
            }
            return false;
        }
    };
    // The filter is a child of the button, which is how it finds what to move and why it goes away
    // with it.
    row->installEventFilter(new Placer(button));
    m_deleteButton = button;
    return row;
}
