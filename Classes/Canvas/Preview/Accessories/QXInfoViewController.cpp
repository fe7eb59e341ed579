/*
 * Shows three EXIF values in a row of labels with separators, or a single "no data" label in their
 * place. The document is held weakly and its processor view model strongly; this controller
 * registers as observer of that model and moves the registration whenever the model is replaced. A
 * change of document, of processor or of the EXIF data ends in updateWithImageInfo, which alone
 * fills the labels.
 */
#include "Classes/Canvas/Preview/Accessories/QXInfoViewController.h"

#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

#include <cmath>

namespace {

QWidget* separator(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedSize(1, 14);
    line->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 60);"));
    return line;
}

} // namespace

QXInfoViewController::QXInfoViewController()
{
    setObjectName(QStringLiteral("QXInfoViewController"));
    // A QWidget subclass paints its style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    const QColor background = KRCommon::uiPropertiesColorForKey(kBackgroundColorKey);
    if (background.isValid())
        setStyleSheet(QStringLiteral("#QXInfoViewController { background: %1; }").arg(background.name(QColor::HexArgb)));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(10, 4, 10, 4);
    m_infoView = new QWidget(this);
    auto* row = new QHBoxLayout(m_infoView);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_isoSeparator = separator(m_infoView);
    m_isoLabel = new QLabel(m_infoView);
    m_focalLengthSeparator = separator(m_infoView);
    m_focalLength = new QLabel(m_infoView);
    m_apertureSeparator = separator(m_infoView);
    m_apertureLabel = new QLabel(m_infoView);
    m_noEXIFLabel = new QLabel(QXSLocalization::localizedStringForKey(kNoEXIFKey), m_infoView);
    // This list sets the order on screen: each separator follows its own label, although it was
    // made before it.
    for (QWidget* widget : { static_cast<QWidget*>(m_isoLabel.data()), m_isoSeparator.data(),
                             static_cast<QWidget*>(m_focalLength.data()), m_focalLengthSeparator.data(),
                             static_cast<QWidget*>(m_apertureLabel.data()), m_apertureSeparator.data(),
                             static_cast<QWidget*>(m_noEXIFLabel.data()) })
        row->addWidget(widget);
    row->addStretch();
    outer->addWidget(m_infoView);
    m_noEXIFLabel->hide();
    // Hidden until the first updateWithImageInfo, so an empty strip does not show.
    m_infoView->hide();
}

QXInfoViewController::~QXInfoViewController()
{
    // The model may be shared and outlive this controller, so the registration must end here.
    if (m_viewModel)
        m_viewModel->removeObserver(this);
}

void QXInfoViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Stored before the base class is told, since notificationObserversForMainModel reads it.
    m_document = mainModel;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
    setViewModel(mainModel ? mainModel->imageProcessorWrapper() : nullptr);
    // setViewModel returns early when the model is the same, so the labels are filled here in any
    // case.
    updateWithImageInfo(m_viewModel ? m_viewModel->exifInfo() : std::nullopt);
}

QList<QXNotificationObserverRecord> QXInfoViewController::notificationObserversForMainModel()
{
    QList<QXNotificationObserverRecord> records;
    if (const auto document = m_document.lock())
        records.append(QXNotificationObserverRecord::instanceWithTarget(
            this, [this](const QXNotification& notification) { onImageProcessorWrapperDidChange(notification); },
            QXDocumentNotification::didChangeImageProcessorWrapper(), document->documentObject()));
    return records;
}

void QXInfoViewController::onImageProcessorWrapperDidChange(const QXNotification&)
{
    // The processor model is read from the document again, not from the notification, so the
    // latest one is taken.
    const auto document = m_document.lock();
    setViewModel(document ? document->imageProcessorWrapper() : nullptr);
}

void QXInfoViewController::setViewModel(const std::shared_ptr<QXImageProcessorViewModel>& viewModel)
{
    if (viewModel == m_viewModel)
        return;
    // The old model is left before the new one is joined, so one model at a time has this
    // controller as observer.
    if (m_viewModel)
        m_viewModel->removeObserver(this);
    m_viewModel = viewModel;
    if (m_viewModel)
        m_viewModel->addObserver(this);
    updateWithImageInfo(m_viewModel ? m_viewModel->exifInfo() : std::nullopt);
}

void QXInfoViewController::didChangeExifInfo(QXImageProcessorViewModel* model)
{
    // A late call from a model already replaced is ignored, or it would put another image's data
    // in the strip.
    if (model && model == m_viewModel.get())
        updateWithImageInfo(model->exifInfo());
}

QString QXInfoViewController::isoText(double isoSpeed)
{
    // The speed is cut to a whole number, so 125.9 reads "ISO 125".
    return isoSpeed > 0 ? QStringLiteral("ISO %1").arg(qint64(isoSpeed)) : QString();
}

QString QXInfoViewController::focalLengthText(double focalLength)
{
    // A negative length is the reader's "unknown", as for the other two fields.
    if (!(focalLength > 0))
        return QString();
    // Rounded to one decimal first, so that 24.04 reads "24mm" and 35.06 reads "35.1mm", with the
    // decimal sign of the default locale.
    const double rounded = std::round(focalLength * 10) / 10;
    const QLocale locale;
    const QString number = rounded == std::floor(rounded) ? locale.toString(qint64(rounded)) : locale.toString(rounded, 'f', 1);
    return QStringLiteral("%1mm").arg(number);
}

QString QXInfoViewController::apertureText(double fNumber)
{
    // Written as a negated test so that NaN also counts as unknown.
    if (!(fNumber > 0))
        return QString();
    // 8 gives "f/8" and 2.8 gives "f/2.8".
    return fNumber == std::floor(fNumber) ? QString::asprintf("f/%.0f", fNumber) : QString::asprintf("f/%.1f", fNumber);
}

void QXInfoViewController::updateWithImageInfo(const std::optional<QXExifInfo>& info)
{
    // Only three negative values together count as no data. A zero does not, and a single known
    // value is enough to show the fields.
    const bool missing = !info || (info->isoSpeed() < 0 && info->fNumber() < 0 && info->focaleLen() < 0);
    if (missing) {
        m_isoLabel->clear();
        m_focalLength->clear();
        m_apertureLabel->clear();
        m_isoSeparator->hide();
        m_focalLengthSeparator->hide();
        m_apertureSeparator->hide();
        m_noEXIFLabel->show();
    } else {
        m_isoLabel->setText(isoText(info->isoSpeed()));
        m_isoSeparator->show();
        m_focalLength->setText(focalLengthText(info->focaleLen()));
        m_focalLengthSeparator->setVisible(info->focaleLen() != 0);
        m_apertureLabel->setText(apertureText(info->fNumber()));
        m_apertureSeparator->setVisible(info->fNumber() != 0);
        m_noEXIFLabel->hide();
    }
    m_infoView->show();
}
