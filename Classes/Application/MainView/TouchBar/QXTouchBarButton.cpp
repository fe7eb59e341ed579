/*
 * Sets up and paints a flat rounded button whose look follows its bezel colour, pressed state and
 * enabled state.
 */
#include "Classes/Application/MainView/TouchBar/QXTouchBarButton.h"

#include "Frameworks/QXServices/QXSLocalization.h"

#include <QPainter>
#include <QPainterPath>

QXTouchBarButton::QXTouchBarButton(const QString& title, Type type, int width, QWidget* parent)
    : QXAbstractButton(parent)
    , m_type(type)
{
    setText(QXSLocalization::localizedStringForKey(title));
    // Qt runs slots in the order they were connected, so this flip comes before any handler a
    // caller adds, and isOn() there gives the new state.
    if (type == PushOnPushOff)
        connect(this, &QAbstractButton::clicked, this, [this] { m_on = !m_on; });
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(30);
    if (width > 0)
        setMinimumWidth(width);
}

void QXTouchBarButton::setBezelColor(const QColor& color)
{
    m_bezelColor = color;
    update();
}

void QXTouchBarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An invalid colour, as setLit(false) sets, means the default dark grey.
    QColor fill = m_bezelColor.isValid() ? m_bezelColor : QColor(60, 60, 64);
    if (isDown())
        fill = fill.lighter(130);
    if (!isEnabled())
        fill.setAlphaF(0.4f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    painter.fillPath(path, fill);
    painter.setPen(isEnabled() ? Qt::white : QColor(160, 160, 160));
    painter.drawText(rect(), Qt::AlignCenter, text());
}
