/*
 * Exercises how a history leaves one document as a dictionary or folder and joins another.
 * Histories are exported, usually written and read as a property list, and then taken back by a
 * new manager, applied to the fixture's own manager or appended to it. Taking back and appending
 * leave a level waiting, and restoreHistory then brings the document to it. The tests follow that
 * order and check step names, UUIDs, state files and the document's value, which rises by one with
 * each edit so that it shows which state was restored. The later tests feed in levels and names
 * that have to be refused.
 */
#include "QXHistoryTestFixture.h"

#include "QXCore/Services/History/QXHistoryStateFile.h"

#include "Platform/QXPropertyList.h"
#include "Platform/QXUUID.h"

#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace {
const QString A = QStringLiteral("A");
const QString B = QStringLiteral("B");
const QString C = QStringLiteral("C");
const QString D = QStringLiteral("D");
const QString FS = kQXHistoryForceSaveActionName;
const QString Synced = kQXHistorySyncedActionName;

// What a package keeps: the dictionary as a property list, read back.
QVariantMap throughFile(const QVariantMap& dictionary)
{
    // The trip through bytes matters because a property list may bring values back with other
    // types than they had in memory. If reading fails the result is an empty map, so the caller's
    // own checks then fail on missing keys.
    const QByteArray data = QXPropertyList::write(dictionary);
    EXPECT_FALSE(data.isEmpty());
    return QXPropertyList::read(data).value_or(QVariant()).toMap();
}

QStringList names(const QXHistoryManager& manager)
{
    QStringList list;
    // A step without an action name shows up as a marker instead of being skipped, so list
    // positions still match step indexes.
    for (const QXHistoryStep& step : manager.historyDictsArray())
        list.append(step.actionName.value_or(QStringLiteral("<none>")));
    return list;
}

QStringList uuids(const QXHistoryManager& manager)
{
    QStringList list;
    for (const QXHistoryStep& step : manager.historyDictsArray())
        list.append(step.uuid);
    return list;
}

QStringList entries(const QString& folder)
{
    // Hidden and system entries are included so that a stray dot file or broken link cannot go
    // unnoticed, and sorting by name lets the result be compared with a literal list.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // A fatal assertion only leaves this helper; the calling test goes on. The file is closed and
    // its content flushed when the helper returns, so callers can read it straight away.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

} // namespace

// A second document with a history of its own, the source of the dictionaries taken back.
class HistoryExchange : public QXHistoryTestFixture {
protected:
    // Members are destroyed in reverse order, so the manager goes first, while its processor still
    // exists. Swapping the two fields would turn that round.
    struct Other {
        std::shared_ptr<QXTestHistoryProcessor> processor = std::make_shared<QXTestHistoryProcessor>();
        std::unique_ptr<QXHistoryManager> history;
    };

    // A manager that took `dictionary` back, with a processor of its own.
    Other takeBack(const QVariantMap& dictionary)
    {
        Other other;
        other.history = QXHistoryManager::initHistoryInfoDict(dictionary);
        // The manager lives on the heap, so its address stays the same when the struct is handed
        // back to the caller.
        other.processor->setHistoryManager(*other.history);
        return other;
    }

    // Another document that starts at `values` minus one, each value an edit, left at its top.
    Other otherDocument(const QList<int>& values)
    {
        Other other;
        other.history = std::make_unique<QXHistoryManager>();
        other.processor->setHistoryManager(*other.history);
        // The list must not be empty, because its first element sets the starting value. For 41
        // and 42 the document starts at 40, the recorded states are 40 and 41, and 42 is only
        // live.
        other.processor->document.insert(QStringLiteral("Value"), values.first() - 1);
        for (const int value : values) {
            // Registration stays off until the event loop has run after the previous step; without
            // this wait the next value would be merged into that step or dropped.
            waitForRegistration(*other.history);
            // Registering comes before the change because a step stores the document as it was
            // before the edit.
            other.history->registerHistoryWithActionName(QStringLiteral("Other %1").arg(value));
            other.processor->document.insert(QStringLiteral("Value"), value);
        }
        waitForRegistration(*other.history);
        return other;
    }

    // Returns nothing because a fatal assertion can only be used in a void function. It has to run
    // the event loop, as registration is switched back on from there.
    void waitForRegistration(QXHistoryManager& manager)
    {
        ASSERT_TRUE(testsupport::waitUntil([&] { return !manager.disableHistoryRegistration(); }));
    }

    // Four steps at level 3: A, B, C, D and the force save that undo left.
    void fiveStepsAtLevelThree()
    {
        edit(A);
        edit(B);
        edit(C);
        edit(D);
        // Undo at the top first stores the live value 4 in a force-save step, then goes down to
        // level 3. That makes five steps, whose states hold 0, 1, 2, 3 and 4.
        undo();
        ASSERT_EQ(stepNames(), (QStringList { A, B, C, D, FS }));
        ASSERT_EQ(history->currentLevelOfHistory(), 3u);
    }
};

TEST_F(HistoryExchange, FullDictionaryComesBackAtItsLevel)
{
    fiveStepsAtLevelThree();
    // This export is the full form, with all steps and their states, so the level in it counts
    // from the first step.
    const QVariantMap dictionary = throughFile(history->historyDictWithResourcesData(true, true));
    EXPECT_EQ(dictionary.value(kQXHistoryCurrentLevelKey).toLongLong(), 3);
    EXPECT_EQ(dictionary.value(kQXHistoryStatesDictKey).toMap().size(), 5);
    // An empty resources folder is left out.
    EXPECT_FALSE(dictionary.contains(kQXHistoryResourcesDictKey));

    Other other = takeBack(dictionary);
    // Taking a dictionary back only records which level to go to. The document and the current
    // level stay untouched until restoreHistory, so both numbers are checked before and after it.
    EXPECT_EQ(other.history->currentLevelOfHistory(), 0u);
    EXPECT_EQ(other.history->levelOfHistoryNeededToApply(), 3u);
    EXPECT_FALSE(other.history->edited());
    other.history->restoreHistory();
    EXPECT_EQ(names(*other.history), stepNames());
    EXPECT_EQ(uuids(*other.history), uuids(*history));
    EXPECT_EQ(other.history->currentLevelOfHistory(), 3u);
    // The restored level also counts as the saved one; otherwise a document that had just been
    // opened would report itself as edited.
    EXPECT_EQ(other.history->lastSavedLevel(), 3u);
    EXPECT_EQ(other.history->levelOfHistoryNeededToApply(), kQXHistoryUnsetLevel);
    EXPECT_FALSE(other.history->edited());
    EXPECT_EQ(other.processor->document.value(QStringLiteral("Value")).toInt(), 3);
    // Its own folder holds every state; undo and redo work on them.
    other.history->undo();
    EXPECT_EQ(other.processor->document.value(QStringLiteral("Value")).toInt(), 2);
    waitForRegistration(*other.history);
}

// The short form carries only the current step. At the top that level has no stored state yet, so
// exporting first adds a force-save step with the value 2, and the level becomes 0 because that
// step is the only one in the exported list.
TEST_F(HistoryExchange, OneStepDictionaryAtTheTopSavesTheLiveStateFirst)
{
    edit(A);
    edit(B);
    const QVariantMap bare = history->historyDictWithResourcesData(false, false);
    EXPECT_EQ(stepNames(), (QStringList { A, B, FS }));
    const QVariantList steps = bare.value(kQXHistoryDictsKey).toList();
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(steps.first().toMap().value(QXHistoryStep::kActionNameKey).toString(), FS);
    EXPECT_EQ(bare.value(kQXHistoryCurrentLevelKey).toLongLong(), 0);
    EXPECT_FALSE(bare.contains(kQXHistoryStatesDictKey));
    EXPECT_TRUE(bare.contains(kQXHistoryCachedTexturesDictKey));
    EXPECT_TRUE(bare.contains(kQXHistoryCachedTexturesBookmarksDictKey));

    // With resources data every state still travels, whatever the form.
    const QVariantMap dictionary = throughFile(history->historyDictWithResourcesData(true, false));
    EXPECT_EQ(dictionary.value(kQXHistoryStatesDictKey).toMap().size(), 3);
    Other other = takeBack(dictionary);
    other.history->restoreHistory();
    EXPECT_EQ(names(*other.history), (QStringList { FS }));
    EXPECT_EQ(other.history->currentLevelOfHistory(), 0u);
    EXPECT_EQ(other.processor->document.value(QStringLiteral("Value")).toInt(), 2);
}

// Appending cuts the list at the current level and joins the new steps after it. At level 2 of A,
// B, C and FS, step C turns into the synced step, the old force save goes, and the incoming step
// takes index 3. The waiting level is 3 because the incoming level 0 is counted from there.
TEST_F(HistoryExchange, AppendingToLevelTwoOfFourJoinsBehindASyncedStep)
{
    edit(A);
    edit(B);
    edit(C);
    undo();
    ASSERT_EQ(stepNames(), (QStringList { A, B, C, FS }));
    const QString stepTwo = history->historyDictsArray().at(2).uuid;
    const QString stepThree = history->historyDictsArray().at(3).uuid;
    Other other = otherDocument({ 41, 42 });
    const QVariantMap dictionary = throughFile(other.history->historyDictWithResourcesData(true, false));

    history->addHistoryStepsFromInfoDict(dictionary);
    nextPass();
    EXPECT_EQ(stepNames(), (QStringList { A, B, Synced, FS }));
    const QXHistoryStep synced = history->historyDictsArray().at(2);
    // The synced step keeps the UUID of the step it replaces, and with it the state file of level
    // 2. That is why the undo at the end still finds the value 2.
    EXPECT_EQ(synced.uuid, stepTwo);
    EXPECT_FALSE(synced.hash.has_value()); // the rest of the step goes
    EXPECT_FALSE(stateExists(stepThree)); // the redo step went with its state
    EXPECT_EQ(history->levelOfHistoryNeededToApply(), 3u);

    history->restoreHistory();
    EXPECT_EQ(history->currentLevelOfHistory(), 3u);
    EXPECT_EQ(history->lastSavedLevel(), 3u);
    EXPECT_FALSE(history->edited());
    EXPECT_EQ(documentValue(), 42);
    undo();
    EXPECT_EQ(documentValue(), 2);
}

// The source starts at 6 and its states hold 6, 7 and 8, with the level at 1 after the undo.
// Joining the same steps again under their old UUIDs would make two steps share one state file, so
// the appended copies need new ones.
TEST_F(HistoryExchange, TheSamePackageTwiceGetsFreshUUIDs)
{
    Other source = otherDocument({ 7, 8 });
    source.history->undo();
    waitForRegistration(*source.history);
    // Once with its states inline, once as a package's history folder.
    const QVariantMap inlined = throughFile(source.history->historyDictWithResourcesData(true, true));
    const QVariantMap bare = throughFile(source.history->historyDictWithResourcesData(false, true));
    QTemporaryDir package;
    ASSERT_TRUE(package.isValid());
    for (const QString& uuid : uuids(*source.history))
        ASSERT_TRUE(QFile::copy(QXHistoryStateFile::path(source.history->historyPath(), uuid),
            QXHistoryStateFile::path(package.path(), uuid)));

    history->applyHistoryDict(inlined, true);
    const QStringList first = uuids(*history);
    EXPECT_EQ(first, uuids(*source.history));
    EXPECT_EQ(documentValue(), 7);
    // At level 1 of three, the two steps that stay.
    QMap<QString, QByteArray> firstStates;
    for (const QString& uuid : first.mid(0, 2))
        firstStates.insert(uuid, snapshot(history->historyPath()).value(uuid + QStringLiteral(".state")));

    // The steps go in before the folder, since state files are only taken for steps the history
    // knows. A result of 0 means that nothing in the folder was refused.
    history->addHistoryStepsFromInfoDict(bare);
    EXPECT_EQ(history->addHistoryFilesFromFolder(package.path()), 0);
    nextPass();
    const QStringList joined = uuids(*history);
    // Two steps stay from the first copy, the second of them as the synced step, and three are
    // appended. The incoming level 1 therefore becomes 2 + 1 = 3.
    ASSERT_EQ(joined.size(), 5);
    EXPECT_EQ(QSet<QString>(joined.begin(), joined.end()).size(), 5);
    for (const QString& uuid : joined)
        EXPECT_TRUE(stateExists(uuid)) << uuid.toStdString();
    // Compares whole file contents, since a state overwritten by the second copy would still exist
    // under the same name.
    const auto firstStatesAreWhole = [&] {
        const QMap<QString, QByteArray> files = snapshot(history->historyPath());
        for (auto state = firstStates.begin(); state != firstStates.end(); ++state)
            EXPECT_EQ(files.value(state.key() + QStringLiteral(".state")), state.value())
                << state.key().toStdString();
    };
    firstStatesAreWhole();

    history->restoreHistory();
    EXPECT_EQ(history->currentLevelOfHistory(), 3u);
    EXPECT_EQ(documentValue(), 7);
    // Dropping the appended copy leaves the first whole.
    undo();
    EXPECT_EQ(documentValue(), 6);
    // The undo went to level 2, the first appended step. An edit there drops all three appended
    // steps and adds its own, leaving 2 + 1 = 3, and removing their states must not touch those of
    // the first copy.
    edit(A);
    EXPECT_EQ(history->historyDictsArray().size(), 3);
    firstStatesAreWhole();
}

TEST_F(HistoryExchange, UnloadAndRestoreReturnToTheSameLevel)
{
    edit(A);
    edit(B);
    edit(C);
    undo();
    history->unload();
    history->unload(); // a second unload keeps the waiting level
    EXPECT_EQ(history->levelOfHistoryNeededToApply(), 2u);
    // The value -1 is stored in no state, so the 2 checked below can only come from the restore.
    processor->document.insert(QStringLiteral("Value"), -1); // the image was read again
    history->restoreHistory();
    EXPECT_EQ(history->currentLevelOfHistory(), 2u);
    EXPECT_EQ(documentValue(), 2);
    EXPECT_FALSE(history->edited());
}

// At the top the value 2 exists only in the document, so unloading has to store it as a force-save
// step, or the restore would have nothing to read for level 2.
TEST_F(HistoryExchange, UnloadAtTheTopKeepsTheLiveState)
{
    edit(A);
    edit(B);
    history->unload();
    nextPass();
    EXPECT_EQ(stepNames(), (QStringList { A, B, FS }));
    processor->document.insert(QStringLiteral("Value"), -1);
    history->restoreHistory();
    EXPECT_EQ(history->currentLevelOfHistory(), 2u);
    EXPECT_EQ(documentValue(), 2);
    EXPECT_EQ(history->lastSavedLevel(), 2u);
}

TEST_F(HistoryExchange, LevelsFromADictionaryStayInsideItsSteps)
{
    Other source = otherDocument({ 1, 2 });
    source.history->undo();
    waitForRegistration(*source.history);
    QVariantMap dictionary = source.history->historyDictWithResourcesData(true, true);

    struct Case {
        QVariant level;
        quint64 waiting;
        quint64 restored;
    };
    // The source has three steps, so stored levels run from 0 to 2. A level of 99 is first cut to
    // 3, the number of steps, and then restored as 2. A value that is not a whole number of zero
    // or more leaves no level waiting, and the restore stays at 0.
    const QList<Case> cases {
        { qint64(99), 3, 2 }, // past the steps: the top stored level
        { QStringLiteral("1"), kQXHistoryUnsetLevel, 0 },
        { qint64(-1), kQXHistoryUnsetLevel, 0 },
        { 1.5, kQXHistoryUnsetLevel, 0 },
        { QVariant(), kQXHistoryUnsetLevel, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level.toString().toStdString());
        // An invalid variant stands for a missing key. The dictionary is reused between rows, so
        // the key has to be overwritten or removed each time.
        if (c.level.isValid())
            dictionary.insert(kQXHistoryCurrentLevelKey, c.level);
        else
            dictionary.remove(kQXHistoryCurrentLevelKey);
        Other other = takeBack(dictionary);
        EXPECT_EQ(other.history->levelOfHistoryNeededToApply(), c.waiting);
        other.history->restoreHistory();
        EXPECT_EQ(other.history->currentLevelOfHistory(), c.restored);
    }
    // No steps: nothing waits.
    Other empty = takeBack({ { kQXHistoryCurrentLevelKey, qint64(2) } });
    EXPECT_TRUE(empty.history->isHistoryClear());
    EXPECT_EQ(empty.history->levelOfHistoryNeededToApply(), kQXHistoryUnsetLevel);
}

TEST_F(HistoryExchange, HostileNamesAreRefused)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString secret = outside.filePath(QStringLiteral("secret.txt"));
    writeFile(secret, "secret");
    const QString uuid = qxNewUUIDString();
    const QVariantMap state { { QStringLiteral("Value"), 5 } };
    // A relative path that really leads from the history folder to the other temporary folder, so
    // a file written under this name would appear there and be caught by the listing below.
    const QString escape
        = QDir(history->historyPath()).relativeFilePath(outside.filePath(QStringLiteral("x")));

    // Only the first entry may become a file: its key is a UUID and its value a dictionary. Each
    // of the others breaks one of those two rules.
    QVariantMap states;
    states.insert(uuid, state);
    states.insert(escape, state);
    states.insert(QStringLiteral("not-a-uuid"), state);
    states.insert(qxNewUUIDString(), QStringLiteral("not a dictionary"));
    QVariantMap resources;
    for (const QString& name : { QStringLiteral("../evil.png"), QStringLiteral(".hidden"),
             QStringLiteral("a/b.png"), QStringLiteral(".."), QString(), QStringLiteral("a\\b.png"), escape })
        resources.insert(name, QByteArray("evil"));
    // The name is fine here but the value is text instead of bytes, so the content type is tested
    // apart from the name.
    resources.insert(QStringLiteral("text.png"), QStringLiteral("no bytes"));
    resources.insert(QStringLiteral("ok.png"), QByteArray("fine"));
    const QString source = QStringLiteral("/pictures/source.png");
    const QVariantMap dictionary {
        { kQXHistoryDictsKey, QVariantList { QXHistoryStep { uuid, {}, {}, {}, A, false }.toDictionary() } },
        { kQXHistoryStatesDictKey, states },
        { kQXHistoryResourcesDictKey, resources },
        { kQXHistoryCachedTexturesDictKey,
            QVariantMap { { source, QStringLiteral("ok.png") }, { secret, QStringLiteral("../secret.txt") },
                { QStringLiteral("/elsewhere.png"), QStringLiteral("/etc/passwd") } } },
        { kQXHistoryCachedTexturesBookmarksDictKey,
            QVariantMap { { source, QByteArray("bookmark") }, { secret, secret },
                { QStringLiteral("/never.png"), QStringLiteral("/never.png") } } },
        { kQXHistoryCurrentLevelKey, qint64(0) },
    };

    history->applyHistoryDict(dictionary, false);
    // Listing whole folders shows not only that the accepted entries arrived but also that nothing
    // else was created, inside the history or next to the secret file.
    EXPECT_EQ(entries(history->historyPath()),
        (QStringList { uuid + QStringLiteral(".state"), QStringLiteral("resources") }));
    EXPECT_EQ(entries(history->resourcesPath()), (QStringList { QStringLiteral("ok.png") }));
    EXPECT_EQ(entries(outside.path()), (QStringList { QStringLiteral("secret.txt") }));
    EXPECT_EQ(history->cachedTexturesDict(), (QVariantMap { { source, QStringLiteral("ok.png") } }));
    EXPECT_EQ(history->cachedTexturesAccessoryBookmarks(), (QVariantMap { { source, source } }));
    EXPECT_EQ(history->cachedPathForTextureWithPath(secret), std::nullopt);
    EXPECT_EQ(
        history->cachedPathForTextureWithPath(source), history->resourcesPath() + QStringLiteral("/ok.png"));

    // A package folder with links and foreign names gives nothing either.
    QTemporaryDir package;
    ASSERT_TRUE(package.isValid());
    ASSERT_TRUE(QDir(package.path()).mkdir(QStringLiteral("resources")));
    // The name belongs to a step the history has, so only the fact that it is a link can be the
    // reason to refuse it.
    ASSERT_TRUE(QFile::link(secret, QXHistoryStateFile::path(package.path(), uuid)));
    writeFile(
        package.filePath(qxNewUUIDString() + QStringLiteral(".state")), "<plist/>"); // not one of its steps
    writeFile(package.filePath(QStringLiteral("evil.state")), "<plist/>");
    ASSERT_TRUE(QFile::link(secret, package.filePath(QStringLiteral("resources/link.png"))));
    ASSERT_TRUE(QDir(package.path()).mkpath(QStringLiteral("resources/folder")));
    // A resource of this name already exists with other content, and the existing bytes have to
    // win.
    writeFile(package.filePath(QStringLiteral("resources/ok.png")), "other bytes");
    writeFile(package.filePath(QStringLiteral("resources/.hidden")), "hidden");
    const QMap<QString, QByteArray> before = snapshot(history->historyPath());
    // The result counts the entries not taken: three state files, plus the link, the folder, the
    // existing name and the hidden file under resources, 3 + 4 = 7.
    EXPECT_EQ(history->addHistoryFilesFromFolder(package.path()), 7);
    EXPECT_EQ(snapshot(history->historyPath()), before);
}
