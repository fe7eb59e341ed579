/*
 * Shows the first-run card, follows the pointer over its three panels and applies the chosen level
 * once. Pointer input arrives through an event monitor into handlePointer, and an auto-complete
 * notification can choose instead of the user; both end in chooseSoon, which defers the work to
 * setSelectedUserLevel. That hides the screen, sets the level unless a project file is being
 * opened, and starts the transit. For a new user the sample images are opened, with a timed return
 * to the start screen if none arrives.
 */
#include "Classes/Application/MainView/StartScreen/QXUserLevelViewController.h"

#include "Classes/Application/MainView/StartScreen/QXOnboardingChoicePanel.h"
#include "Classes/Application/MainView/StartScreen/QXOpenImageController.h"
#include "Classes/Document/Base/QXPlatformDocument.h"
#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Platform/QXDispatch.h"
#include "Platform/UI/QXEventMonitor.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

// Labels a release with its place in the code, in the form "[file function]:line".
QString holdTag(const char* function, int line)
{
    return QStringLiteral("[%1 %2]:%3").arg(QStringLiteral("QXUserLevelViewController.cpp"), QLatin1String(function)).arg(line);
}

// Qt reports moves without a pressed button only to widgets that track the mouse. Children added
// after this call are not covered, so the constructor calls it once the card is complete.
void trackMouse(QWidget* widget)
{
    widget->setMouseTracking(true);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->setMouseTracking(true);
}

} // namespace

QXUserLevelViewController::QXUserLevelViewController()
{
    setAutoFillBackground(true);
    m_backgroundView = new QWidget(this);
    m_backgroundView->setObjectName(QStringLiteral("onboardingCard"));
    auto* card = new QVBoxLayout(m_backgroundView);
    card->setContentsMargins(28, 24, 28, 28);
    auto* title = new QLabel(localized(QStringLiteral("How do you edit your photos?")), m_backgroundView);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    auto* subtitle = new QLabel(localized(QStringLiteral("Choose a level: the editor opens with the panels that suit it.")),
        m_backgroundView);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setEnabled(false);
    card->addWidget(title);
    card->addWidget(subtitle);
    card->addSpacing(16);
    auto* choices = new QHBoxLayout;
    choices->setSpacing(16);
    const QString captions[] = { localized(QStringLiteral("Amateur")), localized(QStringLiteral("Pro")),
        localized(QStringLiteral("Super Pro")) };
    // Panel index and level differ by one: index 0 is kAmateur, 1, and index 2 is kSuperPro, 3.
    // handlePointer relies on the same order.
    for (int i = 0; i < 3; ++i) {
        m_panels[size_t(i)] = new QXOnboardingChoicePanel(captions[i], i + 1, m_backgroundView);
        choices->addWidget(m_panels[size_t(i)], 1);
    }
    card->addLayout(choices, 1);
    m_backgroundView->setStyleSheet(QStringLiteral("#onboardingCard { background-color: rgb(30, 30, 38); border-radius: 12px; }"));
    m_backgroundView->setAttribute(Qt::WA_StyledBackground);
    m_backgroundView->resize(kCardSize);
    trackMouse(this);
    installEventMonitors();
}

QXUserLevelViewController::~QXUserLevelViewController()
{
    m_observers.clear();
    removeEventMonitors();
}

void QXUserLevelViewController::mainModelDidChange()
{
    // The old observers go first, so a notification from the previous model's state can no longer
    // choose a level here. Without a state none are added.
    m_observers.clear();
    const auto document = model();
    const auto state = document ? document->appState() : nullptr;
    if (!state)
        return;
    QPointer<QXUserLevelViewController> self(this);
    m_observers.emplace_back(QXDocumentNotification::kQXOnboardingAutoCompleteNotification, state.get(),
        whileAlive(
            self, [](auto* self, const QXNotification& notification) { self->autoComplete(notification); }));
}

void QXUserLevelViewController::installEventMonitors()
{
    // Zero means no monitor, so a repeated call does not register a second one.
    if (m_localEventMonitor)
        return;
    QPointer<QXUserLevelViewController> self(this);
    m_localEventMonitor = QXEventMonitor::shared().addLocalMonitor({ QEvent::MouseMove, QEvent::MouseButtonRelease },
        [self](QObject* receiver, QEvent* event) {
            if (!self || !receiver->isWidgetType())
                return false;
            // The cast holds because the monitor was registered for mouse moves and button
            // releases only, and both are QMouseEvent.
            auto* mouse = static_cast<QMouseEvent*>(event);
            // One event reaches every widget it propagates through: take it where it was aimed.
            if (static_cast<QWidget*>(receiver)->window() != self->window() || !self->isAncestorOf(static_cast<QWidget*>(receiver)))
                return false;
            const bool leftUp = event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton;
            self->handlePointer(mouse->globalPosition().toPoint(), leftUp);
            return false;
        });
}

void QXUserLevelViewController::removeEventMonitors()
{
    // The id is cleared as it is passed on, so the destructor's call does nothing when the choice
    // has already removed the monitor.
    if (m_localEventMonitor)
        QXEventMonitor::shared().removeMonitor(std::exchange(m_localEventMonitor, 0));
}

// The position is mapped into the card, whose children the panels are, so it can be compared with
// their geometry directly. A left release over the second panel finds index 1 and chooses level 2.
// The cursor shape changes only while the pointer is inside the card.
void QXUserLevelViewController::handlePointer(const QPoint& globalPosition, bool leftMouseUp)
{
    if (!m_backgroundView)
        return;
    QXOnboardingChoicePanel* pointed = nullptr;
    const QPoint inCard = m_backgroundView->mapFromGlobal(globalPosition);
    if (m_backgroundView->rect().contains(inCard)) {
        for (const auto& panel : m_panels) {
            if (panel && panel->geometry().contains(inCard)) {
                pointed = panel;
                break;
            }
        }
        if (pointed && leftMouseUp) {
            for (size_t i = 0; i < m_panels.size(); ++i)
                if (m_panels[i] == pointed)
                    chooseSoon(quint64(i + 1));
        }
        if (pointed) {
            // The panels are updated only when the pointer enters another one, not on each move
            // within the same panel.
            if (pointed != m_hoveredView) {
                m_hoveredView = pointed;
                for (const auto& panel : m_panels)
                    setHover(panel == pointed, panel);
            }
            setCursor(Qt::PointingHandCursor);
        } else {
            setCursor(Qt::ArrowCursor);
        }
    }
    // Covers both the gaps between panels and leaving the card: the last hovered panel is released
    // once.
    if (!pointed && m_hoveredView) {
        m_hoveredView = nullptr;
        for (const auto& panel : m_panels)
            setHover(false, panel);
    }
}

void QXUserLevelViewController::setHover(bool hover, QXOnboardingChoicePanel* panel)
{
    // A panel at rest in the wanted state is left alone; one still animating gets the request even
    // if its state already matches.
    if (panel && (panel->isHovered() != hover || panel->isAnimating()))
        panel->setHover(hover);
}

void QXUserLevelViewController::autoComplete(const QXNotification& notification)
{
    // A project file brings its own look, so the flag makes setSelectedUserLevel skip the level
    // and panel changes. The choice itself is still made, as super pro.
    if (notification.userInfo.value(QXDocumentNotification::kQXTypeNameKey).toString() == kProjectTypeIdentifier)
        m_documentFormat = true;
    chooseSoon(kSuperPro);
}

void QXUserLevelViewController::chooseSoon(quint64 level)
{
    // The choice may end this screen (the main view drops it with mode 99): never inside
    // the delivery of the event or notification that made it.
    if (m_choicePending)
        return;
    // Set before the call is queued and not cleared again, so the first choice wins and a second
    // release cannot replace it.
    m_choicePending = true;
    qxdispatch::afterMs(0, whileAlive(this, [level](auto* self) { self->setSelectedUserLevel(level); }));
}

void QXUserLevelViewController::setSelectedUserLevel(quint64 level)
{
    if (m_selectedUserLevel != 0)
        return; // chosen once; the screen has gone
    // Recorded before the transit starts, so the screen counts as shown whatever becomes of the
    // image afterwards.
    setOnboardingAlreadyShown();
    m_selectedUserLevel = level;
    hide();
    // Detaching takes the widget out of its parent's hold, and removing the monitor next stops
    // pointer handling for a screen no longer visible.
    setParent(nullptr);
    removeEventMonitors();
    const auto document = model();
    // Looks at the file only if the notification has not settled the question. The suffix is
    // compared in lower case, so "Shot.ZVRN" counts as a project too.
    if (!m_documentFormat && document) {
        const auto* platform = dynamic_cast<QXPlatformDocument*>(document->documentObject());
        const QString file = platform ? platform->fileURL().toLocalFile() : QString();
        m_documentFormat = QFileInfo(file).suffix().toLower() == kProjectExtension;
    }
    const auto state = document ? document->appState() : nullptr;
    // For a project the level and the panels stay as they are; otherwise the level is set first,
    // since the panels are adjusted to it.
    if (!m_documentFormat && state) {
        state->setUserLevel(level);
        state->adjustPanelsForUserLevels();
    }
    startTransitFromOnboarding();
}

void QXUserLevelViewController::newUserTransitFromOnboarding()
{
    const auto document = model();
    const auto state = document ? document->appState() : nullptr;
    if (!state)
        return;
    // The hold of this start is the document's to release, once a sample reaches it.
    state->transitStart(QXModeHand);
    const QStringList samples = QXOpenImageController::sampleImagePaths();
    // The timer below holds weak pointers only, so a document closed within the wait is not kept
    // alive by it.
    const std::weak_ptr<QXAppStateService> weakState = state;
    if (samples.isEmpty()) {
        QXLOG(QStringLiteral("no sample image to open"));
        fallBackToStartScreen(weakState);
        return;
    }
    QXOpenImageController::openFiles(samples);
    const std::weak_ptr<QXMainModelProtocol> weakDocument = document;
    // After 3000 ms an empty original path means no sample has reached the document, and the
    // transit is given back. If a path is there, nothing happens.
    qxdispatch::afterMs(kSampleOpenTimeoutMs, whileAlive(weakDocument, [weakState](const auto& held) {
        if (held->originalImagePath().isEmpty())
            fallBackToStartScreen(weakState);
    }));
}

void QXUserLevelViewController::fallBackToStartScreen(const std::weak_ptr<QXAppStateService>& weakState)
{
    const auto state = weakState.lock();
    // Only while this start is still waiting at its first step: the hold is then ours alone.
    if (!state || state->currentMode() != QXModeTransit || state->toMode() != QXModeHand || state->transitStep() != 0
        || state->transitCount() <= 0)
        return;
    QXLOG(QStringLiteral("no sample image reached the document; back to the start screen"));
    // The waiting transit is cancelled and its hold returned before the next one starts, so that
    // the move to the start screen does not begin on top of it.
    state->transitCancel();
    state->transitRelease(holdTag(__func__, __LINE__));
    state->transitStartWithRelease(QXModeLoad);
}

void QXUserLevelViewController::adjustOnboardingScale()
{
    if (!m_backgroundView)
        return;
    const QSize container = size();
    // The smaller ratio wins and 1.0 caps it. A 390 by 420 container gives 0.5, so the card
    // becomes 390 by 210 and sits at 0, 105.
    m_cardScale = std::min({ double(container.width()) / kCardSize.width(), double(container.height()) / kCardSize.height(), 1.0 });
    // A container without width or height would give a card of no size; the scale falls back to
    // 1.0 until a real size arrives.
    if (m_cardScale <= 0)
        m_cardScale = 1.0;
    const QSize card(qRound(kCardSize.width() * m_cardScale), qRound(kCardSize.height() * m_cardScale));
    m_backgroundView->setGeometry(QRect(QPoint((container.width() - card.width()) / 2, (container.height() - card.height()) / 2), card));
}

void QXUserLevelViewController::resizeEvent(QResizeEvent* event)
{
    QXOnboardingViewController::resizeEvent(event);
    adjustOnboardingScale();
}

void QXUserLevelViewController::showEvent(QShowEvent* event)
{
    QXOnboardingViewController::showEvent(event);
    adjustOnboardingScale();
}
