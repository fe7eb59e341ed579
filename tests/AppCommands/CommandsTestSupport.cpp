/*
 * Builds and tears down what the command tests share: a JPEG in a temporary folder, a document
 * bound to a processor that has read it, and a log of received notifications. The observers made
 * by `watch` append to `posted`, which `posts` and `lastInfo` search afterwards, so a test has to
 * call `watch` before it runs the command whose notifications it counts.
 */
#include "CommandsTestSupport.h"

#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/Commands/QXUserInterfaceService.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXZivezor18Processor.h"
#include "QXCore/QXCoreInjectorService.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "TestSupport.h"

namespace commandstest {

void CommandsTest::SetUpTestSuite()
{
    QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
    qxcommands::registerCommandClasses();
}

void CommandsTest::SetUp()
{
    imagePath = QString::fromStdString(folder.file("photo.jpg"));
    ASSERT_TRUE(fixtures::writeJpeg(imagePath.toStdString(), kWidth, kHeight, fixtures::gradient(kWidth, kHeight)));
    document = makeDocument();
    processor = document->imageProcessor();
    ASSERT_TRUE(processor && processor->isLoaded());
    ASSERT_TRUE(document->reaction() && document->validator() && document->documentCommands());
}

void CommandsTest::TearDown()
{
    // The callbacks capture `this` and write to `posted`, so they go first and cannot record what
    // closing the document posts.
    observers.clear();
    // The rule service is shared, so rules loaded by one test would otherwise reach the next.
    QXUserInterfaceService::sharedInstance().reloadRulesFromPath({});
    if (document)
        document->close();
    testsupport::spinEventLoop(10);
}

std::shared_ptr<QXDocument> CommandsTest::makeDocument()
{
    auto made = QXDocument::create();
    auto images = QXRavxProcessor::createWithURL<QXZivezor18Processor>(imagePath);
    made->setImageProcessor(images);
    // The processor records into the document's own history, which is how `history()` sees layers
    // created directly through `processor`.
    images->setHistoryManager(made->historyManager());
    enterMode(made, QXModeHand);
    return made;
}

void CommandsTest::enterMode(quint64 mode)
{
    enterMode(document, mode);
}

void CommandsTest::enterMode(const std::shared_ptr<QXDocument>& target, quint64 mode)
{
    target->appState()->transitStartWithRelease(mode);
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_EQ(target->appState()->currentMode(), mode);
    // History registrations of one pass are one step; let the pass end.
    testsupport::spinEventLoop(5);
}

void CommandsTest::watch(const QString& name, const void* sender)
{
    observers.emplace_back(name, sender,
                           [this](const QXNotification& notification) { posted.emplace_back(notification.name, notification.userInfo); });
}

int CommandsTest::posts(const QString& name) const
{
    // Entries keep no sender, so posts from two watched senders of one name add up.
    return int(std::count_if(posted.begin(), posted.end(), [&](const auto& entry) { return entry.first == name; }));
}

QVariantMap CommandsTest::lastInfo(const QString& name) const
{
    // Searches from the newest entry. A name without posts gives an empty map, whose values read
    // as 0 or false.
    for (auto it = posted.rbegin(); it != posted.rend(); ++it)
        if (it->first == name)
            return it->second;
    return {};
}

void CommandsTest::useRules(const QVariantMap& rules)
{
    const QString path = QString::fromStdString(folder.file("rules.plist"));
    ASSERT_TRUE(QXPropertyList::writeFile(path, rules));
    QXUserInterfaceService::sharedInstance().reloadRulesFromPath(path);
}

} // namespace commandstest
