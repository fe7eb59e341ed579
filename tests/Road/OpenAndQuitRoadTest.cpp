// A project package opens as one document on every road a user takes to it, and quitting with
// several windows asks what the desktop's convention asks.
#include "RoadHarness.h"

#include "Classes/Application/MainView/StartScreen/QXOpenImageController.h"
#include "Classes/Document/Base/QXFileWrapper.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Platform/QXUUID.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "tests/common/TestSupport.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>

using namespace road;

namespace {

// Both helpers report failures with EXPECT rather than ASSERT: they return a value, and gtest's
// fatal assertions can only leave a void function. A failed wait therefore lets the test run on,
// with the failure recorded.
class OpenAndQuitRoadTest : public RoadTest {
protected:
    // A photo opened from the command line and turned once: an edited document.
    std::shared_ptr<QXDocument> openEdited(const QString& name)
    {
        // Needs a running application. The wait compares the document's original path with this
        // photo, so a document that was already in front and loaded cannot satisfy it.
        const QString photo = writeJpeg(name, 200, 120);
        const auto before = application().documents().size();
        application().applicationOpenFiles({ photo });
        EXPECT_TRUE(testsupport::waitUntil([&] {
            const auto document = frontDocument();
            return document && document->originalImagePath() == photo && document->documentLoaded()
                && document->appState()->currentMode() == QXModeHand;
        }, 20000));
        const auto document = frontDocument();
        // The count may stay the same, because a photo can take over the empty start document. In
        // the quit test the first photo keeps it at 1 and the second makes it 2.
        EXPECT_TRUE(application().documents().size() >= before);
        EXPECT_TRUE(activate(windowOf(document)));
        press(windowOf(document), QKeySequence(Qt::ControlModifier | Qt::Key_BracketRight));
        EXPECT_TRUE(testsupport::waitUntil([&] { return document->isDocumentEdited(); }, 5000));
        return document;
    }

    // A saved project of a turned photo, the program ended after it; its history level.
    quint64 makeProject(const QString& project)
    {
        startApplication();
        const auto document = openEdited(QStringLiteral("photo.jpg"));
        bool saved = false;
        // Set before the save, since the road test later expects the reopened project to stand at
        // the same history level as the document saved here.
        document->setNeedSaveFullHistory(true);
        document->saveToURL(QUrl::fromLocalFile(project), QXDocument::kQXProjectDocumentType,
            [&](bool ok, const QXError&) { saved = ok; });
        // The callback writes to a local by reference, so the function has to stay here until the
        // save has reported back.
        EXPECT_TRUE(testsupport::waitUntil([&] { return saved; }, 20000));
        // Read while the document is still open; endApplication closes it and drops the
        // controller.
        const quint64 level = document->historyManager()->currentLevelOfHistory();
        endApplication();
        return level;
    }
};

// Qt's own file dialog holds a tree view and a list view under these object names and shows one of
// them at a time, so visibility decides which one gets the key. Null when neither is showing.
QAbstractItemView* listOf(QFileDialog* panel)
{
    for (const char* name : { "treeView", "listView" })
        if (auto* view = panel->findChild<QAbstractItemView*>(QLatin1String(name)); view && view->isVisible())
            return view;
    return nullptr;
}

} // namespace

// The project is made once, in a run of its own, and then each table entry opens it in a freshly
// started application. The checks after the walk are shared, so a new road needs no more than a
// name and a function.
TEST_F(OpenAndQuitRoadTest, AProjectPackageOpensAsOneDocumentOnEveryRoad)
{
    const QString project = pathOf(QStringLiteral("trip.zvrn"));
    const quint64 level = makeProject(project);
    // The package is a directory, which is what makes these roads differ: a file panel could step
    // into it, and a path to it may end in a slash.
    ASSERT_TRUE(QFileInfo(project).isDir());
    const QString folderPath = folder.path();
    using Road = std::function<void(QXZevDocumentController& application, QWidget* window)>;
    // Turns a function that drives the panel into a Road. The inner lambda copies it, because the
    // Road is called long after throughPanel has returned.
    const auto throughPanel = [](std::function<void(QFileDialog*)> drive) -> Road {
        return [drive](QXZevDocumentController&, QWidget* window) {
            // The watcher has to be waiting before Ctrl+O is sent: a modal panel may run its own
            // event loop inside that key click, and code after it would then come too late. The
            // watcher deletes itself once it has driven the panel.
            new ShownWatcher([](QWidget* widget) { return qobject_cast<QFileDialog*>(widget) != nullptr; },
                [drive](QWidget* widget) { drive(qobject_cast<QFileDialog*>(widget)); });
            QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
        };
    };
    const struct {
        const char* name;
        Road walk;
    } roads[] = {
        { "selected, then Open", throughPanel([](QFileDialog* panel) {
              ASSERT_TRUE(clickEntry(panel, QStringLiteral("trip.zvrn")));
              clickAcceptButton(panel);
          }) },
        { "double-clicked", throughPanel([](QFileDialog* panel) { ASSERT_TRUE(doubleClickEntry(panel, QStringLiteral("trip.zvrn"))); }) },
        { "selected, then Return", throughPanel([](QFileDialog* panel) {
              ASSERT_TRUE(clickEntry(panel, QStringLiteral("trip.zvrn")));
              QTest::keyClick(listOf(panel), Qt::Key_Return);
          }) },
        { "its path typed", throughPanel([project](QFileDialog* panel) { typeNameAndReturn(panel, project); }) },
        { "its name typed", throughPanel([](QFileDialog* panel) { typeNameAndReturn(panel, QStringLiteral("trip.zvrn")); }) },
        { "dropped on the start screen", [project](QXZevDocumentController&, QWidget* window) {
              QXOpenImageController* start = nullptr;
              for (QWidget* child : window->findChildren<QWidget*>())
                  if (auto* found = dynamic_cast<QXOpenImageController*>(child); found && found->isVisible())
                      start = found;
              ASSERT_TRUE(start) << "the start screen";
              QMimeData data;
              data.setUrls({ QUrl::fromLocalFile(project) });
              const QPoint at = start->rect().center();
              // Qt hands a drop to a widget only after the drag was accepted, so the enter event
              // goes first and is checked. Both events are sent synchronously, which lets the mime
              // data live on the stack.
              QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
              QApplication::sendEvent(start, &enter);
              ASSERT_TRUE(enter.isAccepted()) << "the start screen takes the package";
              QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
              QApplication::sendEvent(start, &drop);
          } },
        { "handed over as a folder", [project](QXZevDocumentController& application, QWidget*) {
              // The trailing slash is the point of this road: the shared check below still expects
              // the document's path without it.
              application.applicationOpenFiles({ project + u'/' });
          } },
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // The panel roads rely on the panel opening in this folder, as they look for the entry by
        // its bare name or type just "trip.zvrn". It is set before the start, again for each road.
        QXUserDefaults::standard().setValue(QXDocumentController::kQXOpenDocumentDirURL, QUrl::fromLocalFile(folderPath));
        // A save killed earlier left its hidden folder beside the project: the open clears it.
        const QString leftover = pathOf(QStringLiteral(".trip.zvrn.%1.saving").arg(qxNewUUIDString()));
        // The inner folder keeps the leftover from being empty, so an attempt to remove it as an
        // empty directory would not be enough. A new UUID gives each pass its own name.
        ASSERT_TRUE(QDir().mkpath(leftover + QStringLiteral("/Contents")));
        startApplication();
        const auto document = frontDocument();
        ASSERT_TRUE(document);
        ASSERT_TRUE(activate(windowOf(document)));
        road.walk(application(), windowOf(document));
        // This is the pointer taken before the walk. Together with the count of 1 below, it shows
        // that the project went into the existing document and not into a second window.
        ASSERT_TRUE(waitForLoaded(document)) << "the start screen's document takes the project";
        EXPECT_EQ(application().documents().size(), 1u);
        EXPECT_EQ(document->fileURL().toLocalFile(), project);
        EXPECT_EQ(document->historyManager()->currentLevelOfHistory(), level);
        EXPECT_EQ(document->imageProcessor()->orientation(), 6u) << "the turn is back";
        EXPECT_FALSE(QFileInfo::exists(leftover));
        endApplication();
    }
}

// Quitting with two windows: nothing asked when nothing is edited; "No" quits without a question
// per document; "Yes" asks about each edited one in turn, and its Cancel keeps the program running.
TEST_F(OpenAndQuitRoadTest, QuittingWithTwoWindowsAsksAsTheDesktopDoes)
{
    // Only the opening words of each text are kept; QStringList::filter matches by substring, so
    // whatever follows them does not matter.
    const QString prompt = QStringLiteral("You have more than 1 ");
    const QString question = QStringLiteral("Do you want to save the changes");
    struct Case {
        const char* name;
        bool edited;
        QStringList answers; // to the quit prompt, then to each save question
        // Expected rise of the quit counter in this pass: 1 when the program would have ended, 0
        // when Cancel stopped it.
        int quits;
        int questions;
    };
    // In the last row three boxes are answered: the prompt with "Yes", then one question for each
    // of the two edited documents. That gives 1 prompt, 2 questions and 1 quit.
    const Case cases[] = {
        { "nothing edited", false, {}, 1, 0 },
        { "No", true, { QStringLiteral("No") }, 1, 0 },
        { "Yes, then Cancel", true, { QStringLiteral("Yes"), QStringLiteral("Cancel") }, 0, 1 },
        { "Yes, then Don't Save twice", true, { QStringLiteral("Yes"), QStringLiteral("Don't Save"), QStringLiteral("Don't Save") }, 1, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startApplication();
        std::shared_ptr<QXDocument> first, second;
        // Either branch has to end with two documents. The first photo takes over the start
        // document, while the unedited case keeps that one and adds an untitled one.
        if (c.edited) {
            first = openEdited(QStringLiteral("one.jpg"));
            second = openEdited(QStringLiteral("two.jpg"));
        } else {
            first = frontDocument();
            application().openUntitledDocumentAndDisplay(true, nullptr);
        }
        ASSERT_EQ(application().documents().size(), 2u);
        QStringList asked;
        int answered = 0;
        // Arms a watcher for one message box and, while answers remain, calls itself for the next.
        // For "Yes, then Cancel", the prompt raises answered to 1 and arms again; the save
        // question raises it to 2 and arms nothing more.
        std::function<void()> answerNext = [&] {
            whenShown<QMessageBox>([&](QMessageBox* box) {
                asked << box->text();
                const QString answer = c.answers.value(answered++);
                // The next watcher is armed before the click, because the click may bring up the
                // following box before it returns.
                if (answered < c.answers.size())
                    answerNext();
                EXPECT_TRUE(clickButton(box, answer)) << answer.toStdString() << " on " << box->text().toStdString();
            });
        };
        if (!c.answers.isEmpty())
            answerNext();
        // The counter belongs to the fixture and keeps rising from pass to pass, so each case
        // compares with its value just before Ctrl+Q.
        const int before = quitRequests();
        press(windowOf(frontDocument()), QKeySequence(Qt::ControlModifier | Qt::Key_Q));
        // Both conditions are needed: with Cancel the quit difference is 0 from the start, so the
        // answers hold the wait, and with nothing edited there are no answers, so the quit does.
        testsupport::waitUntil([&] { return answered == c.answers.size() && quitRequests() - before == c.quits; }, 10000);
        EXPECT_EQ(quitRequests() - before, c.quits);
        EXPECT_EQ(answered, c.answers.size()) << asked.join(u'|').toStdString();
        EXPECT_EQ(asked.filter(prompt).size(), c.answers.isEmpty() ? 0 : 1);
        EXPECT_EQ(asked.filter(question).size(), c.questions);
        EXPECT_EQ(application().documents().size(), c.quits ? 0u : 2u);
        endApplication();
    }
}
