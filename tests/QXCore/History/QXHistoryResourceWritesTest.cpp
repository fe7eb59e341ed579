/*
 * Checks that nothing uses a resource file before its background write has finished. A Gate holds
 * the write back and opens it from another thread after a delay, so a use that does not wait is
 * caught with the file still unwritten. The tests start a gated write, arrange the opening and
 * only then use the history, because the use blocks the test's own thread. The last test turns
 * background writing off and expects the write's result from the call itself.
 */
#include "QXHistoryTestFixture.h"

#include "QXCore/Services/History/QXClearHistoryHelper.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXUUID.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "tests/common/TestSupport.h"

namespace {

// Gives an empty array for a file that cannot be opened, so compare with content that is not
// empty.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A write held back until another thread opens the gate, a while after the waiter was
// called: whatever the waiter reads was made by the write it waited for.
class Gate {
public:
    // Destroying a thread that is still joinable would end the program, and the opener uses
    // m_opened until it is done.
    ~Gate()
    {
        if (m_opener.joinable())
            m_opener.join();
    }
    // Call it once per gate, as a promise hands out its future a single time. Sharing the future
    // keeps the lambda copyable. The lambda also holds `this`, so the gate has to outlive the
    // write.
    QXHistoryManagerProtocol::QXResourceWrite write(const QByteArray& content)
    {
        return [future = m_opened.get_future().share(), content, this](const QString& path) {
            future.wait();
            // Set after the file is complete, so written() returning true means that the bytes are
            // there. It is atomic because the writer and the test run on different threads.
            m_written = qxfile::atomicWrite(path, content);
            return m_written.load();
        };
    }
    // Also once per gate: assigning to a thread that is still joinable ends the program.
    void openSoon()
    {
        m_opener = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            m_opened.set_value();
        });
    }
    bool written() const { return m_written; }

private:
    std::promise<void> m_opened;
    std::thread m_opener;
    std::atomic<bool> m_written { false };
};

} // namespace

class HistoryResourceWrites : public QXHistoryTestFixture {
protected:
    void SetUp() override
    {
        QXHistoryTestFixture::SetUp();
        fresh();
    }
    // A new history writing in the background, and a new name for the file.
    void fresh()
    {
        // A test may have reset the history to end it; the processor then has to be given the new
        // one.
        if (!history) {
            history = std::make_unique<QXHistoryManager>();
            processor->setHistoryManager(*history);
        }
        history->setWritesResourcesInBackground(true);
        name = qxNewUUIDString() + QStringLiteral(".ravxcompressedimagedata");
        path = history->resourcesPath() + QLatin1Char('/') + name;
    }
    // The state of the current level uses the file, as a layer's state names its texture.
    void useTheFile()
    {
        // Makes the file part of the state that the next edit() registers, so the one-step folder
        // has a reason to include it.
        processor->document.insert(QXClearHistoryHelper::kLayersKey,
            QVariantList { QVariantMap { { QXClearHistoryHelper::kHistoryTextureNameKey, name } } });
    }

    QString name;
    QString path;
    const QByteArray content = QByteArray(4096, 'p');
};

// Runs one gated write for each kind of use and checks that the use returns after the write, with
// the file then whole or gone.
TEST_F(HistoryResourceWrites, EveryUseOfTheFilesWaitsForTheWriteOnItsWay)
{
    struct Case {
        const char* what;
        std::function<void()> use;
        bool fileStays;
    };
    const Case cases[] = {
        { "undo", [this] { history->undo(); }, true },
        { "the package's dictionary",
          [this] {
              const QVariantMap dictionary = history->historyDictWithResourcesData(true);
              EXPECT_EQ(dictionary.value(kQXHistoryResourcesDictKey).toMap().value(name).toByteArray(), content)
                  << "a save stores the whole file";
          },
          true },
        { "the one-step folder",
          [this] {
              history->makeOneStepHistoryFolderIfNeaded();
              EXPECT_EQ(contentOf(history->oneStepHistoryPath() + QStringLiteral("/resources/") + name), content);
          },
          true },
        { "the size",
          [this] {
              std::optional<qint64> size;
              history->historySizeInBytesAllSteps(true, [&size](qint64 bytes) { size = bytes; });
              ASSERT_TRUE(testsupport::waitUntil([&size] { return size.has_value(); }));
              EXPECT_GE(*size, content.size());
          },
          true },
        { "a removal", [this] { history->deleteTextureWithName(name); }, false },
        { "the history's end", [this] { history.reset(); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ends the old history first, so that each case begins with an empty one and a file name
        // not used before.
        history.reset();
        fresh();
        useTheFile();
        edit(QStringLiteral("A"));
        // Fetched now because the last case destroys the history.
        const QString folder = history->historyPath();
        Gate gate;
        // True here means that the write was accepted; the gate is still shut.
        ASSERT_TRUE(history->writeResourceFile(name, gate.write(content)));
        EXPECT_FALSE(QFileInfo::exists(path)) << "made off the caller's thread";
        // Must come before the use. That blocks this thread until the gate opens, and nobody else
        // would open it.
        gate.openSoon();
        c.use();
        EXPECT_TRUE(gate.written());
        if (c.fileStays)
            EXPECT_EQ(contentOf(path), content);
        else
            EXPECT_FALSE(QFileInfo::exists(path)) << "never made again once removed";
        if (!history) {
            EXPECT_FALSE(QFileInfo::exists(folder));
            fresh();
        }
    }
}

TEST_F(HistoryResourceWrites, AFileTakenBeforeItIsMadeIsFoundWhole)
{
    // No file is ever made at this path. It serves as the key by which the cached file is found
    // later.
    const QString source = QDir::tempPath() + QStringLiteral("/never-written-") + qxNewUUIDString() + QStringLiteral(".tiff");
    Gate gate;
    const std::optional<QString> taken = history->takeTextureFileIntoCache(source, gate.write(content));
    ASSERT_TRUE(taken);
    EXPECT_EQ(QFileInfo(*taken).absolutePath(), history->resourcesPath());
    EXPECT_TRUE(taken->endsWith(QStringLiteral(".tiff")));
    gate.openSoon();
    // A look-up waits for the file rather than finding it gone and forgetting it.
    EXPECT_EQ(history->cachedPathForTextureWithPath(source), taken);
    EXPECT_EQ(contentOf(*taken), content);
    EXPECT_FALSE(QFileInfo::exists(source));
}

TEST_F(HistoryResourceWrites, WithoutBackgroundWritesTheFileIsMadeInTheCall)
{
    history->setWritesResourcesInBackground(false);
    EXPECT_TRUE(history->writeResourceFile(name, [this](const QString& at) { return qxfile::atomicWrite(at, content); }));
    EXPECT_EQ(contentOf(path), content);
    EXPECT_FALSE(history->writeResourceFile(qxNewUUIDString(), [](const QString&) { return false; }))
        << "a failed write is told";
    // The write would report success, so the refusal comes from the name, which leads out of the
    // resources folder.
    EXPECT_FALSE(history->writeResourceFile(QStringLiteral("../outside"), [](const QString&) { return true; }));
}
