/*
 * Slides one content widget open or shut by a single number, the reveal, running from 0
 * (collapsed) to 1 (expanded). setExpanded either jumps to the end value or runs the animation.
 * Each tick goes through applyReveal, which derives the container's height and the content's
 * position from the reveal, and applyFinalLayout settles the end state. On closing,
 * m_collapsedLayout stays false until that last step, so the height follows the slide instead of
 * dropping to zero at once.
 */
#include "Frameworks/QXServices/UI/Controls/QXCollapsedContainer.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

QXCollapsedContainer::QXCollapsedContainer(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_animation.setDuration(300);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { applyReveal(value.toDouble()); });
    QObject::connect(&m_animation, &QVariantAnimation::finished, this, [this] { applyFinalLayout(); });
    setFixedHeight(0);
}

double QXCollapsedContainer::contentHeight() const
{
    if (!m_content)
        return 0;
    // A negative heightForWidth counts as no answer. A plain widget without a layout has a size
    // hint height of -1, so its minimum height, 0 by default, is used instead.
    const int forWidth = m_content->hasHeightForWidth() ? m_content->heightForWidth(width()) : -1;
    return forWidth >= 0 ? forWidth : std::max(m_content->sizeHint().height(), m_content->minimumHeight());
}

double QXCollapsedContainer::contentAlpha() const
{
    return m_opacity ? m_opacity->opacity() : 1.0;
}

void QXCollapsedContainer::addContentView(QWidget* view, double separatorHeight)
{
    if (!view)
        return;
    m_separatorHeight = separatorHeight;
    m_content = view;
    // setParent hides the view, hence the show() below. The state set by setExpanded before there
    // was any content is picked up here through m_visible.
    view->setParent(this);
    view->installEventFilter(this);
    m_opacity = new QGraphicsOpacityEffect(view);
    m_opacity->setOpacity(m_visible ? 1 : 0);
    m_opacity->setEnabled(!m_visible);
    view->setGraphicsEffect(m_opacity);
    view->show();
    m_reveal = m_visible ? 1 : 0;
    m_collapsedLayout = !m_visible;
    applyReveal(m_reveal);
}

void QXCollapsedContainer::setExpanded(bool visible, bool animated)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (!m_content)
        return;
    m_animatedChange = animated;
    if (visible) {
        m_collapsedLayout = false;
        m_opacity->setEnabled(true);
    }
    // Stopping midway does not emit finished, so the final layout of the interrupted slide is not
    // applied.
    m_animation.stop();
    if (!animated) {
        if (visible)
            m_opacity->setOpacity(1);
        applyReveal(visible ? 1 : 0);
        applyFinalLayout();
        return;
    }
    // Starting from the current reveal lets a slide be reversed halfway without a jump.
    m_animation.setStartValue(m_reveal);
    m_animation.setEndValue(visible ? 1.0 : 0.0);
    m_animation.start();
}

void QXCollapsedContainer::applyReveal(double reveal)
{
    m_reveal = reveal;
    const double content = contentHeight();
    // Expanded: content height plus the separator. Sliding closed, the content moves up by its own height.
    const double expanded = content + m_separatorHeight;
    // On opening, the opacity may rise but not fall, so content that is still partly opaque does
    // not dim first.
    if (m_animatedChange && m_animation.state() == QAbstractAnimation::Running)
        m_opacity->setOpacity(m_visible ? std::max(m_opacity->opacity(), reveal) : reveal);
    // With content 100, separator 10 and reveal 0.5, the container is 55 high and the content sits
    // at y = -50, showing its lower half above 5 points of separator.
    setFixedHeight(m_collapsedLayout ? 0 : int(std::round(expanded * reveal)));
    if (m_content)
        m_content->setGeometry(0, int(std::round(-content * (1 - reveal))), width(), int(content));
}

void QXCollapsedContainer::applyFinalLayout()
{
    if (m_visible) {
        m_opacity->setOpacity(1);
        m_opacity->setEnabled(false); // no offscreen pass while fully shown
        applyReveal(1);
        return;
    }
    // Reopened during the slide: keep the expanded layout.
    if (m_animatedChange && contentAlpha() != 0 && m_visible)
        return;
    m_collapsedLayout = true;
    applyReveal(0);
}

QSize QXCollapsedContainer::sizeHint() const
{
    const int w = m_content ? m_content->sizeHint().width() : 0;
    if (m_collapsedLayout)
        return QSize(w, 0);
    return QSize(w, int(std::round((contentHeight() + m_separatorHeight) * m_reveal)));
}

void QXCollapsedContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The y offset belongs to applyReveal and is kept. The height is measured again because it may
    // depend on the new width.
    if (m_content)
        m_content->setGeometry(0, m_content->y(), width(), int(contentHeight()));
}

bool QXCollapsedContainer::eventFilter(QObject* watched, QEvent* event)
{
    // A layout inside the content posts this request to the content itself, so it has to be caught
    // by the filter. During a slide it can be ignored, as each tick measures the content again.
    if (watched == m_content && event->type() == QEvent::LayoutRequest && !isAnimating())
        applyReveal(m_reveal);
    return QWidget::eventFilter(watched, event);
}

bool QXCollapsedContainer::event(QEvent* event)
{
    // The content's new size hint (a row more or less) reaches its parent: this container.
    if (event->type() == QEvent::LayoutRequest && m_content && !isAnimating())
        applyReveal(m_reveal);
    return QWidget::event(event);
}
