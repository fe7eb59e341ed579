/*
 * Shows one bracket as a thumbnail with an exposure label under it, and a busy bar until both
 * picture and value are known. setUrl() clears the cell and asks the shared cache for a thumbnail;
 * the callback stores it and calls validateUI(), which derives visibility from m_evNum and
 * m_image. Hovering brings up a delete button, created on first need, whose click passes the
 * cell's URL to the handler.
 */
#include "Classes/HDR/Sheet/QXHDRPreviewItem.h"

#include "QXCore/Services/ImageIO/QXImageUtilsCache.h"

#include <QColorSpace>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

namespace {

// The label strip under the thumbnail.
constexpr int kLabelHeight = 23;

// "option_close": a light cross on a dark round ground, drawn once.
const QPixmap& deleteButtonNormalImage()
{
    static const QPixmap image = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(20, 20, 20, 220));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        painter.setPen(QPen(QColor(230, 230, 230), 1.6));
        painter.drawLine(QPointF(5, 5), QPointF(11, 11));
        painter.drawLine(QPointF(11, 5), QPointF(5, 11));
        return pixmap;
    }();
    return image;
}

} // namespace

QXHDRPreviewItem::QXHDRPreviewItem(QWidget* parent)
    : QWidget(parent), m_imagePreview(new QLabel(this)), m_evValueLabel(new QLabel(this)), m_spinner(new QProgressBar(this))
{
    m_imagePreview->setAlignment(Qt::AlignCenter);
    m_imagePreview->setScaledContents(false);
    m_evValueLabel->setAlignment(Qt::AlignCenter);
    m_evValueLabel->setStyleSheet(QStringLiteral("color: #d8d8d8;"));
    // A range of 0 to 0 turns the bar into a busy indicator with no percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(40, 6);
    setMouseTracking(true);
    validateUI();
}

QString QXHDRPreviewItem::evText(double ev)
{
    // The plus sign is added by hand, while a negative number brings its own minus: 0.333 reads
    // "EV +0.3".
    const float value = float(ev);
    return QStringLiteral("EV %1%2").arg(value > 0 ? QStringLiteral("+") : QString(), QString::number(value, 'f', 1));
}

void QXHDRPreviewItem::setUrl(const QUrl& url)
{
    // The grid sets the URL on every reload, so an unchanged one must return here or the picture
    // would be dropped and requested again.
    if (url == m_url)
        return;
    m_url = url;
    m_image = QImage();
    m_imagePreview->clear();
    reloadImageView();
    validateUI();
}

void QXHDRPreviewItem::setEvNum(std::optional<double> ev)
{
    if (ev == m_evNum)
        return;
    m_evNum = ev;
    validateUI();
}

void QXHDRPreviewItem::validateUI()
{
    validateDeleteButton();
    validateEVLabel();
    validateAnimation();
}

void QXHDRPreviewItem::validateEVLabel()
{
    m_evValueLabel->setText(evText(m_evNum.value_or(0)));
    m_evValueLabel->setVisible(m_evNum.has_value());
}

void QXHDRPreviewItem::validateDeleteButton()
{
    if (m_deleteButton)
        m_deleteButton->setHidden(!(m_evNum && !m_image.isNull()));
}

void QXHDRPreviewItem::validateAnimation()
{
    // The picture waits for the exposure value as well, so a loaded thumbnail stays hidden behind
    // the spinner until the value is set. The label does not wait for the picture.
    const bool ready = m_evNum && !m_image.isNull();
    m_imagePreview->setVisible(ready);
    m_spinner->setVisible(!ready);
}

void QXHDRPreviewItem::reloadImageView()
{
    const QString path = m_url.toLocalFile();
    if (path.isEmpty())
        return;
    // The callback may outlive the cell, so it holds a guarded pointer, which turns null when the
    // cell is destroyed, and the path that was requested.
    QPointer<QXHDRPreviewItem> self(this);
    // The process's thumbnail cache: a bracket shown again (or in another cell) decodes once.
    QXImageUtilsCache::getCachedThumbForPath(path, m_maxSide, [self, path](const QImage& thumbnail) {
        // The cell may show another bracket by now.
        if (!self || self->m_url.toLocalFile() != path || thumbnail.isNull())
            return;
        // The cache keeps the engine's colour space (linear light); a label shows bytes as they
        // are, so the picture is brought to the screen's encoding first or it shows nearly black.
        QImage shown = thumbnail;
        if (shown.colorSpace().isValid() && shown.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
            shown = shown.convertToFormat(QImage::Format_RGB32); // a form the conversion takes
            shown.convertToColorSpace(QColorSpace::SRgb);
        }
        // Keeps the unscaled thumbnail, so resizeEvent() can scale from it again instead of from
        // an already reduced pixmap.
        self->m_image = shown;
        self->m_imagePreview->setPixmap(QPixmap::fromImage(shown).scaled(
            self->m_imagePreview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        self->validateUI();
    });
}

QXButton* QXHDRPreviewItem::deleteButton()
{
    if (!m_deleteButton) {
        m_deleteButton = new QXButton(this);
        m_deleteButton->setImage(deleteButtonNormalImage());
        m_deleteButton->setFixedSize(deleteButtonNormalImage().size());
        m_deleteButton->hide();
        connect(m_deleteButton, &QAbstractButton::clicked, this, [this] { deleteButtonPressed(); });
    }
    return m_deleteButton;
}

void QXHDRPreviewItem::mouseEntered()
{
    if (!m_canRemoved)
        return;
    QXButton* button = deleteButton();
    button->move(5, 5);
    button->raise();
    // Shown first, then checked: validateDeleteButton() hides it again while the picture or the
    // exposure value is missing.
    button->show();
    validateDeleteButton();
}

void QXHDRPreviewItem::mouseExited()
{
    if (m_deleteButton)
        m_deleteButton->hide();
}

void QXHDRPreviewItem::deleteButtonPressed()
{
    // The cell removes nothing itself; it only reports which URL it shows and leaves the list to
    // the handler.
    if (m_deleteHandler)
        m_deleteHandler(m_url);
}

void QXHDRPreviewItem::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    mouseEntered();
}

void QXHDRPreviewItem::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    mouseExited();
}

void QXHDRPreviewItem::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    // Splits the height between picture and label: a 256x279 cell gets a 256x256 picture, the
    // label at y = 256 and the 40x6 spinner at (108, 125). The lower bound of 0 covers a cell
    // shorter than the label strip.
    m_imagePreview->setGeometry(0, 0, size.width(), std::max(0, size.height() - kLabelHeight));
    m_evValueLabel->setGeometry(0, size.height() - kLabelHeight, size.width(), kLabelHeight);
    m_spinner->move((size.width() - m_spinner->width()) / 2, (size.height() - kLabelHeight - m_spinner->height()) / 2);
    if (!m_image.isNull())
        m_imagePreview->setPixmap(QPixmap::fromImage(m_image).scaled(
            m_imagePreview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
