/*
 * Draws a choice panel whose look glides between a normal and a hovered state. setHover() records
 * the present look and restarts an animation from 0 to 1; each tick reaches apply(), which blends
 * from the record to the target and asks for a repaint. The caption is a child widget, so it
 * changes colour but is not scaled by the painter.
 */
#include "Classes/Application/MainView/StartScreen/QXOnboardingChoicePanel.h"

#include "Frameworks/QXServices/UI/Controls/QXCATextLabel.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Blends each channel in a straight line: red from 40 to 66 at t = 0.5 gives 53. Alpha is not
// carried over, so the result is opaque.
QColor mix(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
        float(from.greenF() + (to.greenF() - from.greenF()) * t), float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

// A simple figure per level: one, two or three rising bars.
void paintPicture(QPainter& painter, const QRectF& area, int level)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(150, 160, 200));
    // Seven slots: the bars fill slots 1, 3 and 5, with gaps of equal width around them.
    const double bar = area.width() / 7;
    for (int i = 0; i < 3; ++i) {
        const double height = area.height() * (0.35 + 0.3 * i);
        QRectF rect(area.left() + bar * (1 + 2 * i), area.bottom() - height, bar, height);
        // At level 2 the first two bars are solid and the third is faint.
        painter.setOpacity(i < level ? 1.0 : 0.25);
        painter.drawRoundedRect(rect, 3, 3);
    }
    painter.setOpacity(1.0);
}

} // namespace

QXOnboardingChoicePanel::QXOnboardingChoicePanel(const QString& caption, int level, QWidget* parent)
    : QWidget(parent)
    , m_level(level)
{
    setMouseTracking(true);
    m_caption = new QXCATextLabel(this);
    m_caption->setTitle(caption);
    m_caption->setAlignment(2);
    m_caption->setTitleColor(Qt::white);
    m_caption->setBackgroundColor(kCaptionColor);
    m_caption->setCornerRadius(5);
    m_caption->setFixedHeight(30);
    m_caption->setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->addStretch();
    layout->addWidget(m_caption);

    m_animation.setDuration(kHoverDurationMs);
    // The values sent to apply() are already eased: halfway through the time, progress is 0.875.
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { apply(value.toDouble()); });
}

void QXOnboardingChoicePanel::setHover(bool hover)
{
    m_hover = hover;
    m_animation.stop();
    // Copied before start(), whose ticks overwrite these values. If the pointer leaves at scale
    // 1.015, the way back begins there without a jump.
    m_fromScale = m_scale;
    m_fromBackground = m_background;
    m_fromCaption = m_captionBackground;
    m_animation.start();
}

void QXOnboardingChoicePanel::apply(double progress)
{
    const double targetScale = m_hover ? kHoverScale : 1.0;
    m_scale = m_fromScale + (targetScale - m_fromScale) * progress;
    m_background = mix(m_fromBackground, m_hover ? kPanelHoverColor : kPanelColor, progress);
    m_captionBackground = mix(m_fromCaption, m_hover ? kCaptionHoverColor : kCaptionColor, progress);
    if (m_caption)
        m_caption->setBackgroundColor(m_captionBackground);
    update();
}

void QXOnboardingChoicePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Grown about the centre; the panel's own rectangle leaves room for the 3 %.
    const QRectF base = QRectF(rect()).adjusted(6, 6, -6, -6);
    const QPointF centre = base.center();
    // Moving the centre to the origin and back makes the scale act about the centre. A base 200
    // wide grows by 6, 3 on each side, within the margin of 6; the margin is used up at a width of
    // 400.
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);
    QPainterPath path;
    path.addRoundedRect(base, 8, 8);
    painter.fillPath(path, m_background);
    const QRectF picture(base.left() + base.width() * 0.2, base.top() + 24, base.width() * 0.6, base.height() * 0.45);
    paintPicture(painter, picture, m_level);
}
