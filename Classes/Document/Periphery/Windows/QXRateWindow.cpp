/*
 * Shows a modal thank-you dialog with buttons to dismiss it, write a review or send feedback. The
 * review and feedback buttons look up their link in the external properties, open it if it passes
 * the check in storeLink, and then close the dialog just as the dismiss button does. The result
 * therefore tells that a button was used, not which one.
 */
#include "Classes/Document/Periphery/Windows/QXRateWindow.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "Platform/UI/QXWorkspace.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QString localized(const char* key) { return QXSLocalization::localizedStringForKey(QString::fromLatin1(key)); }
} // namespace

QXRateWindow::QXRateWindow(QWidget* parent)
    : QDialog(parent), m_thanksForUsingTextField(new QLabel(this)), m_imageView(new QLabel(this)),
      m_cancelButton(new QPushButton(localized("Not Now"), this)),
      m_reviewButton(new QPushButton(localized("Write a Review"), this)),
      m_feedbackButton(new QPushButton(localized("Send Feedback"), this))
{
    setWindowTitle(QXServiceUtils::applicationName());
    m_thanksForUsingTextField->setText(
        localized("Thank you for using %1!").arg(QXServiceUtils::applicationName()));
    m_thanksForUsingTextField->setWordWrap(true);
    const QIcon icon = QApplication::windowIcon();
    // Without an application icon the image label stays empty.
    if (!icon.isNull())
        m_imageView->setPixmap(icon.pixmap(64, 64));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cancelButton);
    buttons->addStretch();
    buttons->addWidget(m_feedbackButton);
    buttons->addWidget(m_reviewButton);
    auto* top = new QHBoxLayout;
    top->addWidget(m_imageView);
    top->addWidget(m_thanksForUsingTextField, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_reviewButton, &QPushButton::clicked, this, [this] { review(); });
    connect(m_feedbackButton, &QPushButton::clicked, this, [this] { feedback(); });
}

bool QXRateWindow::runWindow(QWidget* parent)
{
    QXRateWindow window(parent);
    // closeWindow ends the dialog with 1. Dismissing it with Escape rejects it with 0, so that
    // gives false.
    return window.exec() == 1;
}

QString QXRateWindow::storeLink(const QString& key)
{
    // The links come from a resource file; only web links to a store page are opened.
    const QString link = QXServiceUtils::externalProperties().value(key).toString().trimmed();
    // Strict parsing refuses a malformed link instead of repairing it. A missing key, another
    // scheme such as http, or an https link without a host all give an empty string.
    const QUrl url(link, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() ? link : QString();
}

void QXRateWindow::cancel()
{
    closeWindow();
}

void QXRateWindow::review()
{
    // With no usable link the button merely closes the dialog.
    if (const QString link = storeLink(kReviewKey); !link.isEmpty())
        QXWorkspace::openLink(link);
    closeWindow();
}

void QXRateWindow::feedback()
{
    if (const QString link = storeLink(kFeedbackKey); !link.isEmpty())
        QXWorkspace::openLink(link);
    closeWindow();
}

void QXRateWindow::closeWindow()
{
    done(1);
}
