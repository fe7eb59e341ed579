/*
 * Lays a menu's visible items out as rows, paints the standard ones and turns mouse and keyboard
 * input into a highlighted row or a performed item. `reload` rebuilds the row list and measures
 * its width, and `layoutRows` gives each row its top; painting, hit testing and input then work on
 * that list by index. Items added or removed later therefore appear only after another `reload`.
 * Pointer and arrow keys both select through `setHighlightedRow`, while a click and Return both
 * end in `activate`.
 */
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuView.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

QXSuperMenuView::QXSuperMenuView(QXSuperMenu* menu, QWidget* parent)
    : QWidget(parent)
    , m_menu(menu)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}

void QXSuperMenuView::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void QXSuperMenuView::reload()
{
    // The old rows' views are children of this widget and would stay visible among the new rows. A
    // view already deleted elsewhere reads as null here, and deleting null does nothing.
    for (Row& row : m_rows)
        delete row.view.data();
    m_rows.clear();
    m_highlighted = -1;
    if (!m_menu)
        return;
    double width = 120;
    for (const auto& item : m_menu->items()) {
        // Hidden items get no row, so a row's index may differ from its item's index in the menu.
        if (item->isHidden())
            continue;
        Row row;
        row.item = item;
        row.view = item->createView(this);
        const QXSuperMenuItemSettings& s = item->settings();
        if (row.view) {
            row.height = row.view->sizeHint().height();
            width = std::max(width, double(row.view->sizeHint().width()));
        } else if (item->isSeparatorItem()) {
            row.height = s.separatorHeight();
        } else {
            row.height = s.itemHeight();
            const QFontMetricsF metrics(QXFonts::systemFont(s.fontSize()));
            // A title 60 wide with margins of 20 needs 100, so the minimum of 120 holds; a key
            // hint 40 wide adds 24 + 40 and gives 164. The 22 for an image fits one 16 wide plus
            // the 6 that painting leaves after it.
            width = std::max(width,
                s.leftMargin()
                    + metrics.horizontalAdvance(QXSLocalization::localizedStringForKey(item->title()))
                    + s.rightMargin() + (item->image().isNull() ? 0 : 22)
                    + (item->keyEquivalent().isEmpty()
                            ? 0
                            : 24 + metrics.horizontalAdvance(item->keyEquivalent())));
        }
        m_rows.append(row);
    }
    m_width = std::ceil(width);
    layoutRows();
    updateGeometry();
    update();
}

void QXSuperMenuView::layoutRows()
{
    const double spacing = m_menu ? m_menu->settings().itemsSpacing() : 0;
    double y = 0;
    for (Row& row : m_rows) {
        row.top = y;
        if (row.view)
            row.view->setGeometry(0, int(y), width(), int(row.height));
        y += row.height + spacing;
    }
}

QSize QXSuperMenuView::sizeHint() const
{
    double height = 0;
    const double spacing = m_menu ? m_menu->settings().itemsSpacing() : 0;
    for (const Row& row : m_rows)
        height += row.height + spacing;
    // The loop adds spacing after the last row too: heights of 24, 9 and 24 with a spacing of 2
    // sum to 63, and the rows really end at 61.
    if (!m_rows.isEmpty())
        height -= spacing;
    return QSize(int(m_width), int(std::ceil(std::max(height, 1.0))));
}

QRectF QXSuperMenuView::rowRect(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return QRectF();
    return QRectF(0, m_rows[row].top, width(), m_rows[row].height);
}

int QXSuperMenuView::rowAt(QPointF point) const
{
    // `contains` counts the edges as inside, so a point on the border of two touching rows goes to
    // the upper one. A point in the spacing between rows gives -1.
    for (int i = 0; i < m_rows.size(); ++i)
        if (rowRect(i).contains(point))
            return i;
    return -1;
}

QRectF QXSuperMenuView::selectedItemRectForSuperPopover(QXSuperPopoverController*)
{
    return QRectF();
}

void QXSuperMenuView::setHighlightedRow(int row)
{
    // Rows that cannot be chosen count as no row, so moving onto a separator, a disabled item or a
    // row with its own view clears the highlight.
    if (row >= 0
        && (row >= m_rows.size() || m_rows[row].view || m_rows[row].item->isSeparatorItem()
            || !m_rows[row].item->isEnabled()))
        row = -1;
    // Mouse moves within one row come through here too; this keeps the highlight action to one
    // call per newly entered row.
    if (row == m_highlighted)
        return;
    m_highlighted = row;
    update();
    if (row >= 0 && m_menu && m_menu->settings().applyOnMouseOver()) {
        QXSuperMenuItem& item = *m_rows[row].item;
        if (item.highlightAction())
            item.highlightAction()(item);
    }
}

void QXSuperMenuView::activate(int row)
{
    if (row < 0 || row >= m_rows.size() || !m_menu)
        return;
    std::shared_ptr<QXSuperMenuItem> item = m_rows[row].item; // the menu may rebuild meanwhile
    if (item->isSeparatorItem() || !item->isEnabled() || m_rows[row].view)
        return;
    m_menu->performItem(*item);
}

void QXSuperMenuView::mouseMoveEvent(QMouseEvent* event)
{
    setHighlightedRow(rowAt(event->position()));
}

void QXSuperMenuView::leaveEvent(QEvent*)
{
    if (!(m_menu && m_menu->settings().applyOnMouseOver()))
        setHighlightedRow(-1);
}

void QXSuperMenuView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        activate(rowAt(event->position()));
}

void QXSuperMenuView::keyPressEvent(QKeyEvent* event)
{
    const int count = int(m_rows.size());
    auto step = [&](int direction) {
        int row = m_highlighted;
        for (int i = 0; i < count; ++i) {
            // Adding `count` keeps the remainder from going negative: Up from row 0 of 5 gives (0
            // - 1 + 5) % 5 = 4, and Down from no highlight (-1) gives 0. After `count` steps with
            // no choosable row the highlight stays as it was.
            row = (row + direction + count) % count;
            const Row& r = m_rows[row];
            if (!r.view && !r.item->isSeparatorItem() && r.item->isEnabled()) {
                setHighlightedRow(row);
                return;
            }
        }
    };
    switch (event->key()) {
    case Qt::Key_Down:
        if (count)
            step(1);
        break;
    case Qt::Key_Up:
        if (count)
            step(-1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activate(m_highlighted);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void QXSuperMenuView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutRows();
}

void QXSuperMenuView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_backgroundColor.isValid())
        painter.fillRect(rect(), m_backgroundColor);
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        if (row.view)
            continue;
        const QXSuperMenuItemSettings& s = row.item->settings();
        const QRectF rect = rowRect(i);
        if (row.item->isSeparatorItem()) {
            // An odd line width needs its centre on a half pixel to stay sharp: in a separator row
            // from 0 to 9 the middle 4.5 rounds to 5, and a width of 1 draws at 5.5, covering
            // pixel 5.
            const double y = std::round(rect.center().y()) + (int(s.separatorLineWidth()) % 2 ? 0.5 : 0);
            painter.setPen(QPen(s.separatorColor(), s.separatorLineWidth()));
            painter.drawLine(
                QPointF(s.leftMargin() * 0.5, y), QPointF(rect.right() - s.rightMargin() * 0.5, y));
            continue;
        }
        const bool highlighted = i == m_highlighted;
        painter.setOpacity(row.item->isEnabled() ? 1.0 : s.disabledStateAlpha());
        if (highlighted) {
            QPainterPath path;
            path.addRoundedRect(rect.adjusted(4, 1, -4, -1), 4, 4);
            painter.fillPath(path, s.selectionColor());
        }
        QColor textColor = highlighted
            ? s.highlightStateColor()
            : (row.item->state() == QXSuperMenuItem::OnState ? s.onStateColor() : s.offStateColor());
        if (row.item->state() == QXSuperMenuItem::OnState) {
            // The tick of the chosen entry, in the left margin.
            const double cx = s.leftMargin() * 0.5 + 1, cy = rect.center().y();
            painter.setPen(QPen(highlighted ? s.highlightStateColor() : s.onStateColor(), 1.6, Qt::SolidLine,
                Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(
                QPolygonF({ QPointF(cx - 4, cy), QPointF(cx - 1.5, cy + 3), QPointF(cx + 4, cy - 3.5) }));
        }
        double x = s.leftMargin();
        if (const QPixmap image = row.item->imageForState(highlighted); !image.isNull()) {
            const QSizeF size = image.deviceIndependentSize();
            // The target is in device-independent units, the source in the pixmap's own pixels: a
            // 32 by 32 pixmap of ratio 2 is drawn 16 by 16.
            painter.drawPixmap(QRectF(QPointF(x, rect.center().y() - size.height() / 2), size), image,
                QRectF(image.rect()));
            x += size.width() + 6;
        }
        painter.setFont(QXFonts::systemFont(s.fontSize()));
        painter.setPen(textColor);
        painter.drawText(QRectF(x, rect.top(), rect.width() - x - s.rightMargin(), rect.height()),
            Qt::AlignVCenter | Qt::AlignLeft, QXSLocalization::localizedStringForKey(row.item->title()));
        if (!row.item->keyEquivalent().isEmpty())
            painter.drawText(QRectF(x, rect.top(), rect.width() - x - s.rightMargin(), rect.height()),
                Qt::AlignVCenter | Qt::AlignRight, row.item->keyEquivalent());
        // Separators are drawn without setting an opacity, so a disabled row must not leave its
        // own behind.
        painter.setOpacity(1);
    }
}
