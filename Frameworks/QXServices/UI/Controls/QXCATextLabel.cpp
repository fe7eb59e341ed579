/*
 * Draws a localised title over the inherited background and measures it. The title is held as a
 * localisation key and looked up at each measurement and paint. labelFont builds the font from the
 * stored name and size on each call, and measuring, placing and drawing all go through it, so they
 * agree.
 */
#include "Frameworks/QXServices/UI/Controls/QXCATextLabel.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QPainter>

#include <cmath>

QXCATextLabel::QXCATextLabel(QWidget* parent)
    : QXAbstractBackgroundView(parent)
    , m_fontName(QStringLiteral("SF UI Text Regular"))
{ }

void QXCATextLabel::setTitle(const QString& title)
{
    m_title = title;
    updateGeometry();
    update();
}

void QXCATextLabel::setTitleColor(const QColor& color)
{
    m_titleColor = color;
    update();
}

void QXCATextLabel::setFontName(const QString& name)
{
    m_fontName = name;
    updateGeometry();
    update();
}

void QXCATextLabel::setFontSize(double size)
{
    m_fontSize = size;
    updateGeometry();
    update();
}

QFont QXCATextLabel::labelFont() const
{
    return QXFonts::fontNamed(m_fontName, m_fontSize);
}

void QXCATextLabel::setLabelFont(const QFont& font)
{
    // Family and point size are all that is kept; weight and italics are dropped. The font needs a
    // size in points, since one sized in pixels reports -1 here.
    m_fontName = font.family();
    m_fontSize = font.pointSizeF();
    updateGeometry();
    update();
}

void QXCATextLabel::setAlignment(quint64 alignment)
{
    m_alignment = alignment;
    update();
}

void QXCATextLabel::setMultiline(bool multiline)
{
    m_multiline = multiline;
    update();
}

QRectF QXCATextLabel::textRect() const
{
    const QRectF bounds(rect());
    if (m_multiline)
        return bounds;
    const QFontMetricsF metrics(labelFont());
    const double lineHeight = metrics.height() + metrics.lineWidth();
    // Centres a single line vertically on whole pixels: height 30 and line height 17.4 give
    // floor((30 - 17) * 0.5) = 6. A view shorter than the line gets a negative inset, which
    // enlarges the rectangle evenly both ways.
    const double inset = std::floor((bounds.height() - std::floor(lineHeight)) * 0.5);
    return bounds.adjusted(0, inset, 0, -inset);
}

QSize QXCATextLabel::sizeForCurrentString() const
{
    const QFontMetricsF metrics(labelFont());
    const int height = int(std::ceil(metrics.height()));
    // An empty title still asks for the 20 points of padding and one line of height. Otherwise a
    // text 50.3 wide gives 71, rounded up so that the end is not cut. Wrapping is not considered.
    if (m_title.isEmpty())
        return QSize(20, height);
    return QSize(
        int(std::ceil(metrics.horizontalAdvance(QXSLocalization::localizedStringForKey(m_title)) + 20)),
        height);
}

void QXCATextLabel::paintEvent(QPaintEvent* event)
{
    QXAbstractBackgroundView::paintEvent(event);
    if (m_title.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(labelFont());
    painter.setPen(m_titleColor);
    // Text starts at the top of textRect, which already holds the vertical centring for a single
    // line.
    Qt::Alignment flags = Qt::AlignTop;
    switch (m_alignment) {
    case 0:
        flags |= Qt::AlignLeft;
        break;
    case 1:
        flags |= Qt::AlignRight;
        break;
    case 2:
        flags |= Qt::AlignHCenter;
        break;
    // Unknown alignment values fall back to left.
    default:
        flags |= Qt::AlignLeft;
        break;
    }
    const int textFlags = int(flags) | (m_multiline ? int(Qt::TextWordWrap) : 0);
    painter.drawText(textRect(), textFlags, QXSLocalization::localizedStringForKey(m_title));
}
