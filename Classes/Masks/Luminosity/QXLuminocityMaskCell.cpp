/*
 * Shows one numbered zone as a transparent button stretched over the whole cell, so that the
 * background colour set on the cell shows through. A click flips the button's pushed state, which
 * is the only record of the selection, and then runs the action. The number decides the title
 * colour and the border, and the border is painted by the cell itself.
 */
#include "Classes/Masks/Luminosity/QXLuminocityMaskCell.h"

#include "Classes/Masks/QXMaskArtwork.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QHBoxLayout>
#include <QPainter>

QXLuminocityMaskCell::QXLuminocityMaskCell(QWidget* parent)
    : QXSView(parent)
{
    setFixedWidth(kWidth);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button());
}

QXAbstractButton* QXLuminocityMaskCell::button()
{
    // Built on the first call, which the constructor makes to fill its layout; later calls return
    // the same button.
    if (!m_button) {
        m_button = new QXAbstractButton(this);
        m_button->setFocusPolicy(Qt::NoFocus);
        m_button->setBordered(false);
        m_button->setBackgroundColors(Qt::transparent, Qt::transparent, Qt::transparent);
        m_button->setPushedImage(qxmaskartwork::imageNamed(QStringLiteral("luminosity_zone_on")));
        m_button->setFont(QXFonts::fontNamed(QStringLiteral("Roboto Regular"), 12));
        m_button->setPushedFontColor(Qt::black);
        m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The state flips before the action runs, so a listener that reads pushed() sees the new
        // selection.
        QObject::connect(m_button, &QAbstractButton::clicked, this, [this] {
            // Behaviour 0: a click turns the zone on or off.
            m_button->setPushed(!m_button->pushed());
            if (m_action)
                m_action();
        });
    }
    return m_button;
}

void QXLuminocityMaskCell::setNumber(qint64 number)
{
    m_number = number;
    button()->setText(QString::number(number));
    m_titleColor = number < 6 ? QColor::fromRgbF(1, 1, 1) : QColor::fromRgbF(64 / 255.0f, 64 / 255.0f, 64 / 255.0f);
    button()->setFontColor(m_titleColor);
    button()->setMouseOverFontColor(m_titleColor);
    // The two darkest cells get a grey outline. The other cells get width 0, and paintEvent
    // returns before it would use their invalid colour.
    m_borderWidth = number == 0 || number == 1 ? 1 : 0;
    if (number == 0)
        m_borderColor = QColor::fromRgbF(58 / 255.0f, 58 / 255.0f, 58 / 255.0f);
    else if (number == 1)
        m_borderColor = QColor::fromRgbF(64 / 255.0f, 64 / 255.0f, 64 / 255.0f);
    else
        m_borderColor = QColor();
    update();
}

void QXLuminocityMaskCell::paintEvent(QPaintEvent* event)
{
    QXSView::paintEvent(event);
    if (m_borderWidth <= 0)
        return;
    QPainter painter(this);
    painter.setPen(QPen(m_borderColor, m_borderWidth));
    // A pen is centred on its path, so the half-pixel inset keeps a line of width 1 inside the
    // cell: at width 24 it runs from 0.5 to 23.5 and fills the first and last pixel columns.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
