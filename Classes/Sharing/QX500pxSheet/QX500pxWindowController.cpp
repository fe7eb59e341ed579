/*
 * Runs the 500px sheet, from its delayed appearance through signing in to uploading one image. The
 * newest controller is kept in a file-wide pointer, and button presses, the end-sheet notification
 * and the sign-out callback act on that one. update() chooses the login or share view from the
 * sign-in state, so it is called after each change of that state. Sign-in and upload hide the
 * views while they run, and their callbacks are guarded because the sheet may be gone by then.
 */
#include "Classes/Sharing/QX500pxSheet/QX500pxWindowController.h"

#include "Classes/Sharing/QX500px/QXApiRequest.h"
#include "Classes/Sharing/QX500px/QXSecureStore.h"
#include "Classes/Sharing/QX500pxSheet/QXLoginView.h"
#include "Classes/Sharing/QX500pxSheet/QXShareView.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXUserDefaults.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/Services/ImageIO/QXJPEGWriter.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Both clear themselves when their widget is destroyed, so they can be tested but must be tested
// before use.
QPointer<QX500pxWindowController> currentController;
QPointer<QWidget> currentParent;

QString localized(const char* key)
{
    return QXSLocalization::localizedStringForKey(QString::fromLatin1(key));
}

} // namespace

QX500pxWindowController* QX500pxWindowController::current()
{
    return currentController;
}

QWidget* QX500pxWindowController::currentParentWindow()
{
    return currentParent;
}

void QX500pxWindowController::show500pxInWindow(QWidget* window, const QString& apiKey,
                                                const QString& apiSecret, const QString& /*imageName*/,
                                                const QImage& imageToUpload, const QVariantMap& userInfo)
{
    // The old sheet may still be on the call stack, so it is hidden now and deleted later by the
    // event loop.
    if (currentController) {
        currentController->hide();
        currentController->deleteLater();
    }
    auto* controller = new QX500pxWindowController(window);
    controller->m_userInfo = userInfo;
    controller->m_image = imageToUpload;
    currentController = controller;
    currentParent = window;

    // A sign-in without remember-me lasts only until the sheet opens again.
    if (QXSecureStore(QXUserDefaults::standard()).secureObjectForKey(kQXRequestOAuthToken).isNull())
        QXUserDefaults::standard().remove(kQXRequestOAuthOk);
    // Must come before update(), because the share view takes its email from the helper created
    // here.
    QXApiRequest::setConsumerKey(apiKey, apiSecret);
    controller->update();

    // A second call within the 1000 ms delay replaces the sheet while the first may still await
    // deletion, so being alive is not enough: only the current one is shown.
    qxdispatch::afterMs(kShowDelayMs, whileAlive(controller, [](auto* shown) {
        if (shown == currentController)
            shown->show();
    }));
}

QX500pxWindowController::QX500pxWindowController(QWidget* parent)
    : QDialog(parent, Qt::Sheet | Qt::Dialog), m_mainView(new QWidget(this)), m_buttonView(new QWidget(this)),
      m_statusLabel(new QLabel(this))
{
    // Without a parent there is no window to block, so the sheet blocks the whole application
    // instead.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("500px"));
    setMinimumSize(420, 380);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, KRCommon::uiPropertiesColorForKey(QStringLiteral("QX500pxSheetBackgroundColor")));
    setPalette(background);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, m_bottomSpacing);
    layout->addWidget(m_mainView, 1);
    m_statusLabel->setWordWrap(true);
    m_statusLabel->hide();
    layout->addWidget(m_statusLabel);
    layout->addWidget(m_buttonView);
    reloadButtonView();

    // Captures nothing and goes through currentController, so the notification closes the newest
    // sheet and does nothing once that has been destroyed.
    m_endSheetObserver = QXNotificationObserver(kEndSheetWindowNotification, nullptr, [](const QXNotification&) {
        if (currentController)
            currentController->close500px();
    });
}

QX500pxWindowController::~QX500pxWindowController() = default;

void QX500pxWindowController::reloadButtonView()
{
    QXView::showInView<QXButtonView>(m_buttonView)->setDelegate(this);
}

// Hides QWidget::update(), which is not virtual: a call through a QWidget pointer repaints instead
// of rebuilding the view.
void QX500pxWindowController::update()
{
    m_bottomSpacing = QXAPIHelper::oAuthReady() ? 24 : 45;
    if (QLayout* layout = this->layout())
        layout->setContentsMargins(0, 0, 0, m_bottomSpacing);
    reloadMainView();
}

// The share view is set up again each time it is shown. Without a helper its email field is simply
// not filled in.
void QX500pxWindowController::reloadMainView()
{
    if (!QXAPIHelper::oAuthReady()) {
        QXView::showInView<QXLoginView>(m_mainView);
        return;
    }
    QXShareView* share = QXView::showInView<QXShareView>(m_mainView);
    if (QXAPIHelper* helper = QXApiRequest::apiHelper())
        share->setEmail(helper->email());
    // Closing the share view signs out on the sheet: the flag is removed first, then update()
    // chooses the view afresh and the button bar is reloaded.
    share->setCloseCallback([] {
        QXUserDefaults::standard().remove(kQXRequestOAuthOk);
        if (QX500pxWindowController* controller = currentController) {
            controller->update();
            controller->reloadButtonView();
        }
    });
}

// Only hides. The object lives on until the next sheet replaces it or its parent is destroyed, so
// current() still returns it and a running upload still reports to it.
void QX500pxWindowController::close500px()
{
    hide();
}

// Type 0 closes, 1 signs in and 2 uploads; other values are ignored.
void QX500pxWindowController::qxButtonView(QXButtonView* view, qint64 type)
{
    // The buttons act on the newest sheet, whichever bar reported.
    QX500pxWindowController* controller = currentController;
    if (!controller)
        return;
    switch (type) {
    case 0:
        controller->close500px();
        break;
    case 1:
        controller->signIn(view);
        break;
    case 2:
        controller->upload();
        break;
    default:
        break;
    }
}

// Hiding the buttons along with the main view keeps the user from starting a second request while
// one is running.
void QX500pxWindowController::setBusy(bool busy)
{
    m_mainView->setHidden(busy);
    m_buttonView->setHidden(busy);
}

void QX500pxWindowController::signIn(QXButtonView* view)
{
    setBusy(true);
    m_statusLabel->hide();
    QPointer<QX500pxWindowController> self(this);
    QPointer<QXButtonView> bar(view);
    // With an empty email or password the callback runs before this call returns; otherwise it
    // runs later, when the sheet or the bar may be gone, so both are checked.
    QXApiRequest::authenticateWithCompletion([self, bar](qint64 result) {
        if (!self)
            return;
        if (result == 0) {
            if (bar)
                bar->applyButton()->setText(localized("Upload"));
            // Set before update(), which decides again which view to show.
            QXUserDefaults::standard().setValue(kQXRequestOAuthOk, true);
            self->update();
        } else if (result == 2) {
            QXAlert::beginSheetModalForWindow(self, localized("Wrong login or password"), QString(),
                                              {localized("OK")});
        }
        // Reached for every result, since the sheet would otherwise stay without its views and
        // buttons.
        self->setBusy(false);
    });
}

// Does nothing unless the share view is the one shown, because the photo's name, description,
// category and privacy are read from it.
void QX500pxWindowController::upload()
{
    QXShareView* share = QXView::shownIn<QXShareView>(m_mainView);
    if (!share)
        return;
    setBusy(true);
    m_statusLabel->hide();
    // Encodes at quality 0.9. If the user info has no "{Exif}" entry, value() gives an empty map
    // and the image is encoded with that.
    const std::optional<QByteArray> jpeg =
        qxjpeg::jpegData(m_image, 0.9, m_userInfo.value(kCGImagePropertyExifDictionary).toMap());
    QPointer<QX500pxWindowController> self(this);
    // Shared by the encoding failure below and the request's completion, so both restore the views
    // and show their reason in the same way.
    auto done = whileAlive(self, [](auto* self, const QVariant&, const QXRequestError& error) {
        self->setBusy(false);
        if (!error) {
            self->close500px();
            return;
        }
        // A failed upload stays on the sheet with its reason, so the user can try again.
        self->m_statusLabel->setText(localized("The photo could not be uploaded.") + QChar(' ')
                                     + error.error.localizedDescription());
        self->m_statusLabel->show();
    });
    // Nothing has been sent at this point; calling the handler directly lifts the busy state and
    // shows the text.
    if (!jpeg) {
        done(QVariant(),
            QXRequestError { QXError(QXRequestAPIDomain, QXRequestAPIErrorUnreadableReply,
                                 localized("The image could not be encoded.")),
                {}, nullptr });
        return;
    }
    // The returned pointer can be dropped because the in-progress set keeps the upload alive. If
    // the upload is refused, the handler has already run when this returns.
    QXApiRequest::requestToUploadPhotoImage(*jpeg, share->getName(), share->getDescription(),
                                            share->getCategory(), share->getPrivacy(), m_userInfo, done);
}
