/*
 * Follows a document from getting its location to a finished, failed, cancelled or skipped load,
 * and on to its release after closing. Loads finish through the event loop, so the tests start
 * one, wait, and then look at the processor, the history, the alerts and the notifications. Hooks
 * for the failure ending, the application exit and the plugin terminator replace effects that
 * would otherwise end the test program. A recurring check is that history registration, which a
 * load switches off, is on again however the load ends.
 */
#include "DocumentTestSupport.h"

#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationObserver.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/Services/Workspaces/QXWorkspace.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "tests/common/TestSupport.h"

#include <QScopeGuard>

using namespace documenttest;

namespace {

class DocumentLoadingTest : public DocumentTest { };

struct OpenCase {
    const char* name;
    int width;
    int height;
    const char* format; // jpeg, png, tiff, dng or garbage
    const char* alertText; // empty: loads
};

} // namespace

TEST_F(DocumentLoadingTest, OpenedFilesLoadOrCloseOnlyTheirOwnDocument)
{
    // The two size failures each have one side at 49 and the other at or above 50, so a long side
    // of 1000 does not make up for a narrow one. The garbage row has no size because its bytes are
    // no image.
    const OpenCase cases[] = {
        { "fifty.jpg", 50, 50, "jpeg", "" },
        { "raw.dng", 64, 64, "dng", "" },
        { "narrow.png", 49, 1000, "png", "Incorrect image size" },
        { "short.tif", 50, 49, "tiff", "Incorrect image size" },
        { "broken.jpg", 0, 0, "garbage", "The file \"broken.jpg\" could not be opened." },
    };
    // This document stays open through the whole loop, to show that a failed load closes nothing
    // but its own document.
    auto keeper = openImage(writeJpeg(QStringLiteral("keeper.jpg"), 64, 64));
    ASSERT_TRUE(waitForLoad(keeper));
    int endings = 0;
    // The installed ending takes the place of quitting the application and counts how often a
    // failed load got that far.
    QXDocument::setLoadFailureEnding([&](QXDocument&) { ++endings; });

    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QString::fromLatin1(c.name));
        const std::string p = path.toStdString();
        const std::string format = c.format;
        bool written = false;
        if (format == "jpeg")
            written = fixtures::writeJpeg(p, c.width, c.height, fixtures::gradient(c.width, c.height));
        else if (format == "png")
            written = fixtures::writePng(p, c.width, c.height, fixtures::gradient(c.width, c.height));
        else if (format == "tiff")
            written = fixtures::writeTiff(p, c.width, c.height, fixtures::gradient(c.width, c.height));
        else if (format == "dng")
            written = fixtures::writeDng(p, c.width, c.height, fixtures::solid(0.3f, 0.4f, 0.5f));
        else
            written = fixtures::writeBytes(p, fixtures::garbage(4096, 7));
        ASSERT_TRUE(written);

        // Taken before the open, so that the check below asks for exactly one more ending in this
        // case, whatever earlier rows added.
        const int endingsBefore = endings;
        auto document = openImage(path);
        const bool loaded = waitForLoad(document);
        if (QString::fromLatin1(c.alertText).isEmpty()) {
            EXPECT_TRUE(loaded);
            // The canvas takes the pixel size of the image, for example 50 by 50 for fifty.jpg.
            EXPECT_EQ(document->imageProcessor()->canvasSize(), QSizeF(c.width, c.height));
            EXPECT_EQ(document->appState()->currentMode(), quint64(QXModeHand));
            EXPECT_EQ(document->imageProcessor()->initialLayer()->name(), QString::fromLatin1(c.name))
                << "an unnamed initial layer takes the image's name";
            continue;
        }
        EXPECT_FALSE(loaded);
        // The alert is already up when the wait reports the failure, so it can be read here
        // without another wait.
        QMessageBox* box = visibleMessageBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QString::fromLatin1(c.alertText));
        EXPECT_FALSE(document->isClosed()) << "the document closes only after the alert was answered";
        EXPECT_TRUE(clickMessageBoxButton(box, QStringLiteral("OK")));
        // The ending does not run inside the click but later from the event loop, so it has to be
        // waited for.
        EXPECT_TRUE(testsupport::waitUntil([&] { return endings == endingsBefore + 1; }));
        EXPECT_TRUE(document->isClosed());
        EXPECT_FALSE(keeper->isClosed()) << "other documents stay open";
        // The load switched registration off; the failure path has to switch it on again as well.
        EXPECT_FALSE(document->historyManager()->disableHistoryRegistration());
    }
}

// Without an ending installed, a failed open quits the application with its own status only
// when it was the last document; a host's round trip is cancelled instead.
TEST_F(DocumentLoadingTest, AFailedOpenQuitsOnlyAsTheLastDocumentAndCancelsAHostsRoundTrip)
{
    const struct {
        const char* name;
        bool otherOpen;
        bool pluginMode;
        QList<int> exits;
        int cancels;
    } cases[] = {
        { "the last document", false, false, { QXDocument::kLoadFailedExitStatus }, 0 },
        { "another document open", true, false, {}, 0 },
        { "a host's image", false, true, {}, 1 },
    };
    const QString broken = file(QStringLiteral("broken.jpg"));
    ASSERT_TRUE(fixtures::writeBytes(broken.toStdString(), fixtures::garbage(4096, 7)));
    QList<int> exits;
    int cancels = 0;
    // An empty function removes an installed ending, so the built-in choice between quitting,
    // staying and cancelling is what runs.
    QXDocument::setLoadFailureEnding({});
    QXDocument::setApplicationExitForTesting([&](int status) { exits << status; });
    QXSPluginModeManager::setTerminatorForTesting([&] { ++cancels; });
    // The hooks refer to exits and cancels by reference. The guard is declared after both and so
    // runs before they are destroyed, also when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([] {
        QXDocument::setApplicationExitForTesting({});
        QXSPluginModeManager::setTerminatorForTesting({});
        QXSPluginModeManager::resetSharedManagerForTesting({});
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exits.clear();
        cancels = 0;
        // Plugin mode is decided from an argument list: with the mode argument and the image path
        // the manager acts for a host, with an empty list it does not. It is reset in each round
        // so that the previous mode does not carry over.
        QXSPluginModeManager::resetSharedManagerForTesting(
            c.pluginMode ? QStringList { "app", QXSPluginModeManager::PluginModeArgument, broken } : QStringList {});
        std::shared_ptr<QXDocument> keeper;
        if (c.otherOpen) {
            keeper = openImage(writeJpeg(QStringLiteral("keeper.jpg"), 64, 64));
            ASSERT_TRUE(waitForLoad(keeper));
        }
        auto document = openImage(broken);
        ASSERT_FALSE(waitForLoad(document));
        QMessageBox* box = visibleMessageBox();
        ASSERT_TRUE(box);
        ASSERT_TRUE(clickMessageBoxButton(box, QStringLiteral("OK")));
        ASSERT_TRUE(testsupport::waitUntil([&] { return document->isClosed(); }));
        // The ending runs a while after the close; a mark queued after it tells it has run.
        bool marked = false;
        // Waiting for exits to change would not do, since two of the three rows expect it to stay
        // empty.
        qxdispatch::afterMs(QXDocument::kFailureEndingDelayMs, [&] { marked = true; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return marked; }));
        EXPECT_EQ(exits, c.exits);
        EXPECT_EQ(cancels, c.cancels);
        // An open keeper would count as another document in the next round and change what that
        // round expects.
        if (keeper)
            keeper->close();
    }
}

TEST_F(DocumentLoadingTest, APlainImageGetsTheDefaultWorkspace)
{
    QXIPEffectsProvider::sharedEffectsProvider();
    // The default must be stored before the image is opened, because the load is what applies it
    // to the active layer.
    ASSERT_TRUE(QXWorkspaceService::saveDefaultWorkspaceByIdentifier(QXWorkspaceService::kEssentialsWorkspaceIdentifier));
    auto document = openImage(writeJpeg(QStringLiteral("plain.jpg"), 64, 64));
    ASSERT_TRUE(waitForLoad(document));
    const auto active = document->imageProcessor()->activeIPLayer();
    ASSERT_TRUE(active);
    ASSERT_TRUE(active->workspace());
    EXPECT_EQ(active->workspace()->identifier(), QXWorkspaceService::kEssentialsWorkspaceIdentifier);
    // The workspace was applied during the load, yet the level is still 0, so a user has nothing
    // to undo in a freshly opened image.
    EXPECT_EQ(document->historyManager()->currentLevelOfHistory(), 0u) << "loading registers no step";
}

TEST_F(DocumentLoadingTest, AReplacedProcessorEndsTheLoadAsCancelled)
{
    auto document = QXDocument::create();
    document->setURL(QUrl::fromLocalFile(writeJpeg(QStringLiteral("a.jpg"), 80, 60)));
    const auto history = document->historyManager();
    ASSERT_FALSE(history->disableHistoryRegistration());
    QStringList posted;
    // All three observers listen to this document's object and append to one list, so the list
    // shows the order of the notifications as well as their number.
    QXNotificationObserver started(QXDocumentNotification::loadStarted(), document->documentObject(),
        [&](const QXNotification& n) { posted.append(n.name); });
    QXNotificationObserver cancelled(QXDocumentNotification::loadCancelled(), document->documentObject(),
        [&](const QXNotification& n) { posted.append(n.name); });
    QXNotificationObserver loaded(QXDocumentNotification::loadCompleted(), document->documentObject(),
        [&](const QXNotification& n) { posted.append(n.name); });

    int completions = 0;
    document->load([&] { ++completions; });
    EXPECT_TRUE(history->disableHistoryRegistration()) << "registration is off while the image is read";
    // The image is still being read at this point, as the check above shows. Replacing the
    // processor now leaves that read with no processor to deliver to, and the load has to end as
    // cancelled.
    document->setImageProcessor(QXRavxProcessor::create());
    ASSERT_TRUE(testsupport::waitUntil([&] { return completions > 0; }));
    // A further 50 ms gives a second completion or a late notification time to arrive; without it
    // the counts below could pass too early.
    testsupport::spinEventLoop(50);
    EXPECT_EQ(completions, 1);
    // A cancelled load posts no completed notification, although the completion callback of load()
    // still runs once.
    EXPECT_EQ(posted, QStringList({ QXDocumentNotification::loadStarted(), QXDocumentNotification::loadCancelled() }));
    EXPECT_FALSE(history->disableHistoryRegistration()) << "the registration count is back where it started";
    EXPECT_FALSE(visibleMessageBox());
}

TEST_F(DocumentLoadingTest, TheOnboardingTakesTheLocationWithoutALoad)
{
    auto document = QXDocument::create();
    windows.push_back(std::make_unique<QWidget>());
    // The qualified name calls the base class's own function directly and passes by any override
    // in QXDocument, so only the plain registration of the window takes place.
    document->QXPlatformDocument::addWindowController(windows.back().get());
    // A mode change takes two calls, a start and a release; the check after them makes sure that
    // the onboarding mode is really current before the location is set.
    document->appState()->transitStart(QXModeOnboarding);
    document->appState()->transitRelease(QStringLiteral("test"));
    ASSERT_EQ(document->appState()->currentMode(), quint64(QXModeOnboarding));
    QVariantMap info;
    // The observer has to exist before setURL, because the notification is sent during that call:
    // the type name is checked right after it, with no turn of the event loop between.
    QXNotificationObserver notice(QXDocumentNotification::kQXOnboardingAutoCompleteNotification,
        document->appState().get(), [&](const QXNotification& n) { info = n.userInfo; });
    document->setURL(QUrl::fromLocalFile(writeJpeg(QStringLiteral("b.jpg"), 60, 60)), QStringLiteral("public.jpeg"));
    EXPECT_EQ(info.value(QXDocumentNotification::kQXTypeNameKey).toString(), QStringLiteral("public.jpeg"));
    // Gives a wrongly started load time to create a processor before its absence is checked.
    testsupport::spinEventLoop(100);
    EXPECT_FALSE(document->imageProcessor()) << "no load while the onboarding shows";
    EXPECT_EQ(document->originalImageName(), QStringLiteral("b.jpg"));

    document->setURL(QUrl::fromLocalFile(file(QStringLiteral("other.jpg"))));
    EXPECT_EQ(document->originalImageName(), QStringLiteral("b.jpg")) << "a set location is kept";
}

// Closing lets go of the picture: nothing the document made keeps its processor, its layers or
// their effects alive.
TEST_F(DocumentLoadingTest, AClosedDocumentLetsGoOfItsImages)
{
    QXIPEffectsProvider::sharedEffectsProvider();
    ASSERT_TRUE(QXWorkspaceService::saveDefaultWorkspaceByIdentifier(QXWorkspaceService::kEssentialsWorkspaceIdentifier));
    // Weak pointers watch the three objects without keeping them alive. A strong pointer held here
    // would make the checks at the end fail by itself.
    std::weak_ptr<QXRavxProcessor> processor;
    std::weak_ptr<QXIPLayer> layer;
    std::weak_ptr<QXDocument> weakDocument;
    {
        auto document = openImage(writeJpeg(QStringLiteral("closed.jpg"), 64, 64));
        ASSERT_TRUE(waitForLoad(document));
        processor = document->imageProcessor();
        layer = document->imageProcessor()->activeIPLayer();
        // Without a live layer at this point the final check on it would pass without proving
        // anything.
        ASSERT_FALSE(layer.expired());
        weakDocument = document;
        document->close();
        // The fixture owns the windows, so they are destroyed here along with the document, before
        // the wait for its release.
        windows.clear();
    }
    // The result of the wait is not used: after at most five seconds the three separate checks
    // tell which object is still held.
    testsupport::waitUntil([&] { return processor.expired() && layer.expired() && weakDocument.expired(); }, 5000);
    EXPECT_TRUE(weakDocument.expired());
    EXPECT_TRUE(processor.expired());
    EXPECT_TRUE(layer.expired());
}
