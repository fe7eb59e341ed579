/*
 * Places and paints the round search button for a field that passes in its bounds and painter. The
 * picture is loaded once, in the constructor. No layout is stored, so the caller works out the
 * rectangle for each drawing.
 */
#include "Frameworks/QXServices/UI/Controls/QXSearchFieldCell.h"

#include "Frameworks/QXServices/QXBundle.h"

#include <QLineEdit>
#include <QPainter>

#include <algorithm>

QXSearchFieldCell::QXSearchFieldCell()
{
    const QString path = QXBundle::appBundle().pathForResource(kSearchIconName, QStringLiteral("png"));
    if (!path.isEmpty())
        m_searchImage = QPixmap(path);
}

void QXSearchFieldCell::awakeFromNib(QLineEdit* field) const
{
    if (field)
        field->setClearButtonEnabled(hasCancelButton());
}

QRectF QXSearchFieldCell::searchButtonRectForBounds(const QRectF& bounds, double centredTextWidth) const
{
    const double y = bounds.center().y() - kButtonSide / 2;
    if (centredTextWidth <= 0)
        return QRectF(bounds.left() + kButtonInset, y, kButtonSide, kButtonSide);
    // Button, gap and text are centred as one group: in bounds from 0 to 200 with a text 60 wide,
    // the group is 16 + 4 + 60 = 80 and x is 100 - 40 = 60. A wider text stops the button at the
    // left inset.
    const double group = kButtonSide + kButtonGap + centredTextWidth;
    const double x = std::max(bounds.left() + kButtonInset, bounds.center().x() - group / 2);
    return QRectF(x, y, kButtonSide, kButtonSide);
}

void QXSearchFieldCell::drawSearchButton(QPainter& painter, const QRectF& rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(searchButtonBackgroundColor());
    painter.drawEllipse(rect);
    if (!m_searchImage.isNull()) {
        painter.drawPixmap(rect, m_searchImage, QRectF(m_searchImage.rect()));
    } else {
        painter.setPen(QPen(QColor(0x8a, 0x8a, 0x90), 1.4));
        painter.setBrush(Qt::NoBrush);
        // The lens sits 1 up and left to leave room for the handle, which starts about 4.4 from
        // its centre, just outside the radius of 4.2.
        const QPointF centre = rect.center() - QPointF(1, 1);
        painter.drawEllipse(centre, 4.2, 4.2);
        painter.drawLine(centre + QPointF(3.1, 3.1), centre + QPointF(6, 6));
    }
    painter.restore();
}
