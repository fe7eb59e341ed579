/*
 * Divides its width evenly among the titles, and both drawing and hit-testing go through
 * segmentRect, so they agree on where a segment is. A press just marks a segment in m_pressed; the
 * release decides whether the selection changes. With titles present m_selected is a valid index,
 * and without them it is -1.
 */
#include "Frameworks/QXServices/UI/Controls/QXSSegmentedControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

QXSSegmentedControl::QXSSegmentedControl(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void QXSSegmentedControl::setSegmentTitles(const QStringList& titles)
{
    m_titles = titles;
    // The selected index survives a change of titles if it still fits; otherwise the first segment
    // is selected. The action does not run.
    if (m_titles.isEmpty())
        m_selected = -1;
    else if (m_selected < 0 || m_selected >= m_titles.size())
        m_selected = 0;
    updateGeometry();
    update();
}

void QXSSegmentedControl::setSelectedSegment(int index)
{
    if (index < 0 || index >= m_titles.size())
        return;
    m_selected = index;
    update();
}

void QXSSegmentedControl::setTitleFont(const QFont& font)
{
    m_font = font;
    updateGeometry();
    update();
}

void QXSSegmentedControl::setTextColor(const QColor& color)
{
    m_text = color, update();
}
void QXSSegmentedControl::setSelectedTextColor(const QColor& color)
{
    m_selectedText = color, update();
}
void QXSSegmentedControl::setButtonColor(const QColor& color)
{
    m_button = color, update();
}
void QXSSegmentedControl::setHighlightedColor(const QColor& color)
{
    m_highlighted = color, update();
}
void QXSSegmentedControl::setHighlightedLineColor(const QColor& color)
{
    m_highlightedLine = color, update();
}
void QXSSegmentedControl::setRightLineColor(const QColor& color)
{
    m_rightLine = color, update();
}
void QXSSegmentedControl::setDrawRightLine(bool draw)
{
    m_drawRightLine = draw, update();
}
void QXSSegmentedControl::setCornerRadius(double radius)
{
    m_cornerRadius = radius, update();
}

QRectF QXSSegmentedControl::segmentRect(int index) const
{
    if (index < 0 || index >= m_titles.size())
        return {};
    // Widths stay fractional so the segments fill the control exactly: 100 over three puts segment
    // 1 at 33.33 to 66.67.
    const double w = double(width()) / m_titles.size();
    return QRectF(index * w, 0, w, height());
}

int QXSSegmentedControl::segmentAt(const QPointF& point) const
{
    // QRectF::contains includes the edges, so a point on the line between two segments belongs to
    // the left one.
    for (int i = 0; i < m_titles.size(); ++i)
        if (segmentRect(i).contains(point))
            return i;
    return -1;
}

QSize QXSSegmentedControl::sizeHint() const
{
    const QFontMetrics metrics(m_font);
    int width = 0;
    for (const QString& title : m_titles)
        width += metrics.horizontalAdvance(title) + 16;
    return QSize(std::max(width, 40), 22);
}

void QXSSegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.setClipPath(clip);
    painter.fillRect(rect(), m_button);
    painter.setFont(m_font);
    for (int i = 0; i < m_titles.size(); ++i) {
        const QRectF segment = segmentRect(i);
        // A pressed segment gets the highlight at once but keeps the plain text colour until it is
        // selected.
        if (i == m_selected || i == m_pressed) {
            painter.fillRect(segment, m_highlighted);
            painter.setPen(QPen(m_highlightedLine, 1));
            // Half a pixel inward keeps the one-wide outline within the segment instead of
            // straddling its edge.
            painter.drawRect(segment.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        if (m_drawRightLine && i + 1 < m_titles.size()) {
            painter.setPen(QPen(m_rightLine, 1));
            painter.drawLine(QPointF(segment.right() - 0.5, 0), QPointF(segment.right() - 0.5, height()));
        }
        painter.setPen(i == m_selected ? m_selectedText : m_text);
        painter.drawText(segment, Qt::AlignCenter, m_titles[i]);
    }
}

void QXSSegmentedControl::mousePressEvent(QMouseEvent* event)
{
    m_pressed = segmentAt(event->position());
    update();
}

void QXSSegmentedControl::mouseReleaseEvent(QMouseEvent* event)
{
    const int hit = segmentAt(event->position());
    // Both ends of the click must be in the same segment: pressing 0 and releasing on 2 changes
    // nothing.
    const bool chosen = hit >= 0 && hit == m_pressed && hit != m_selected;
    m_pressed = -1;
    if (chosen) {
        m_selected = hit;
        // m_selected already holds the new index, so the action can read it from selectedSegment.
        // The control is used again after the call, so the action must not destroy it.
        if (m_action)
            m_action(*this);
    }
    update();
}
