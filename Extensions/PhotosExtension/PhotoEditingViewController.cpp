/*
 * Runs one editing session, from the image the host hands in to a rendered TIFF. The input and the
 * view's first show may come in either order; the later of the two starts presentContent, which
 * checks the size, creates the document and fills the view. The document's post-escape
 * notification then starts the load, and finishing renders, writes the file and clears the
 * session. m_mainModel is the state these steps share: once clearContent empties it, late
 * callbacks find nothing to work on. Queued steps hold a QPointer, so they do nothing after the
 * controller is gone.
 */
#include "Extensions/PhotosExtension/PhotoEditingViewController.h"

#include "Classes/Application/Launch/QXStandaloneEntry.h"
#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Application/QXAppShellRegistration.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Document/Validation/QXContentValidationService.h"
#include "Classes/Export/QXExportHelper.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXMainProtocol.h"
#include "Classes/Service/Services/QXTopbarProtocol.h"
#include "Extensions/PhotosExtension/QXExtensionContainerView.h"
#include "Frameworks/QXServices/QXAnalytics.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "Frameworks/QXServices/QXStatistics.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/KRCommonEnvironment.h"
#include "Frameworks/QXServices/UI/Common/QXASuperPopoverController.h"
#include "Frameworks/QXServices/UI/Common/QXExtSuperMenuView.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXFileManager.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXRavxService.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>

#include <mutex>
#include <utility>

namespace {

// Names the place of a call for the app state's transition holds: "loadContent" and 40 give
// "PhotoEditingViewController.cpp loadContent:40".
QString transitToken(const char* method, int line)
{
    return QStringLiteral("PhotoEditingViewController.cpp %1:%2").arg(QLatin1String(method)).arg(line);
}

// The English text is itself the lookup key, so rewording it at a call also changes which
// translation is looked up. Keys must be Latin-1.
QString localized(const char* key)
{
    return QXSLocalization::localizedStringForKey(QString::fromLatin1(key));
}

// Inside a photo library's editing view: no Plug-ins menu, and never a host's plug-in round trip.
struct ExtensionEnvironment : KRCommonEnvironment {
    bool isEmbeddedHost() const override { return true; }
    bool isPluginRunning() const override { return false; }
};

} // namespace

void PhotoEditingViewController::initializeClass()
{
    // The setup belongs to the process, not to one controller: later controllers skip it, and a
    // change to the environment variable after the first one has no effect.
    static std::once_flag once;
    std::call_once(once, [] {
        QString engine = qEnvironmentVariable("ZEVRANE_RAVX_RESOURCES");
        // An empty variable counts as unset, so the engine path falls back to the standalone
        // entry's.
        if (engine.isEmpty())
            engine = QXStandaloneEntry::engineResourcePath();
        QXRavxService::ravxInitWithResourcePath(engine);
        // The shell's registrations hold the main view, top bar and the document's services.
        QXAppShellRegistration::registerApplicationServices();
        // Inside the host's view a popover is a window of its own.
        QXASuperPopoverController::setUsesExtensionPopovers(true);
        // Super menus there show their rows over the popover window's own background.
        QXSuperMenuContentDisplaying::bind<QXExtSuperMenuView>();
        KRCommonEnvironment::install(std::make_shared<ExtensionEnvironment>());
    });
}

PhotoEditingViewController::PhotoEditingViewController()
{
    // Services and the popover style are registered before any view exists, because the
    // controllers made later are looked up through those registrations.
    initializeClass();
    viewDidLoad();
}

PhotoEditingViewController::~PhotoEditingViewController()
{
    // Teardown goes from the outside in: first no more notifications, then no more view events,
    // then the document is detached while the view still exists, and the view goes last.
    m_postEscapeObserver.reset();
    if (m_view)
        m_view->removeEventFilter(this);
    clearContent();
    // The host may have put the view in a window that has already deleted it; the QPointer is then
    // null and this delete does nothing.
    delete m_view.data();
}

QString PhotoEditingViewController::bundleIdentifier()
{
    // Read on each call, so the container setup and the adjustment data both follow the variable
    // as it stands at that moment.
    const QString setting = qEnvironmentVariable("ZEVRANE_PHOTO_EXTENSION_IDENTIFIER");
    return setting.isEmpty() ? kDefaultBundleIdentifier : setting;
}

void PhotoEditingViewController::viewDidLoad()
{
    // Created without a parent: the host places it in its own window later.
    m_view = new QXExtensionContainerView;
    // The filter is how the controller learns of the first show, since the host makes no call for
    // it.
    m_view->installEventFilter(this);
    KRCommon::setupLogger();
    QXStatistics::start();
    QXAnalytics::loadConfiguration();
    qxfile::configureWithContainerIdentifier(
        QXStandaloneEntry::containerIdentifier(QXServiceUtils::containerIdentifier(), bundleIdentifier()));
}

QWidget* PhotoEditingViewController::view()
{
    return m_view;
}

bool PhotoEditingViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The flag limits this to the first show; hiding and showing the view again does not present
    // twice. The event is only watched and still reaches the view.
    if (watched == m_view && event->type() == QEvent::Show && !m_viewWillAppearDidHappen)
        viewWillAppear();
    return QObject::eventFilter(watched, event);
}

void PhotoEditingViewController::viewWillAppear()
{
    // Set even when there is no input yet, so that an input arriving later is presented at once.
    m_viewWillAppearDidHappen = true;
    if (m_input)
        presentContent();
}

void PhotoEditingViewController::startContentEditingWithInput(const QXContentEditingInput& input, const QImage&)
{
    // Kept when the view has not been shown yet; viewWillAppear picks it up then. The placeholder
    // image is not used.
    m_input = input;
    if (m_viewWillAppearDidHappen)
        presentContent();
}

// ---- size check

QSizeF PhotoEditingViewController::sizeForImageURL(const QString& path)
{
    return QXImageUtils::getImageSizeNatively(path);
}

bool PhotoEditingViewController::validateSizeForURL(const QString& path)
{
    // QSizeF counts as empty when either side is zero or less, so 0x0 or 0x300 passes here, while
    // a readable 40x40 goes on to the validation service.
    const QSizeF size = sizeForImageURL(path);
    if (size.isEmpty())
        return true; // unreadable: the load decides
    return QXContentValidationService::isValidImageSize(size);
}

// ---- presenting

void PhotoEditingViewController::presentContent()
{
    if (m_presented || !m_input)
        return;
    // Set before the work is queued, so a second trigger in the same turn cannot queue it again.
    // Nothing resets it: one controller presents one time.
    m_presented = true;
    // Deferred so that the show event or the host's call returns first; the alert below runs an
    // event loop of its own and would otherwise do so inside them.
    qxdispatch::asyncMain([self = QPointer<PhotoEditingViewController>(this)] {
        if (!self || !self->m_input)
            return;
        const QString path = self->m_input->fullSizeImagePath;
        if (!validateSizeForURL(path)) {
            // Title and text come from the shared alert table when it has an entry for type 0,
            // else from the localized fallback.
            QMessageBox box(QMessageBox::Warning, KRCommon::messageTextForAlertType(0).value_or(localized("Incorrect image size")),
                KRCommon::messageTextForAlertType(0).value_or(localized("Incorrect image size")), QMessageBox::NoButton,
                self->m_view ? self->m_view->window() : nullptr);
            box.setInformativeText(KRCommon::informativeTextForAlertType(0).value_or(
                localized("The minimum image size is 50x50 pixels.")));
            box.addButton(localized("OK"), QMessageBox::AcceptRole);
            box.exec();
            // exit() only asks the event loop to stop and then returns, so the return after it is
            // what keeps a document from being made for the rejected image.
            QCoreApplication::exit(kIncorrectSizeExitCode);
            return;
        }
        auto model = QXDocument::create<QXDocument>();
        self->m_mainModel = model;
        const auto state = model->appState();
        // Subscribed before the URL is set and the controllers are built, so a notification raised
        // by either is not missed. It listens to this document's state alone, not to that of
        // another controller.
        self->m_postEscapeObserver = QXNotificationObserver(QXAppStateService::kQXTransitPostEscapeNotification,
            state.get(), [self](const QXNotification& notification) {
                if (self)
                    self->appTransitPostEscape(notification);
            });
        model->setURL(QUrl::fromLocalFile(path));
        self->configContainerWithModel(model);
    });
}

void PhotoEditingViewController::configContainerWithModel(const std::shared_ptr<QXMainModelProtocol>& model)
{
    auto& locator = QXInjectorService::shared();
    // Both controllers are made for this model but may be missing; their area then stays empty and
    // the rest goes on.
    m_topbarController = locator.makeInstanceByProtocol<QXTopbarProtocol>(model);
    if (m_topbarController && m_topbarController->view())
        m_view->topContainer()->addContentWithFitToSize(m_topbarController->view());
    m_mainController = locator.makeInstanceByProtocol<QXMainProtocol>(model);
    if (m_mainController) {
        if (m_mainController->view())
            m_view->centerContainer()->addContentWithFitToSize(m_mainController->view());
        m_mainController->setMainModel(model);
    }
    // Recorded before the reload, so code that asks the state for its window, as currentWindow()
    // does, already finds the host's.
    if (const auto state = model->appState())
        state->currentWindow = m_view->window();
    // reload() is called on the concrete class, so another implementation of the protocol is used
    // without it.
    if (auto* main = dynamic_cast<QXMainViewController*>(m_mainController.get()))
        main->reload();
    m_view->setMainModel(model);
    if (m_mainController && m_mainController->view())
        m_mainController->view()->setFocus();
}

// ---- loading

void PhotoEditingViewController::appTransitPostEscape(const QXNotification&)
{
    const auto state = m_mainModel ? m_mainModel->appState() : nullptr;
    // During onboarding the observer stays in place and a later notification starts the load
    // instead.
    if (!state || state->toMode() == QXModeOnboarding)
        return;
    // Once only: the observer goes now, the load follows on the next turn.
    qxdispatch::asyncMain([self = QPointer<PhotoEditingViewController>(this)] {
        // Queued because a reset at this point would drop the observer while its own callback is
        // still running.
        if (self)
            self->m_postEscapeObserver.reset();
    });
    loadContent();
}

QWidget* PhotoEditingViewController::currentWindow() const
{
    // Prefers the window the document's state names, then the view's own, and gives null when
    // neither exists.
    const auto state = m_mainModel ? m_mainModel->appState() : nullptr;
    auto* window = state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr;
    return window ? window : (m_view ? m_view->window() : nullptr);
}

void PhotoEditingViewController::loadContent()
{
    const auto model = m_mainModel;
    const auto state = model ? model->appState() : nullptr;
    if (!state)
        return;
    // The move into editing waits for the image.
    state->transitRetain(transitToken("loadContent", __LINE__));
    QXProgress::beginProgressForWindow(currentWindow(), localized("Processing..."));
    // A snapshot to tell whether this load is still running. Taken at 0, it still matches after
    // ten seconds of loading and the title changes; if the load ended after four seconds the
    // counter is 1 and the timer does nothing.
    const quint64 generation = *m_loadGeneration;
    if (QXImageUtils::isRawImage(model->originalImagePath())) {
        qxdispatch::afterMs(kRawTitleDelayMs, [self = QPointer<PhotoEditingViewController>(this), generation] {
            if (self && *self->m_loadGeneration == generation)
                self->showDenoiseProgress();
        });
    }
    // The model is captured by shared pointer and so outlives a cancel until the load has run,
    // while the controller is held weakly.
    auto load = [self = QPointer<PhotoEditingViewController>(this), model] {
        model->load([self] {
            // After a cancel or finish the model is gone, so neither the focus nor the test hooks
            // are touched.
            if (!self || !self->m_mainModel)
                return;
            ++*self->m_loadGeneration;
            QWidget* window = self->m_view ? self->m_view->window() : nullptr;
            // Must come before the state's window is replaced below: the overlay was opened on the
            // window recorded until now, which may differ from the view's present one.
            QXProgress::endProgressForWindow(self->currentWindow());
            const auto state = self->m_mainModel->appState();
            if (state) {
                state->currentWindow = window;
                state->transitRelease(transitToken("loadContent", __LINE__));
            }
            if (self->m_mainController && self->m_mainController->view())
                self->m_mainController->view()->setFocus();
            // Applied before the loaded hook, so a test that finishes from that hook renders with
            // the exposure in place.
            if (self->m_hooks.exposure)
                self->applyTestExposure(*self->m_hooks.exposure);
            if (self->m_hooks.loaded)
                self->m_hooks.loaded();
        });
    };
    // With no delay the load still waits for the next turn, so the notification's callback returns
    // first.
    if (m_hooks.loadDelayMs > 0)
        qxdispatch::afterMs(m_hooks.loadDelayMs, load);
    else
        qxdispatch::asyncMain(load);
}

void PhotoEditingViewController::applyTestExposure(double value)
{
    const auto processor = m_mainModel ? m_mainModel->imageProcessor() : nullptr;
    // Anything but a QXIPLayer as the active layer leaves the image unchanged.
    const auto top = processor ? std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer()) : nullptr;
    if (!top)
        return;
    const auto light = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(QStringLiteral("LightAdjustmentLayer"), top);
    if (!light)
        return;
    top->addLayer(light);
    // Only the first parameter of the exposure effect is set; the other effects of the new layer
    // keep their values.
    for (const auto& effect : light->effects())
        if (effect->identifier() == QStringLiteral("RAVXExposureEffect") && !effect->parameters().isEmpty())
            effect->parameters().first()->setValue(value);
}

void PhotoEditingViewController::showDenoiseProgress()
{
    QXProgress::setTitle(localized("RAW Processing..."), currentWindow());
}

// ---- finishing

void PhotoEditingViewController::finishContentEditingWithCompletionHandler(
    std::function<void(std::optional<QXContentEditingOutput>)> completion)
{
    const auto model = m_mainModel;
    const auto processor = model ? model->imageProcessor() : nullptr;
    // Also the case after clearContent, when no model is left: the host is answered at once,
    // within this call.
    if (!m_input || !processor) {
        completion(std::nullopt);
        return;
    }
    // Taking the path out of the hooks is what ends the recursion: the first pass exports the
    // reference and calls this method again, and the second finds the path empty and goes on to
    // the real output.
    if (const QString reference = std::exchange(m_hooks.referenceExportPath, QString()); !reference.isEmpty()) {
        const QString original = m_input->fullSizeImagePath;
        model->generateImageForExport(
            [self = QPointer<PhotoEditingViewController>(this), model, reference, original, completion](QImage image) {
                QVariantMap properties = QXExportHelper::mutableImagePropertiesForProperties(model->imageProperties());
                properties.insert(qximageproperty::Depth, 16);
                QXExportHelper::saveImage(image, reference, QXImageDestination::TypeTIFF, properties, original);
                if (self)
                    self->finishContentEditingWithCompletionHandler(completion);
            },
            processor->imageSize(), QXImageColorSpace(1), 16);
        return;
    }
    // Filled in before rendering and copied into the callback, so the answer does not depend on
    // the controller still being there.
    QXContentEditingOutput output;
    output.renderedContentURL = m_input->renderedContentPath;
    output.adjustmentData = QXAdjustmentData { bundleIdentifier(), kAdjustmentFormatVersion, kAdjustmentMarker };
    const QString original = m_input->fullSizeImagePath;
    const bool answerNothing = m_hooks.renderAnswersNothing;
    QXProgress::beginProgressForWindow(currentWindow(), localized("Processing..."));
    model->generateImageForExport(
        [self = QPointer<PhotoEditingViewController>(this), output, original, answerNothing, completion](QImage image) {
            if (answerNothing)
                image = QImage();
            // Stays false for a null image as well as for a failed write, so both give the host an
            // empty answer.
            bool written = false;
            if (!image.isNull()) {
                QXError error;
                // One TIFF with the original's metadata, upright; the file appears only when complete.
                QVariantMap properties = QXImageUtils::metadataWithPath(original).value_or(QVariantMap());
                // The original's own depth (8 for a JPEG) must not narrow the 16-bit render.
                properties.insert(qximageproperty::Depth, 16);
                written = QXImageDestination::writeToFile(
                    image, output.renderedContentURL, QXImageDestination::TypeTIFF, properties, original, &error);
            }
            // Closing is posted to the main queue and happens whether or not the file was written;
            // the host's completion does not wait for it.
            qxdispatch::asyncMain([self] {
                if (!self)
                    return;
                // Before clearContent, because currentWindow() finds the overlay's window through
                // the model that clearContent drops.
                QXProgress::endProgressForWindow(self->currentWindow());
                self->clearContent();
            });
            // Without a written file the host learns the edit failed, not that it is done.
            completion(written ? std::optional(output) : std::nullopt);
        },
        processor->imageSize(), QXImageColorSpace(1), 16);
}

void PhotoEditingViewController::clearContent()
{
    // Reached from cancel, from finish and from the destructor, possibly one after another: a
    // second call finds the pointers empty and changes nothing.
    m_postEscapeObserver.reset();
    // The controllers and the view let go of the model before it is closed, so none of them still
    // shows a closed document.
    if (m_mainController)
        m_mainController->setMainModel(nullptr);
    if (m_topbarController)
        m_topbarController->setMainModel(nullptr);
    if (m_view)
        m_view->setMainModel(nullptr);
    // Closed explicitly, since a queued load or export may hold another shared pointer and
    // dropping ours would not end the document.
    if (auto* document = dynamic_cast<QXDocument*>(m_mainModel.get()))
        document->close();
    m_mainModel.reset();
}

QXContentEditingController* PhotoEditingViewController::create()
{
    // The caller owns the result and ends the session by deleting it through the interface's
    // virtual destructor.
    return new PhotoEditingViewController;
}
