/*
 * Paints the pattern band and lays a dimming child over the window while it is blocked. Qt sends
 * WindowBlocked and WindowUnblocked as modal windows open and close, and event turns these into
 * setDimmed calls. The child exists just as long as the window is dimmed, so its pointer doubles
 * as the dimmed state. Everything that moves the covered area takes its geometry from
 * dimmBackgroundRect.
 */
#include "Frameworks/QXServices/UI/Controls/QXAbstractDimmWindow.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/UI/Controls/QXSView.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

QXAbstractDimmWindow::QXAbstractDimmWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{ }

void QXAbstractDimmWindow::setPatternImageName(const QString& name)
{
    m_patternImageName = name;
    const QString path = QXBundle::appBundle().pathForResource(name, QStringLiteral("png"));
    m_patternImage = path.isEmpty() ? QPixmap() : QPixmap(path);
    update();
}

void QXAbstractDimmWindow::setPatternHeight(double height)
{
    m_patternHeight = std::max(0.0, height);
    // Passing the current state back in re-applies the geometry to an existing child and creates
    // none when the window is not dimmed.
    setDimmed(isDimmed()); // the covered area follows
    update();
}

void QXAbstractDimmWindow::setCorrectDimmBackgroundHeight(bool on)
{
    m_correctDimmHeight = on;
    if (m_dimmBackground)
        m_dimmBackground->setGeometry(dimmBackgroundRect());
}

QRect QXAbstractDimmWindow::dimmBackgroundRect() const
{
    // Rounding up keeps the dimming off a partly covered pixel row: a band of 38.5 gives top 39,
    // and a 600-high window leaves 561 to cover. A window shorter than the band gets height 0.
    const int top = m_correctDimmHeight ? int(std::ceil(m_patternHeight)) : 0;
    return QRect(0, top, width(), std::max(0, height() - top));
}

void QXAbstractDimmWindow::setDimmed(bool dimmed)
{
    if (!dimmed) {
        // The QPointer clears itself on deletion, so isDimmed is false straight away. Deleting
        // null is harmless, so repeated calls are fine.
        delete m_dimmBackground.data();
        return;
    }
    if (!m_dimmBackground) {
        m_dimmBackground = new QXSView(this);
        m_dimmBackground->setObjectName(QStringLiteral("QXDimmBackground"));
        m_dimmBackground->setBackgroundColor(QColor::fromRgbF(0, 0, 0, kDimmingAlpha));
        // The sheet above takes the input; the dimmed window takes none of it.
        m_dimmBackground->setUserInteractionEnabled(false);
    }
    m_dimmBackground->setGeometry(dimmBackgroundRect());
    // Children created since the last call would otherwise lie above the dimming.
    m_dimmBackground->raise();
    m_dimmBackground->show();
}

void QXAbstractDimmWindow::toggleFullScreen()
{
    if (!m_fullScreenBehaviour)
        return;
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

bool QXAbstractDimmWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowBlocked:
        setDimmed(true);
        break;
    case QEvent::WindowUnblocked:
        setDimmed(false);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void QXAbstractDimmWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_dimmBackground)
        m_dimmBackground->setGeometry(dimmBackgroundRect());
}

void QXAbstractDimmWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_patternImage.isNull() || m_patternHeight <= 0)
        return;
    QPainter painter(this);
    painter.drawTiledPixmap(QRectF(0, 0, width(), m_patternHeight), m_patternImage);
}
