/*
 * Draws and drives one row of the workspace menu. The item holds the title, image, action and
 * delegate, while the view made by createView paints them and passes pointer events back: entering
 * or leaving toggles the delete button, a left click on the row performs the item in its menu, and
 * a click on the delete button goes to the delegate. The view keeps a plain reference to its item,
 * so the item must live at least as long as the view.
 */
#include "Classes/Presets/Workspaces/QXWorkspaceMenuItem.h"

#include "Frameworks/QXServices/UI/Common/QXSuperMenuItemSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <QToolButton>

QXWorkspaceMenuItem::QXWorkspaceMenuItem(const QString& title, Action action)
    : QXASuperMenuItem(title, QPixmap(), std::move(action))
{
    setSettings(QXSuperMenuItemSettingsApplicationStyle::applicationStyle());
}

QXWorkspaceMenuItem::QXWorkspaceMenuItem(const QString& title, const QPixmap& image, Action action)
    : QXASuperMenuItem(title, image, std::move(action))
{
    setSettings(QXSuperMenuItemSettingsApplicationStyle::applicationStyle());
}

QString QXWorkspaceMenuItem::shownTitle(const QString& title)
{
    // A title of 21 characters stays whole, while one of 30 becomes its first 21 plus three dots,
    // 24 in all. A "%1" inside the title is kept as text, since arg() looks for markers in the
    // format alone.
    return title.size() >= kMaxShownLength ? kShortenedFormat.arg(title.left(kShortenedLength)) : title;
}

QWidget* QXWorkspaceMenuItem::createView(QWidget* parent)
{
    auto* view = new QXWorkspaceMenuItemView(*this, parent);
    // A QPointer, so it turns null when the view is deleted and itemEntered then does nothing.
    m_view = view;
    return view;
}

void QXWorkspaceMenuItem::itemEntered(bool entered)
{
    if (m_view)
        m_view->deleteButton()->setVisible(entered);
}

void QXWorkspaceMenuItem::deleteAction()
{
    // The represented object must hold the workspace identifier as text. The delegate is a raw
    // pointer and has to outlive the item or be reset.
    if (m_delegate)
        m_delegate->workspaceMenuItem(*this, representedObject().toString());
}

void QXWorkspaceMenuItem::choose()
{
    // A disabled row still receives mouse events, so the check for it is made here.
    if (menu() && isEnabled())
        menu()->performItem(*this);
}

QXWorkspaceMenuItemView::QXWorkspaceMenuItemView(QXWorkspaceMenuItem& item, QWidget* parent)
    : QWidget(parent)
    , m_item(item)
{
    setMouseTracking(true);
    setFixedHeight(int(item.settings().itemHeight()));
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("deleteButton"));
    button->setText(QStringLiteral("\u2715"));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setVisible(false);
    // The button takes its own mouse events, so a click on it does not reach mouseReleaseEvent and
    // the row is not chosen as well.
    QObject::connect(button, &QToolButton::clicked, this, [this] { m_item.deleteAction(); });
    m_deleteButton = button;
}

QSize QXWorkspaceMenuItemView::sizeHint() const
{
    const QXSuperMenuItemSettings& settings = m_item.settings();
    const QFontMetricsF metrics(QXFonts::systemFont(settings.fontSize()));
    // The 22 matches the image column of paintEvent at a row height of 24: a side of 24 - 8 = 16
    // plus a gap of 6.
    const double width = settings.leftMargin() + metrics.horizontalAdvance(m_item.label())
        + settings.rightMargin() + (m_item.image().isNull() ? 0 : 22);
    return QSize(int(std::ceil(width)), int(settings.itemHeight()));
}

void QXWorkspaceMenuItemView::resizeEvent(QResizeEvent*)
{
    // Leaves 2 pixels above and below the square button. With a height of 24 the side is 20; a
    // right margin of 32 then gives x = width - 28, and a margin of 20 gives x = width - 24.
    const int side = height() - 4;
    const int right = int(m_item.settings().rightMargin());
    // The button sits in the row's right margin, left of its edge.
    m_deleteButton->setGeometry(width() - std::max(side, right - 8) - 4, 2, side, side);
}

void QXWorkspaceMenuItemView::enterEvent(QEnterEvent*)
{
    m_highlighted = true;
    m_item.itemEntered(true);
    update();
}

void QXWorkspaceMenuItemView::leaveEvent(QEvent*)
{
    m_highlighted = false;
    m_item.itemEntered(false);
    update();
}

void QXWorkspaceMenuItemView::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the row counts as a cancelled click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_item.choose();
}

void QXWorkspaceMenuItemView::paintEvent(QPaintEvent*)
{
    const QXSuperMenuItemSettings& settings = m_item.settings();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool highlighted = m_highlighted && m_item.isEnabled();
    if (highlighted) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 4, 4);
        painter.fillPath(path, settings.selectionColor());
    }
    double x = settings.leftMargin();
    if (m_item.state() == QXSuperMenuItem::OnState) {
        // The tick of the chosen entry, in the left margin, as the standard rows draw it.
        const double cx = settings.leftMargin() * 0.5 + 1, cy = height() / 2.0;
        painter.setPen(QPen(highlighted ? settings.highlightStateColor() : settings.onStateColor(), 1.6,
            Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // With a left margin of 20 and a height of 24 the tick runs from (7, 12) down to (9.5, 15)
        // and up to (15, 8.5).
        painter.drawPolyline(QPolygonF({ QPointF(cx - 4, cy), QPointF(cx - 1.5, cy + 3), QPointF(cx + 4, cy - 3.5) }));
    }
    if (!m_item.image().isNull()) {
        const QPixmap image = m_item.image();
        const double side = height() - 8;
        painter.drawPixmap(QRectF(x, 4, side, side), image, image.rect());
        x += side + 6;
    }
    // Highlighting wins over the on and off colours. A disabled row is not highlighted, so the
    // fading below applies to those two.
    QColor text = highlighted
        ? settings.highlightStateColor()
        : (m_item.state() == QXSuperMenuItem::OnState ? settings.onStateColor() : settings.offStateColor());
    if (!m_item.isEnabled())
        text.setAlphaF(float(settings.disabledStateAlpha()));
    painter.setPen(text);
    painter.setFont(QXFonts::systemFont(settings.fontSize()));
    // Stopping at the right margin keeps the text out of the strip where the delete button
    // appears.
    painter.drawText(QRectF(x, 0, width() - x - settings.rightMargin(), height()),
        Qt::AlignVCenter | Qt::AlignLeft, m_item.label());
}
