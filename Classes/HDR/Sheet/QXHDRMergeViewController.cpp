/*
 * Runs the sheet that reviews a bracket list before the merge. The constructor shows the files in
 * the order given and starts a background sort; its answer comes back on the main queue, fills the
 * EV table and then replaces the list through setUrls(). The previews and the options bar have
 * this sheet as delegate, so both get their EVs from that one table. Create packs the current list
 * and the shared settings for the model's reaction handler. Visibility is an opacity effect,
 * dropped once the sheet is fully shown and made again for hiding.
 */
#include "Classes/HDR/Sheet/QXHDRMergeViewController.h"

#include "Classes/Commands/QXDocumentCommands.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Commands/QXUserInterfaceService.h"
#include "Classes/HDR/Sheet/QXHDROptionsController.h"
#include "Classes/HDR/Sheet/QXHDRPreviewController.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Platform/QXDispatch.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/Services/ImageIO/SortByEvs.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {
constexpr int kFadeMilliseconds = 250;
QString localized(const char* key) { return QXSLocalization::localizedStringForKey(QString::fromLatin1(key)); }
} // namespace

QXHDRMergeViewController::QXHDRMergeViewController(
    const std::shared_ptr<QXMainModelProtocol>& mainModel, const QList<QUrl>& urls, QWidget* parent)
    : QXViewController(parent), m_model(mainModel), m_urls(urls),
      m_headerLabel(new QLabel(localized("Merge to HDR"), this)), m_previewCollectionContainer(new QXContainer(this)),
      m_settingsContainer(new QXContainer(this)), m_cancelButton(new QXButton(this)), m_createButton(new QXButton(this)),
      m_opacity(new QGraphicsOpacityEffect(this))
{
    m_cancelButton->setText(localized("Cancel"));
    m_createButton->setText(localized("Create"));
    // The labels are localized, so the command is named apart from them; onReaction() gets the
    // pressed button's mark from QXUserInterfaceService.
    m_cancelButton->setProperty("qxIdentifier", QStringLiteral("QXUIIdCancelHDR"));
    m_createButton->setProperty("qxIdentifier", QStringLiteral("QXUIIdCreateHDR"));
    connect(m_cancelButton, &QAbstractButton::clicked, this, [this] { onReaction(m_cancelButton); });
    connect(m_createButton, &QAbstractButton::clicked, this, [this] { onReaction(m_createButton); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_settingsContainer, 1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_createButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_headerLabel);
    layout->addWidget(m_previewCollectionContainer, 1);
    layout->addLayout(buttons);
    setMinimumSize(640, 360);

    // The views are mounted before the sort starts, so the files stand in their given order while
    // it runs. The effect starts at opacity 0: the sheet is complete but unseen until
    // hdrMergeControllerShow().
    initWithMainModel(mainModel ? mainModel->documentObject() : nullptr);
    configureViews();
    sortURLsByEvsAndRefresh();
    m_opacity->setOpacity(0);
    setGraphicsEffect(m_opacity);
}

QXHDRMergeViewController::~QXHDRMergeViewController() = default;

// No effect means the sheet has been shown in full, hence 1.
double QXHDRMergeViewController::opacity() const
{
    return m_opacity ? m_opacity->opacity() : 1.0;
}

// Made on first need and only for a non-empty list; once made, it is returned even if the list
// becomes empty later. hdrOptionsController() follows the same rule, so callers of either check
// for null.
QXHDRPreviewController* QXHDRMergeViewController::hdrPreviewController()
{
    if (!m_hdrPreviewController && !m_urls.isEmpty()) {
        m_hdrPreviewController = new QXHDRPreviewController(this);
        m_hdrPreviewController->setDelegate(this);
    }
    return m_hdrPreviewController;
}

QXHDROptionsController* QXHDRMergeViewController::hdrOptionsController()
{
    if (!m_hdrOptionsController && !m_urls.isEmpty()) {
        m_hdrOptionsController = QXHDROptionsController::hdrOptionsControllerWithURLs(m_urls);
        m_hdrOptionsController->setDelegate(this);
    }
    return m_hdrOptionsController;
}

// The options bar holds the settings, so there are none while no bar has been made.
std::shared_ptr<QXHDRSettings> QXHDRMergeViewController::hdrSettingsModel()
{
    QXHDROptionsController* options = hdrOptionsController();
    return options ? options->hdrSettingsModel() : nullptr;
}

// Runs from the constructor and again on each setUrls(), as a list that was empty at first has no
// controllers until then. The parent tests keep a mounted view from being added twice.
void QXHDRMergeViewController::configureViews()
{
    if (QXHDRPreviewController* previews = hdrPreviewController(); previews && previews->parentWidget() != m_previewCollectionContainer)
        m_previewCollectionContainer->addContentWithFitToSize(previews);
    if (QXHDROptionsController* options = hdrOptionsController(); options && options->parentWidget() != m_settingsContainer)
        m_settingsContainer->addContentWithFitToSize(options);
}

// m_urls is set first because the delegate calls answer from it while the previews reload.
void QXHDRMergeViewController::setUrls(const QList<QUrl>& urls)
{
    m_urls = urls;
    configureViews();
    if (QXHDROptionsController* options = hdrOptionsController())
        options->setUrls(m_urls);
    if (QXHDRPreviewController* previews = hdrPreviewController())
        previews->reload();
}

void QXHDRMergeViewController::sortURLsByEvsAndRefresh()
{
    const auto model = m_model.lock();
    QList<QUrl> cached;
    // The sort sees cached copies where a model can supply them; this table leads from each copy
    // back to the URL the sheet was given.
    QHash<QUrl, QUrl> given;
    for (const QUrl& url : m_urls) {
        const QUrl copy = model ? model->cachedUrlForUrl(url) : url;
        cached.append(copy);
        given.insert(copy, url);
    }
    QPointer<QXHDRMergeViewController> self(this);
    qxdispatch::asyncGlobal([cached, given, self] {
        std::optional<QList<QUrl>> sorted;
        std::optional<QList<double>> evs;
        // The completion writes to these locals by reference, so it has to run before the sort
        // call returns. Without an answer the flag stays false and the default EVs are used.
        bool answered = false;
        qxsortbyevs::sortUrlsByEvsWithCompletion(cached, [&](const std::optional<QList<QUrl>>& urls, const std::optional<QList<double>>& values) {
            sorted = urls;
            evs = values;
            answered = true;
        });
        qxdispatch::asyncMain(whileAlive(self, [sorted, evs, answered, given](auto* self) {
            self->m_sorted = true;
            // On a failed sort the given order stays and each file gets EV 0, so evForURL() still
            // has a value for it.
            if (!answered || !sorted || sorted->isEmpty() || !evs) {
                self->fillURLsEVsDicWithDefaultValue();
                self->setUrls(self->m_urls);
                return;
            }
            QList<QUrl> translated;
            QHash<QUrl, double> values;
            // Say a and b have the copies c1 and c2: sorted as c2, c1 with EVs -2 and 0, they give
            // the list b, a and the table b = -2, a = 0. A URL unknown to the given table stands
            // for itself, and a missing EV reads 0.
            for (qsizetype i = 0; i < sorted->size(); ++i) {
                const QUrl url = given.value(sorted->at(i), sorted->at(i));
                translated.append(url);
                values.insert(url, evs->value(i));
            }
            // The EV table goes in before the list, since setUrls() reloads the previews and the
            // new EVs must be there by then.
            self->m_urlsEVsDic = values;
            self->setUrls(translated);
        }));
    });
}

void QXHDRMergeViewController::fillURLsEVsDicWithDefaultValue()
{
    m_urlsEVsDic.clear();
    for (const QUrl& url : m_urls)
        m_urlsEVsDic.insert(url, 0.0);
}

// Gives no value until the sort has answered, as the table is empty till then.
std::optional<double> QXHDRMergeViewController::evForURL(const QUrl& url)
{
    const auto it = m_urlsEVsDic.constFind(url);
    return it == m_urlsEVsDic.cend() ? std::nullopt : std::optional<double>(it.value());
}

QList<QUrl> QXHDRMergeViewController::urlsForHDRPreviewController(QXHDRPreviewController*)
{
    return m_urls;
}

// Drops each entry equal to the URL; the others keep their order and EVs, so no new sort is
// needed. Going from two files to one makes the options bar swap alignment for tone mapping.
void QXHDRMergeViewController::hdrPreviewController(QXHDRPreviewController*, const QUrl& removeUrl)
{
    QList<QUrl> remaining = m_urls;
    remaining.removeAll(removeUrl);
    setUrls(remaining);
    if (QXHDRPreviewController* previews = hdrPreviewController())
        previews->reload();
}

// Serves both buttons and createHDR(). A negative mark or a model that is already gone ends it
// with nothing changed. Cancel sends an empty payload.
void QXHDRMergeViewController::onReaction(QXButton* button)
{
    const qint64 mark = QXUserInterfaceService::markForUserInterfaceElement(button);
    const auto model = m_model.lock();
    if (mark < 0 || !model)
        return;
    QVariant payload;
    if (mark == QXUIIdCreateHDR) {
        // One press hands the command on; the button stays off.
        if (!button->isEnabled())
            return;
        // Turned off before the handler is called, so a second Create through the notification,
        // which needs no click, stops at the test above.
        button->setEnabled(false);
        payload = QVariantMap { { kUrlsKey, QVariant::fromValue(m_urls) },
            { kHdrSettingsModelKey, QVariant::fromValue(hdrSettingsModel()) } };
    }
    if (const auto reaction = model->reaction())
        reaction->reactionMarkWithObject(mark, payload);
}

void QXHDRMergeViewController::createHDR()
{
    onReaction(m_createButton);
}

// Lets the Create notification take the same path as the button, and keeps the base class's
// records.
QList<QXNotificationObserverRecord> QXHDRMergeViewController::notificationObserversForMainModel()
{
    QList<QXNotificationObserverRecord> records;
    records.append(QXNotificationObserverRecord::instanceWithTarget(
        this, [this](const QXNotification&) { createHDR(); }, QXDocumentCommands::kQXCreateHDRNotification, mainModel()));
    return records + QXViewController::notificationObserversForMainModel();
}

void QXHDRMergeViewController::hdrMergeControllerShow()
{
    if (QWidget* top = window()) {
        top->raise();
        top->activateWindow();
    }
    if (!m_opacity)
        return; // shown already
    // No start value is set, so the fade begins at the current opacity, which is 0 on the first
    // showing.
    auto* fade = new QPropertyAnimation(m_opacity, "opacity", this);
    fade->setDuration(kFadeMilliseconds);
    fade->setEndValue(1.0);
    // Faded in, the effect goes (see m_opacity), and the sheet is painted afresh without it.
    QPointer<QXHDRMergeViewController> self(this);
    connect(fade, &QAbstractAnimation::finished, this, [self] {
        if (self && self->m_opacity && self->m_opacity->opacity() >= 1.0) {
            // Taking the effect off deletes it, which clears the QPointer: a later show then
            // returns early, and a hide knows to make a new one.
            self->setGraphicsEffect(nullptr);
            self->update();
        }
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void QXHDRMergeViewController::hdrMergeControllerHideWithCompletion(std::function<void()> completion)
{
    // A sheet shown in full has lost its effect, so one is made at opacity 1 for the fade to start
    // from.
    if (!m_opacity) {
        m_opacity = new QGraphicsOpacityEffect(this);
        m_opacity->setOpacity(1);
        setGraphicsEffect(m_opacity);
    }
    auto* fade = new QPropertyAnimation(m_opacity, "opacity", this);
    fade->setDuration(kFadeMilliseconds);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setEndValue(0.0);
    QPointer<QXHDRMergeViewController> self(this);
    // The sheet leaves its parent before the completion runs, so closing the old window there does
    // not destroy it as a child. The fade belongs to the sheet: if the sheet is destroyed midway,
    // the completion is not called.
    connect(fade, &QAbstractAnimation::finished, this, [self, completion] {
        if (self) {
            self->hide();
            self->setParent(nullptr);
        }
        if (completion)
            completion();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
