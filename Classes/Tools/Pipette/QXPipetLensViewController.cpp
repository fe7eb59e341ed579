/*
 * Builds the magnifier's content, a picture label above a row of three number labels, and
 * refreshes them together. The constructor lays the widgets out once and fixes the size. From then
 * on updateWithImage swaps just the pixmap and the texts, so a longer number does not resize the
 * lens.
 */
#include "Classes/Tools/Pipette/QXPipetLensViewController.h"

#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

QXPipetLensViewController::QXPipetLensViewController(QWidget* parent)
    : QXBundleViewController(parent)
{
    setObjectName(QStringLiteral("QXPipetLensViewController"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QXPipetLensViewController { background: #1e1e21; border: 1px solid #55555a; }"
                                 "QLabel { color: #e8e8e8; }"));
    // The lens keeps its laid-out insets and its window casts no shadow: the moved-up picture
    // and the shadow belonged to a look this build does not use.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(3);
    m_imageView = new QLabel(this);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setFixedSize(kImageSide, kImageSide);
    column->addWidget(m_imageView, 0, Qt::AlignHCenter);
    auto* values = new QHBoxLayout;
    values->setSpacing(4);
    // Equal stretch lets the three values share the row's width evenly, whatever their digits.
    const auto label = [&](const char* name) {
        auto* made = new QLabel(QStringLiteral("0"), this);
        made->setObjectName(QString::fromLatin1(name));
        made->setFont(QXFonts::systemFont(10));
        made->setAlignment(Qt::AlignCenter);
        values->addWidget(made, 1);
        return made;
    };
    m_redLabel = label("redLabel");
    m_greenLabel = label("greenLabel");
    m_blueLabel = label("blueLabel");
    column->addLayout(values);
    // This has to come after the children are in the layout, because the size hint is worked out
    // from them. The lens window takes its own fixed size from this one.
    setFixedSize(sizeHint());
}

void QXPipetLensViewController::updateWithImage(const QImage& image, double red, double green, double blue)
{
    // Each sampled pixel becomes a square block: no smoothing, no antialiasing.
    QImage blocks(m_imageView->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. The fill also makes a null image show as an empty
    // picture.
    blocks.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter painter(&blocks);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // A 5 × 5 sample stretched over 100 × 100 gives blocks of 20 × 20.
        painter.drawImage(QRect(QPoint(0, 0), blocks.size()), image);
    }
    m_imageView->setPixmap(QPixmap::fromImage(blocks));
    // Cut off, not rounded: 0.5 gives 127.5 and shows 127, and 1.0 shows 255.
    const auto text = [](double component) { return QString::number(qint64(std::trunc(component * 255))); };
    m_redLabel->setText(text(red));
    m_greenLabel->setText(text(green));
    m_blueLabel->setText(text(blue));
}
