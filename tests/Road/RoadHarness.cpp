/*
 * Runs the real application inside the test process and works it through its widgets, as a user
 * would. RoadTest prepares settings and a container directory, launches the program through its
 * standalone entry point and closes it again, as often as a test needs. Quit requests are counted
 * instead of ending the process. ShownWatcher handles windows that appear later, possibly inside a
 * modal loop, so it must be created before the action that opens them. The free functions click
 * and type in menus, file panels and message boxes, and mostly wait for a state instead of
 * sleeping.
 */
#include "RoadHarness.h"

#include "Classes/Application/Launch/QXStandaloneEntry.h"
#include "Classes/Application/MainView/Menu/QXMainMenuController.h"
#include "Classes/Application/MainView/StartScreen/QXOnboardingViewController.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXUserDefaults.h"
#include "fixtures/Fixtures.h"
#include "tests/common/MouseSupport.h"
#include "tests/common/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace road {

namespace {

// Holds QPointers because a watcher that has done its work deletes itself; its entry then reads as
// null until dropAll empties the list.
QList<QPointer<ShownWatcher>>& waitingWatchers()
{
    static QList<QPointer<ShownWatcher>> watchers;
    return watchers;
}

} // namespace

// Filtering on the application object shows the watcher events of all widgets, including ones not
// yet created. It must be made with new, since both the finished drive and dropAll delete it.
ShownWatcher::ShownWatcher(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> drive)
    : m_matches(std::move(matches))
    , m_drive(std::move(drive))
{
    qApp->installEventFilter(this);
    waitingWatchers() << this;
}

void ShownWatcher::dropAll()
{
    // The list is emptied before the deletions. Entries of finished watchers are null, and
    // deleting null does nothing; deleting a live one also cancels its pending timer, which has
    // the watcher as context.
    for (const QPointer<ShownWatcher>& watcher : std::exchange(waitingWatchers(), {}))
        delete watcher.data();
}

bool ShownWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Child widgets receive Show events too, so the matcher is asked about top-level windows
    // alone.
    if (!widget->isWindow() || !m_matches(widget))
        return false;
    // One watcher serves one window. A second matching window needs a watcher of its own, which
    // the drive function may create.
    qApp->removeEventFilter(this);
    // Once the show is over, from the loop that runs then (a modal panel's own, too).
    QPointer<QWidget> shown(widget);
    QTimer::singleShot(0, this, [this, shown] {
        // The window may be destroyed between its show and this timer; the drive is then skipped,
        // but the watcher still removes itself.
        if (shown)
            m_drive(shown.data());
        deleteLater();
    });
    return false;
}

// Accepts a null widget, in which case waitForNextFrame returns false at once.
FrameCounter::FrameCounter(QWidget* widget)
    : m_widget(widget)
{
    if (widget)
        widget->installEventFilter(this);
}

bool FrameCounter::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        ++m_frames;
    return false;
}

bool FrameCounter::waitForNextFrame(int timeoutMs)
{
    if (!m_widget)
        return false;
    // The count is taken before update(), so a paint delivered from here on ends the wait. A
    // hidden widget gets no paint event, and the wait then runs into its timeout.
    const int before = m_frames;
    m_widget->update();
    return testsupport::waitUntil([&] { return m_frames > before; }, timeoutMs);
}

void RoadTest::SetUp()
{
    qxfile::setContainerDirectory(m_container.path());
    // A value the settings cannot keep is a fault of the road's code.
    QXUserDefaults::setRefusalHandler([](const QString& key, const QVariant& value) {
        ADD_FAILURE() << "the settings refused " << value.typeName() << " for " << key.toStdString();
    });
    // Values stored by an earlier test would otherwise carry over into this one's window size and
    // first-launch state.
    for (const QString& key : { QXWindow::kQXCachedWindowSizeKey, QXWindow::kQXWindowSizeBeforeCloseKey, QXWindow::kQXFirstLaunchKey })
        QXUserDefaults::standard().remove(key);
    // The first-run onboarding is a road of its own: this user has seen it.
    QXOnboardingViewController::setSavedSettings({ { QXOnboardingViewController::kOnboardingAlreadyShownKey, true } });
}

void RoadTest::TearDown()
{
    // Goes first, so that a watcher whose window never came cannot start driving something while
    // the dialogs below are being closed.
    ShownWatcher::dropAll();
    // Closes nested modal dialogs from the front backwards. The limit of 8 keeps a dialog that
    // refuses to close from looping forever.
    for (int open = 0; open < 8 && QApplication::activeModalWidget(); ++open)
        QApplication::activeModalWidget()->close();
    if (isRunning())
        endApplication();
    // Cleared after the application has ended, so a value refused during closing still fails the
    // test.
    QXUserDefaults::setRefusalHandler({});
    qxfile::setContainerDirectory({});
}

void RoadTest::startApplication(const QStringList& paths)
{
    // A static initialiser runs once per process, so the engine is started a single time although
    // a test may launch the application again and again.
    static const bool engineStarted = [] {
        QXStandaloneEntry::configureProcess();
        QXStandaloneEntry::startEngine();
        return true;
    }();
    Q_UNUSED(engineStarted);
    m_controller = QXStandaloneEntry::launch(paths);
    // Replaces the real quit with a counter; otherwise a tested Ctrl+Q could end the test process
    // itself.
    m_controller->setQuitApplication([this] { ++m_quits; });
}

// Needs a started application, as the controller is used without a check; TearDown asks isRunning
// first.
void RoadTest::endApplication()
{
    // Quit requests caused by this cleanup must not reach the counter that tests compare.
    m_controller->setQuitApplication([] { });
    // Iterates over a copy, because closing a document may take it out of the controller's own
    // list during the loop.
    for (const auto& document : std::vector(m_controller->documents()))
        document->close();
    testsupport::waitUntil([&] { return m_controller->documents().empty(); }, 5000);
    m_controller.reset();
    // Comes after the controller is gone, so that settings written while it shut down are
    // included.
    QXUserDefaults::standard().synchronize();
}

std::shared_ptr<QXDocument> RoadTest::frontDocument() const
{
    return m_controller ? m_controller->currentMainModel() : nullptr;
}

QWidget* RoadTest::windowOf(const std::shared_ptr<QXDocument>& document)
{
    return document ? document->windowForSheet() : nullptr;
}

bool RoadTest::activate(QWidget* window)
{
    if (!window)
        return false;
    window->raise();
    window->activateWindow();
    // Sets Qt's own notion of the active window directly, for platforms where the window system
    // does not grant the request above.
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// Loaded here means three things in order: the document reports it, the hand mode is current, and
// the visible canvas has painted once more. The timeout covers the first two; the frame has its
// own.
bool RoadTest::waitForLoaded(const std::shared_ptr<QXDocument>& document, int timeoutMs)
{
    if (!document)
        return false;
    const bool loaded = testsupport::waitUntil([&] {
        const auto state = document->appState();
        return document->documentLoaded() && state && state->currentMode() == QXModeHand;
    }, timeoutMs);
    if (!loaded)
        return false;
    QWidget* window = windowOf(document);
    QXImageView* canvas = nullptr;
    for (QWidget* child : window ? window->findChildren<QWidget*>() : QList<QWidget*>())
        if (auto* view = dynamic_cast<QXImageView*>(child); view && view->isVisible())
            canvas = view;
    if (!canvas)
        return false;
    // A scroll area paints its content on the viewport, so the counter has to listen there and not
    // on the canvas widget.
    FrameCounter frames(canvas->viewport());
    return frames.waitForNextFrame();
}

bool RoadTest::waitUntilIdle(QWidget* window, int timeoutMs)
{
    return testsupport::waitUntil(
        [&] { return !QXProgress::isProgressActive(window) && !QApplication::activeModalWidget(); }, timeoutMs);
}

void RoadTest::press(QWidget* window, const QKeySequence& keys)
{
    // A window under a progress sheet (also while it fades out) takes no keys: a user waits for it to go.
    waitUntilIdle(window);
    // Keys go to the front window: a panel that closed may have left none active.
    if (QApplication::activeWindow() != window)
        activate(window);
    // A focused widget in another window must not receive the keys, so the window itself is the
    // fallback target.
    QWidget* focus = QApplication::focusWidget();
    QWidget* target = focus && focus->window() == window ? focus : window;
    // One chord is sent per call: of a sequence such as Ctrl+K, Ctrl+S this would press Ctrl+K
    // alone.
    const QKeyCombination key = keys[0];
    QTest::keyClick(target, key.key(), key.keyboardModifiers());
}

QString RoadTest::writeJpeg(const QString& name, int width, int height) const
{
    const QString path = pathOf(name);
    EXPECT_TRUE(fixtures::writeJpeg(path.toStdString(), width, height, fixtures::gradient(width, height)));
    return path;
}

QString RoadTest::pathOf(const QString& name) const
{
    return QDir(folder.path()).filePath(name);
}

bool chooseMenuItem(QWidget* window, const QString& menuTitle, const QString& itemTitle)
{
    auto* bar = window->findChild<QMenuBar*>();
    // The menu is never opened here, so the items' enabled state is refreshed by hand before it is
    // tested below.
    QXMainMenuController::shared().validateAllMenus();
    // Titles are compared without mnemonic marks, so "&Layers" matches "Layers". A missing bar, an
    // unknown title or a disabled item all end in false.
    for (QAction* entry : bar ? bar->actions() : QList<QAction*>())
        if (entry->menu() && entry->text().remove(u'&') == menuTitle)
            for (QAction* item : entry->menu()->actions())
                if (item->text().remove(u'&') == itemTitle && item->isEnabled()) {
                    item->trigger();
                    return true;
                }
    return false;
}

// ---- panels

namespace {

QAbstractItemView* shownList(QFileDialog* panel)
{
    for (const char* name : { "treeView", "listView" })
        if (auto* view = panel->findChild<QAbstractItemView*>(QLatin1String(name)); view && view->isVisible())
            return view;
    return nullptr;
}

QPoint centreOf(QAbstractItemView* view, const QModelIndex& index)
{
    // Scrolling comes first: the rectangle of an entry out of view lies outside the viewport, and
    // a click there would miss it.
    view->scrollTo(index);
    return view->visualRect(index).center();
}

} // namespace

void typeNameAndReturn(QFileDialog* panel, const QString& text)
{
    auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(field) << "the panel's name field";
    // Keys go to the active window's focus widget, as a user's do.
    panel->activateWindow();
    QApplication::setActiveWindow(panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    field->setFocus();
    // Select all and Backspace remove any name the panel proposes, which would otherwise be joined
    // with the typed text.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Qt's file dialog fills its model in the background, so the rows are searched again until the
// name turns up or ten seconds pass. The result is an invalid index on timeout, which callers must
// check.
QModelIndex entryOf(QFileDialog* panel, const QString& name)
{
    QModelIndex found;
    testsupport::waitUntil([&] {
        QAbstractItemView* view = shownList(panel);
        if (!view || !view->model())
            return false;
        // Rows are counted under the view's root index, the folder on show, and not under the
        // model's top level.
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex index = view->model()->index(row, 0, root);
            if (index.data().toString() == name)
                found = index;
        }
        return found.isValid();
    }, 10000);
    return found;
}

bool clickEntry(QFileDialog* panel, const QString& name)
{
    const QModelIndex index = entryOf(panel, name);
    QAbstractItemView* view = shownList(panel);
    if (!index.isValid() || !view)
        return false;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(view, index));
    // The answer is whether the entry really became selected, not merely that a click was sent.
    return view->selectionModel()->isSelected(index);
}

bool doubleClickEntry(QFileDialog* panel, const QString& name)
{
    const QModelIndex index = entryOf(panel, name);
    QAbstractItemView* view = shownList(panel);
    if (!index.isValid() || !view)
        return false;
    // The position is worked out once, so that the selecting click and the double click land on
    // the same point.
    const QPoint at = centreOf(view, index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    testsupport::doubleClick(view->viewport(), at);
    return true;
}

void clickAcceptButton(QFileDialog* panel)
{
    auto* buttons = panel->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_TRUE(buttons);
    // The button is found by its standard role, which follows the panel's accept mode, and not by
    // its label.
    QPushButton* accept = buttons->button(panel->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                           : QDialogButtonBox::Open);
    ASSERT_TRUE(accept && accept->isEnabled()) << "the panel's accept button";
    QTest::mouseClick(accept, Qt::LeftButton);
}

bool clickButton(QMessageBox* box, const QString& title)
{
    if (!box)
        return false;
    for (QAbstractButton* button : box->buttons())
        if (button->text().remove(u'&') == title) {
            QTest::mouseClick(button, Qt::LeftButton);
            // Leaves the loop straight after the click, which may close the box and take its
            // buttons along.
            return true;
        }
    return false;
}

QByteArray leadingBytes(const QString& path, int count)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, and a short one gives what it has: asking
    // 8 bytes of a 3-byte file returns 3.
    return file.open(QIODevice::ReadOnly) ? file.read(count) : QByteArray();
}

} // namespace road
