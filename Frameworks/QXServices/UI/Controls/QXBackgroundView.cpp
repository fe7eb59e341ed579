/*
 * Paints a panel in fixed layers: pattern or colour, selection frame, then the picture and its
 * fade. A valid colour suppresses the pattern. A picture given by name is loaded during the first
 * paint that needs it, while one set directly takes precedence. imageRect places both the picture
 * and the fade, so the two stay aligned.
 */
#include "Frameworks/QXServices/UI/Controls/QXBackgroundView.h"

#include "Frameworks/QXServices/QXBundle.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

QXBackgroundView::QXBackgroundView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void QXBackgroundView::setBackgroundImage(const QPixmap& image)
{
    // Copies of one pixmap share a cache key, so this skips the repaint without comparing pixels.
    // The same picture loaded twice has two keys and does repaint.
    if (image.cacheKey() == m_backgroundImage.cacheKey())
        return;
    m_backgroundImage = image;
    update();
}

void QXBackgroundView::setPatternImageName(const QString& name)
{
    if (name == m_patternImageName)
        return;
    m_patternImageName = name;
    update();
}

void QXBackgroundView::setContentMode(qint32 mode)
{
    m_contentMode = mode;
    // The observer runs on every call, even for an unchanged mode, and after the new value is
    // stored, so it can read contentMode back.
    if (m_contentModeObserver)
        m_contentModeObserver(mode);
    if (!m_backgroundImage.isNull())
        update();
}

QRectF QXBackgroundView::imageRect() const
{
    if (m_backgroundImage.isNull())
        return QRectF();
    const QSizeF image = m_backgroundImage.deviceIndependentSize();
    const double W = width(), H = height();
    QSizeF size(W, H);
    // For a 200x100 picture in a 100x100 view, fit takes the smaller factor 0.5 and gives 100x50
    // at (0, 25). Fill takes the larger factor 1 and gives 200x100 at (-50, 0), with the overhang
    // clipped by the widget.
    if (m_contentMode == 1 || m_contentMode == 2) {
        const double factor = m_contentMode == 1 ? std::min(W / image.width(), H / image.height())
                                                 : std::max(W / image.width(), H / image.height());
        size = image * factor;
    }
    return QRectF(std::round((W - size.width()) * 0.5), std::round((H - size.height()) * 0.5), size.width(),
        size.height());
}

void QXBackgroundView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_backgroundColor.isValid() && !m_patternImageName.isEmpty()) {
        const QPixmap pattern(QXBundle::appBundle().pathForResource(m_patternImageName));
        // A brush tiles from the widget's origin and not from the filled rectangle, so a partial
        // repaint lines up with the tiles already on screen.
        if (!pattern.isNull()) // a missing image draws nothing
            painter.fillRect(m_patternToImage ? rect() : event->rect(), QBrush(pattern));
    }
    if (m_backgroundColor.isValid())
        painter.fillRect(event->rect(), m_backgroundColor);
    if (m_selectionFrame) {
        painter.setPen(QPen(QColor(201, 174, 110), 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // The loaded picture is kept, so later paints skip the lookup. A failed load leaves it null
    // and is tried again at the next paint.
    if (m_backgroundImage.isNull() && !m_backgroundImageName.isEmpty())
        m_backgroundImage = QPixmap(QXBundle::appBundle().pathForResource(m_backgroundImageName));
    if (!m_backgroundImage.isNull()) {
        const QRectF target = imageRect();
        painter.drawPixmap(target, m_backgroundImage, QRectF(m_backgroundImage.rect()));
        if (m_gradient) {
            // Dark at the bottom, clear at the top, so text over the picture stays legible.
            QLinearGradient fade(target.bottomLeft(), target.topLeft());
            fade.setColorAt(0, QColor(0, 0, 0, 166));
            fade.setColorAt(1, QColor(0, 0, 0, 0));
            painter.fillRect(target, fade);
        }
    }
}

void QXBackgroundView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::MetaModifier)) {
        QContextMenuEvent menu(
            QContextMenuEvent::Mouse, event->position().toPoint(), event->globalPosition().toPoint());
        QCoreApplication::sendEvent(this, &menu);
        // Returning here keeps the same press from also being handled as an ordinary left click.
        return;
    }
    QWidget::mousePressEvent(event);
}
