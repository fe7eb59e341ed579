/*
 * Builds a caption of fixed size from a title and an optional bundled PNG, and paints the rounded
 * plate behind them. The size is worked out once in the factory, so the font has to be set before
 * the title is measured.
 */
#include "Classes/Canvas/Compare/QXSplitCompareLabel.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kHeight = 24;
constexpr int kTitlePadding = 46;
}

QXSplitCompareLabel::QXSplitCompareLabel(QWidget* parent)
    : QWidget(parent)
{
    // Presses and drags go through the caption to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_image = new QLabel(this);
    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setStyleSheet(QStringLiteral("color: #e6e6e6;"));
    layout->addWidget(m_image);
    layout->addWidget(m_text, 1);
}

QXSplitCompareLabel* QXSplitCompareLabel::loadFromXibWithTitle(const QString& title, const QString& imageName, QWidget* parent)
{
    auto* label = new QXSplitCompareLabel(parent);
    label->m_text->setFont(QXFonts::systemFont(12));
    label->m_text->setText(title);
    const QString path = imageName.isEmpty() ? QString() : QXBundle::appBundle().pathForResource(imageName, QStringLiteral("png"));
    const QPixmap picture = path.isEmpty() ? QPixmap() : QPixmap(path);
    label->m_image->setPixmap(picture);
    // An empty name, a missing resource and an unreadable file all end as a null pixmap; hiding
    // the picture then gives its room in the layout to the text.
    label->m_image->setVisible(!picture.isNull());
    // A title 40 points wide gives a label of 86 by 24; the picture's width is not added, so it
    // has to fit in the padding.
    label->setFixedSize(label->m_text->fontMetrics().horizontalAdvance(title) + kTitlePadding, kHeight);
    return label;
}

QString QXSplitCompareLabel::title() const
{
    return m_text->text();
}

void QXSplitCompareLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    // Half the height as radius turns both ends into semicircles.
    plate.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(plate, QColor(20, 20, 20, 190));
}
