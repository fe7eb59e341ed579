/*
 * Lays a sign-up form over a window and sends the name and address to the subscription service. A
 * click checks both fields on the main thread, the request runs on a pool thread, and its outcome
 * returns to the main thread, where it becomes a thank-you label or an alert chosen by error code.
 * Apart from the form, a process-wide check asks the service once whether the collector may be
 * shown and keeps the answer; its state is guarded by a mutex because callers and the check's
 * queue both touch it.
 */
#include "Classes/Document/Periphery/Windows/QXEmailCollectorWindow.h"

#include "Frameworks/QXServices/QXEmailSubscription.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXStatistics.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXOperationQueue.h"
#include "Platform/QXUserDefaults.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

#include <mutex>
#include <optional>

namespace {

QString localized(const char* key) { return QXSLocalization::localizedStringForKey(QString::fromLatin1(key)); }

// Both texts are localisation keys, translated only when the alert is shown. A null informative
// text means the alert has a message alone.
struct Alert {
    const char* message;
    const char* informative;
};

const char* const kCheckItText = "We will send the presets via email, so make sure it is correct.";

// The window's own checks pass 5 for the address and 7 for the name; other codes come from the
// service. A code without a case, such as 4, gets the connection text.
Alert alertForCode(qint64 code)
{
    switch (code) {
    case 2: return { "Your email domain was not recognized.", kCheckItText };
    case 3: return { "The email was not send. Please try again.", nullptr };
    case 5:
    case 6: return { "We think your email format is incorrect. Please double check it.", kCheckItText };
    case 7: return { "We think there is an error in the name field.", "Please fix it to get the presets. Thank you." };
    case 8: return { "Your email was not recognized.", kCheckItText };
    case 9:
        return { "It looks like you have earlier unsubscribed this email from receiving anything from Quorbeck. "
                 "Please use another email.",
            nullptr };
    default: return { "Internet connection is required.", "You need to be connected to the internet to get the presets." };
    }
}

// The permission check's state, shared by every window of the process.
struct Permission {
    // Guards the fields below. It is released before a completion is called, so a completion may
    // ask for the permission again without a deadlock.
    std::mutex mutex;
    // Empty means not yet asked, which keeps a known false apart from no answer.
    std::optional<bool> cached;
    bool running = false;
    std::function<void(bool)> completion;
};

Permission& permission()
{
    static Permission instance;
    return instance;
}

} // namespace

QXEmailCollectorWindow::QXEmailCollectorWindow(QWidget* window)
    : QWidget(window), m_emailCollectorView(new QWidget(this)), m_nameTextField(new QLineEdit(m_emailCollectorView)),
      m_emailTextField(new QLineEdit(m_emailCollectorView)), m_progressView(new QWidget(m_emailCollectorView)),
      m_progressIndicator(new QProgressBar(m_progressView)),
      m_getPresetsButton(new QPushButton(localized("Get Presets"), m_emailCollectorView))
{
    setAutoFillBackground(true);
    auto* title = new QLabel(localized("Get a free preset pack"), m_emailCollectorView);
    auto* form = new QFormLayout;
    form->addRow(localized("Name:"), m_nameTextField);
    form->addRow(localized("Email:"), m_emailTextField);
    // An equal minimum and maximum turn the bar into a busy indicator, as the request reports no
    // progress.
    m_progressIndicator->setRange(0, 0);
    auto* progressLayout = new QVBoxLayout(m_progressView);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addWidget(m_progressIndicator);
    m_progressView->hide();
    auto* closeButton = new QPushButton(localized("Close"), m_emailCollectorView);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(closeButton);
    buttons->addStretch();
    buttons->addWidget(m_getPresetsButton);
    auto* formLayout = new QVBoxLayout(m_emailCollectorView);
    formLayout->addWidget(title);
    formLayout->addLayout(form);
    formLayout->addWidget(m_progressView);
    formLayout->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_emailCollectorView, 0, Qt::AlignHCenter);
    layout->addStretch();

    connect(m_getPresetsButton, &QPushButton::clicked, this, [this] { getPresetsButtonDidClick(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    // The overlay is a plain child, so it watches the window to follow its size. Resize events
    // tell only of later changes, hence the geometry set here as well.
    window->installEventFilter(this);
    setGeometry(window->rect());
}

QXEmailCollectorWindow* QXEmailCollectorWindow::showEmailCollectorInWindow(QWidget* window)
{
    if (!window)
        return nullptr;
    // The window owns the overlay as its parent; close() deletes it earlier.
    auto* overlay = new QXEmailCollectorWindow(window);
    overlay->show();
    overlay->raise();
    return overlay;
}

bool QXEmailCollectorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

QMessageBox* QXEmailCollectorWindow::showAlertForEmailCollectorErrorCode(qint64 code, QWidget* window)
{
    const Alert alert = alertForCode(code);
    return QXAlert::beginSheetModalForWindow(window, localized(alert.message),
        alert.informative ? localized(alert.informative) : QString(), { localized("OK") });
}

void QXEmailCollectorWindow::showAlert(qint64 code)
{
    m_lastAlert = showAlertForEmailCollectorErrorCode(code, window());
}

void QXEmailCollectorWindow::getPresets()
{
    // The name is checked first and a failure skips the address check, so one click shows at most
    // one alert.
    if (!validateName() || !validateEmail()) {
        fixTextFieldsLayout();
        return;
    }
    showProgress();
    // The fields are read here because widgets may be used only on the main thread; the worker
    // gets copies.
    const QString name = m_nameTextField->text();
    const QString email = m_emailTextField->text().trimmed();
    // Becomes null if the overlay is deleted while the request is under way, so the request does
    // not keep a dangling pointer.
    QPointer<QXEmailCollectorWindow> self(this);
    // The address goes to the service only; it is never logged.
    QThreadPool::globalInstance()->start([self, name, email] {
        QXEmailSubscription::subscribeUserWithName(name, email, kPresetPack, [self](bool ok, int code) {
            if (ok)
                QXStatistics::record(QStringLiteral("emailSubscribed"));
            // The service's answer arrives off the main thread, while the alert, the label and the
            // progress bar need it.
            qxdispatch::asyncMain(whileAlive(self, [ok, code](auto* self) {
                if (ok)
                    self->showSuccessView();
                else
                    self->showAlert(code);
                self->stopProgress();
            }));
        });
    });
}

bool QXEmailCollectorWindow::validateName()
{
    if (!m_nameTextField->text().isEmpty())
        return true;
    showAlert(7);
    return false;
}

bool QXEmailCollectorWindow::validateEmail()
{
    // Trimmed in the same way as in getPresets, so the address that is checked is the one that is
    // sent.
    if (QXEmailSubscription::validateEmail(m_emailTextField->text().trimmed()))
        return true;
    showAlert(5);
    return false;
}

void QXEmailCollectorWindow::showProgress()
{
    m_progressView->show();
    // Stays disabled until stopProgress, so a second click cannot start another request meanwhile.
    m_getPresetsButton->setEnabled(false);
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
}

void QXEmailCollectorWindow::stopProgress()
{
    // The form and its children are deleted some time after showSuccessView, so these pointers may
    // already be null.
    if (m_progressView)
        m_progressView->hide();
    if (m_getPresetsButton)
        m_getPresetsButton->setEnabled(true);
}

void QXEmailCollectorWindow::showSuccessView()
{
    if (m_successView)
        return;
    m_successView = new QLabel(localized("Thank you! The presets are on their way to your inbox."), this);
    // replaceWidget returns the layout item of the replaced widget and leaves it to the caller,
    // hence the delete. The form widget itself is not deleted by this and goes with deleteLater
    // below.
    delete layout()->replaceWidget(m_emailCollectorView, m_successView);
    m_emailCollectorView->deleteLater();
    m_successView->show();
}

void QXEmailCollectorWindow::fixTextFieldsLayout()
{
    m_nameTextField->update();
    m_emailTextField->update();
}

// Hides QWidget::close. Deletion is deferred because the call can come from the click of a button
// that the overlay owns.
void QXEmailCollectorWindow::close()
{
    hide();
    deleteLater();
}

void QXEmailCollectorWindow::remoteEmailCollectorShowValidation(std::function<void(bool canShow)> block)
{
    Permission& p = permission();
    std::unique_lock lock(p.mutex);
    // A known answer is given on the caller's thread, before this function returns.
    if (p.cached) {
        const bool answer = *p.cached;
        lock.unlock();
        if (block)
            block(answer);
        return;
    }
    p.completion = std::move(block);
    // The running check takes whatever completion is stored when it ends, so the block just stored
    // is answered without a second request.
    if (p.running)
        return;
    p.running = true;
    lock.unlock();
    remoteValidationQueue().addOperation([] {
        // Asked without the lock, so callers are not held up while the service answers.
        const bool answer = QXEmailSubscription::syncCanShowEmailCollector();
        Permission& p = permission();
        std::unique_lock lock(p.mutex);
        // The answer is stored and the completion taken under one lock. A concurrent request
        // therefore either gets its block in before it is taken or finds the cached answer; none
        // falls in between.
        p.cached = answer;
        p.running = false;
        auto completion = std::move(p.completion);
        // A moved-from std::function has an unspecified value, so the slot is emptied explicitly.
        p.completion = nullptr;
        lock.unlock();
        if (completion)
            completion(answer);
    });
}

QXOperationQueue& QXEmailCollectorWindow::remoteValidationQueue()
{
    static QXOperationQueue queue(kQXEmailCollectorRemoteValidationKey);
    return queue;
}

qint64 QXEmailCollectorWindow::emailCollectorAppRunCount()
{
    return QXUserDefaults::standard().integerForKey(kQXEmailCollectorAppRunCount);
}

void QXEmailCollectorWindow::setEmailCollectorAppRunCount(qint64 count)
{
    QXUserDefaults::standard().setValue(kQXEmailCollectorAppRunCount, count);
    QXUserDefaults::standard().synchronize();
}

void QXEmailCollectorWindow::resetRemoteValidationForTesting()
{
    // Waits before locking: the check needs the same mutex to finish, and a check still running
    // would store its answer after the reset.
    remoteValidationQueue().waitUntilAllOperationsAreFinished();
    std::lock_guard lock(permission().mutex);
    permission().cached.reset();
    permission().completion = nullptr;
}
