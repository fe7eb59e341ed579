/*
 * Runs a document window: it stacks the top bar over the main content, filters keys, tracks
 * resizing, and stores and restores its frame. A key first passes the event monitor set up in the
 * constructor, which consumes it or lets it go on to the widgets; one that no child takes ends in
 * keyPressEvent, which offers it to the command layer. The model is held weakly and locked for
 * each use, so the methods here cope with its absence. The controller is told of activation, asked
 * before a close, and warned when the window is destroyed.
 */
#include "Classes/Application/Window/QXWindow.h"

#include "Classes/Application/Controllers/QXDocumentController.h"
#include "Classes/Application/Window/QXRectString.h"
#include "Classes/Application/Window/QXWindowController.h"
#include "Classes/Commands/QXKeyEventService.h"
#include "Classes/Commands/QXUserInterfaceService.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"
#include "Frameworks/QXServices/UI/Keys/QXUnicodeService.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXUserDefaults.h"
#include "Platform/UI/QXEventMonitor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A property of zero or less gives the fallback; a positive fraction is cut, so 38.9 becomes 38.
int uiMetric(const QString& key, int fallback)
{
    const double value = KRCommon::uiPropertiesFloatForKey(key);
    return value > 0 ? int(value) : fallback;
}

// Compares the four edges, not position and size, so with a tolerance of 2 a frame inset by 2 on
// both left and right still matches although it is 4 narrower.
bool nearlyEqual(const QRect& a, const QRect& b, int tolerance)
{
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance
        && std::abs(a.right() - b.right()) <= tolerance && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

} // namespace

QXWindow::QXWindow(QWidget* parent)
    : QXAbstractDimmWindow(parent)
    , m_topbarContainer(new QXContainer(this))
    , m_mainContainer(new QXContainer(this))
    , m_liveResizeEnd(new QTimer(this))
{
    // An accepted close deletes the window, and with it the controller, which is its child.
    setAttribute(Qt::WA_DeleteOnClose);
    // resizeEvent restarts this timer each time, so it fires only after the resizes have paused
    // for the whole interval.
    m_liveResizeEnd->setSingleShot(true);
    m_liveResizeEnd->setInterval(kLiveResizeSettleMs);
    connect(m_liveResizeEnd, &QTimer::timeout, this, [this] {
        m_inLiveResize = false;
        QXNotificationCenter::defaultCenter().post(kDidEndLiveResizeNotification, this);
    });
    // This minimum is also what locateDefault scales, and what saveInfo measures a frame against.
    setMinimumSize(uiMetric(kMinimumWidthKey, kDefaultMinimumWidth), uiMetric(kMinimumHeightKey, kDefaultMinimumHeight));
    const QColor background = KRCommon::uiPropertiesColorForKey(kBackgroundColorKey);
    qxview::setColor(this, background.isValid() ? background : QColor(QStringLiteral("#1e1e1e")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_topbarContainer->setFixedHeight(uiMetric(kTopbarHeightKey, kDefaultTopbarHeight));
    setPatternImageName(kPatternImageName);
    // setFixedHeight has already resized the bar, so its height can be read here before any layout
    // pass.
    setPatternHeight(m_topbarContainer->height());
    // A sheet dims the whole window, the top bar included.
    setCorrectDimmBackgroundHeight(false);
    setFullScreenBehaviour(true);
    layout->addWidget(m_topbarContainer);
    // The Touch Bar strip goes here when the user shows it; hidden until then.
    auto* touchBarStrip = new QXContainer(this);
    touchBarStrip->setObjectName(kTouchBarStripContainerName);
    touchBarStrip->hide();
    layout->addWidget(touchBarStrip);
    // The stretch factor gives the main container all the height the bar and the strip leave.
    layout->addWidget(m_mainContainer, 1);

    // Keys meet the window before any shortcut or child: a monitor of this application's input.
    m_keyMonitor = QXEventMonitor::shared().addLocalMonitor(
        { QEvent::ShortcutOverride, QEvent::KeyPress }, [this](QObject* receiver, QEvent* event) {
            // Events for non-widget receivers and for other windows pass through untouched; every
            // window has a monitor of its own.
            auto* widget = qobject_cast<QWidget*>(receiver);
            if (!widget || widget->window() != this)
                return false;
            // A key climbs from the focus widget to its parents; act on its first delivery only.
            QWidget* first = QApplication::focusWidget();
            // With no focus widget, the window itself counts as the first receiver.
            if (first ? widget != first : widget != this)
                return false;
            auto* key = static_cast<QKeyEvent*>(event);
            // The override before this press was already handled, so the press is dropped without
            // being examined again. Otherwise a key that ended the image full screen on its
            // override would find it off by now and also run as a command.
            if (event->type() == QEvent::KeyPress && m_swallowNextKeyPress) {
                m_swallowNextKeyPress = false;
                return true;
            }
            if (!performKeyEquivalent(key))
                return false;
            if (event->type() == QEvent::ShortcutOverride) {
                // Accepting the override keeps the shortcut from firing; the key press that follows is ours too.
                key->accept();
                m_swallowNextKeyPress = true;
            }
            return true;
        });
}

QXWindow::~QXWindow()
{
    // The controller, a child, outlives the window's own part: its observers must not call in later.
    if (m_controller)
        m_controller->windowWillBeDestroyed();
    // The monitor's callback captures this window, so it must not stay registered once the window
    // is gone.
    QXEventMonitor::shared().removeMonitor(m_keyMonitor);
}

void QXWindow::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    m_mainModel = mainModel;
}

// ---- frames

QRect QXWindow::visibleScreenFrame() const
{
    // A window without a screen uses the primary one; with no screen at all the result is an empty
    // rectangle.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

bool QXWindow::fillsVisibleScreen() const
{
    return nearlyEqual(geometry(), visibleScreenFrame(), kFitTolerance);
}

void QXWindow::switchFitScreen()
{
    auto& defaults = QXUserDefaults::standard();
    // Already filling the screen means this call goes back: the stored frame is restored, or the
    // window stays as it is when the stored text can't be parsed.
    if (fillsVisibleScreen()) {
        if (const auto cached = qxrect::fromString(defaults.stringForKey(kQXCachedWindowSizeKey)))
            setGeometry(*cached);
        return;
    }
    // The frame must be stored before the geometry changes, since it is the one the next call
    // returns to.
    saveInfo();
    setGeometry(visibleScreenFrame());
}

void QXWindow::saveInfo()
{
    const QRect frame = geometry();
    const QSize minimum = minimumSize();
    auto& defaults = QXUserDefaults::standard();
    // An empty optional never equals a frame, so missing or unreadable text goes on to be
    // replaced, and only an identical stored frame ends here.
    if (qxrect::fromString(defaults.stringForKey(kQXCachedWindowSizeKey)) == frame)
        return;
    if (minimum == QSize(0, 0))
        return;
    if (frame.width() < minimum.width() && frame.height() < minimum.height())
        return;
    defaults.setValue(kQXCachedWindowSizeKey, qxrect::toString(frame));
}

void QXWindow::locateDefault()
{
    // A fifth larger than the minimum each way: 1100 by 680 gives 1320 by 816.
    const QSize size(qRound(minimumWidth() * 1.2), qRound(minimumHeight() * 1.2));
    const QRect screen = visibleScreenFrame();
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(screen.center());
    setGeometry(frame);
    // Storing the default frame makes it the one switchFitScreen comes back to.
    saveInfo();
}

// ---- image full screen

void QXWindow::switchImageFullScreen()
{
    const auto model = mainModel();
    QXAppStateService* state = model ? model->appState().get() : nullptr;
    const bool on = state && state->isImageFullScreen();
    // The app state's flag is already set when this runs; the window only follows it. A window
    // that is in full screen already just hides its top bar and remembers that in
    // m_cameFromFullScreen. A normal window enters full screen instead, and leaves it again when
    // the flag goes off.
    if (on) {
        if (isFullScreen()) {
            toolBarVisibility(false);
            m_cameFromFullScreen = true;
        } else {
            toggleFullScreen();
        }
        return;
    }
    // Tested before isFullScreen because the window is still in full screen in this case: it
    // should get its top bar back and stay there.
    if (m_cameFromFullScreen) {
        toolBarVisibility(true);
        m_cameFromFullScreen = false;
    } else if (isFullScreen()) {
        toggleFullScreen();
    }
}

void QXWindow::toolBarVisibility(bool visible)
{
    m_topbarContainer->setVisible(visible);
}

// Only the app state's flag is changed here; the window's own full screen and the top bar are not
// touched directly.
void QXWindow::clearImageFullScreen()
{
    const auto model = mainModel();
    if (QXAppStateService* state = model ? model->appState().get() : nullptr)
        if (state->isImageFullScreen())
            state->setImageFullScreen(false);
}

// ---- window tabs

void QXWindow::toggleTabBar(bool fromMenu)
{
    if (fromMenu)
        QXUserDefaults::standard().setValue(kQXTabbarStateKey, false);
}

void QXWindow::newWindowForTab()
{
    if (QXDocumentController* controller = QXDocumentController::sharedDocumentController())
        controller->openDocument(true, false);
}

bool QXWindow::validateToggleTabBar() const
{
    const auto model = mainModel();
    const auto state = model ? model->appState() : nullptr;
    const quint64 mode = state ? state->currentMode() : 0;
    return mode != QXDocumentController::kModeStartScreen && mode != QXDocumentController::kModeOnboarding
        && mode != QXDocumentController::kModeHDRMerge;
}

// ---- cursors

void QXWindow::disableCursorRects()
{
    ++m_disableCursorCounter;
}

void QXWindow::enableCursorRects()
{
    // Stops at zero, so a surplus enable can't cancel a later disable: from -1 the next disable
    // would give 0, which counts as enabled.
    m_disableCursorCounter = std::max<qint64>(0, m_disableCursorCounter - 1);
}

// ---- events and keys

bool QXWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::NativeGesture:
        // Pressure (force click) while a popover is open would reach the views under it.
        if (m_interceptPressureEvents)
            return true;
        break;
    case QEvent::WindowActivate:
        if (m_controller)
            m_controller->windowDidBecomeMain();
        break;
    case QEvent::WindowDeactivate:
        // Resigning main ends the image full screen, as leaving the window does.
        clearImageFullScreen();
        break;
    default:
        break;
    }
    // Activation and deactivation still go on to the base class; only an intercepted gesture ends
    // above.
    return QXAbstractDimmWindow::event(event);
}

void QXWindow::resizeEvent(QResizeEvent* event)
{
    QXAbstractDimmWindow::resizeEvent(event);
    // Layout before the window is shown and the change into full screen are not live resizes.
    if (!isVisible() || isFullScreen())
        return;
    // The start is posted once for a run of resizes, however many follow.
    if (!m_inLiveResize) {
        m_inLiveResize = true;
        QXNotificationCenter::defaultCenter().post(kWillStartLiveResizeNotification, this);
    }
    // Starting a running timer begins its interval again: resizes at 0, 100 and 200 ms end the run
    // at about 450 ms.
    m_liveResizeEnd->start();
}

bool QXWindow::performKeyEquivalent(QKeyEvent* event)
{
    // A modifier pressed on its own is part of the key to come, not a key of its own.
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
        return false;
    default:
        break;
    }
    const auto model = mainModel();
    const QXUnicodeValues values = QXUnicodeService::unicodeValuesForEvent(event);
    QXAppStateService* state = model ? model->appState().get() : nullptr;
    // A key not allowed in image full screen only ends that mode. Returning true consumes it, so
    // it doesn't act as a command as well.
    if (state && state->isImageFullScreen() && !QXKeyEventService::imageFullScreenAllowedUnicodeValues(values)) {
        state->setImageFullScreen(false);
        return true;
    }
    // Checked after the image full screen, so a key can still end that mode while progress is
    // shown.
    if (QXProgress::isProgressActive(this))
        return true;
    // Tab is taken here because QWidget would use it to move the focus before keyPressEvent ran.
    // Waiting for the KeyPress keeps the command from running on the override too.
    if (values.character == kTabCharacter && event->type() == QEvent::KeyPress && model)
        return QXKeyEventService::executeWithMainModel(model, values);
    return false;
}

void QXWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Esc is accepted even when there is no model or reaction to receive its mark.
        cancelOperation(QXUnicodeService::unicodeValuesForEvent(event));
        event->accept();
        return;
    }
    // A key that no menu item's shortcut and no child took is a hot key or a per-character command.
    if (const auto model = mainModel();
        model && QXKeyEventService::executeWithMainModel(model, QXUnicodeService::unicodeValuesForEvent(event))) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QXWindow::cancelOperation(const QXUnicodeValues& values)
{
    const auto model = mainModel();
    const auto reaction = model ? model->reaction() : nullptr;
    if (reaction)
        reaction->reactionMark(QXUserInterfaceService::sharedInstance().markForUnicodeValues(values));
}

void QXWindow::keyReleaseEvent(QKeyEvent* event)
{
    // A held key can send repeated releases; only the real one ends the quick compare.
    if (event->key() == Qt::Key_Backslash && event->modifiers() == Qt::NoModifier && !event->isAutoRepeat()) {
        const auto model = mainModel();
        if (const auto reaction = model ? model->reaction() : nullptr)
            reaction->reactionMark(kQXUIIdQuickCompareKeyUp);
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void QXWindow::closeEvent(QCloseEvent* event)
{
    // Done before the controller is asked, so a refused close has still ended the image full
    // screen.
    clearImageFullScreen();
    if (m_controller && !m_controller->windowShouldClose()) {
        event->ignore();
        return;
    }
    // Reached only once the close is agreed, while the window and its geometry still exist.
    if (m_controller)
        m_controller->windowWillClose();
    QWidget::closeEvent(event);
}
