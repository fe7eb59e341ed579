/*
 * Shows a preview picture, a title and a wrapped description in a panel of fixed width whose
 * height follows its content. setContent fills the labels and calls layoutParts, which places them
 * and resizes the panel; the resize event that follows runs the layout again and finds the size
 * already right.
 */
#include "Classes/Panels/Effects/Catalogue/QXFiltersCatalogTooltipView.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QLabel>

QXFiltersCatalogTooltipView::QXFiltersCatalogTooltipView(QWidget* parent)
    : QXBlurView(parent)
    , m_imageView(new QLabel(this))
    , m_titleLabel(new QLabel(this))
    , m_descField(new QLabel(this))
{
    setBlurEnabled(true);
    setRoundedCorners(AllCorners);
    setCornerRadius(6);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_imageView->setScaledContents(true);
    m_titleLabel->setFont(QXFonts::fontNamed(QStringLiteral("SF UI Text Medium"), 11));
    m_descField->setFont(QXFonts::fontNamed(QStringLiteral("SF UI Text Regular"), 11));
    m_descField->setWordWrap(true);
    m_descField->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QLabel* label : { m_titleLabel, m_descField }) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, label == m_titleLabel ? QColor(Qt::white) : QColor(200, 202, 206));
        label->setPalette(palette);
    }
    resize(kWidth, 120);
}

QPixmap QXFiltersCatalogTooltipView::pictureForImageName(const QString& infoImageName)
{
    if (infoImageName.isEmpty())
        return {};
    // For "glow", glow_after.png is tried before glow-after.png. A file that is found but can't be
    // decoded counts as missing, and the loop goes on.
    for (const QString& joint : { QStringLiteral("_"), QStringLiteral("-") }) {
        const QString name = QStringLiteral("%1%2%3").arg(infoImageName, joint, QStringLiteral("after"));
        const QString path = QXBundle::appBundle().pathForResource(name, QStringLiteral("png"));
        if (!path.isEmpty())
            if (QPixmap picture(path); !picture.isNull())
                return picture;
    }
    return {};
}

void QXFiltersCatalogTooltipView::setContent(const QString& title, const QString& description, const QPixmap& picture)
{
    m_titleLabel->setText(title);
    m_descField->setText(description);
    m_imageView->setPixmap(picture);
    // Visibility has to be set before layoutParts, which reserves room for the picture only when
    // the image view is shown.
    m_imageView->setVisible(!picture.isNull());
    layoutParts();
}

void QXFiltersCatalogTooltipView::resizeEvent(QResizeEvent* event)
{
    QXBlurView::resizeEvent(event);
    layoutParts();
}

void QXFiltersCatalogTooltipView::layoutParts()
{
    const int inner = kWidth - 2 * kMargin;
    int y = kMargin;
    // isVisibleTo leaves aside whether the tooltip itself is on screen, so the layout also comes
    // out right while it is still hidden.
    if (m_imageView->isVisibleTo(this)) {
        m_imageView->setGeometry(kMargin, y, inner, kImageHeight);
        y += kImageHeight + 8;
    }
    m_titleLabel->setGeometry(kMargin, y, inner, 16);
    y += 20;
    const int descHeight = m_descField->heightForWidth(inner);
    m_descField->setGeometry(kMargin, y, inner, std::max(16, descHeight));
    // With a picture and a description 30 pixels high, y runs 10, 153, 173, 213; without the
    // picture the height is 10 + 20 + 30 + 10 = 70.
    y += std::max(16, descHeight) + kMargin;
    if (size() != QSize(kWidth, y))
        resize(kWidth, y);
}
