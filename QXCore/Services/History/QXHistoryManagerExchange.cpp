/*
 * Turns a history into a dictionary for a package and takes one back, either in place of the
 * present steps or appended to them. Incoming data takes one path: steps are parsed,
 * mapIncomingUUIDs fills the table m_incomingUUIDs, cached textures are taken, and states and
 * resources are written under the mapped names. addHistoryFilesFromFolder reads the same table, so
 * it has to run after the dictionary of its package was taken and before another one is. A level
 * read from a dictionary waits in m_levelOfHistoryNeededToApply until restoreHistory moves the
 * document to it.
 */
#include "QXCore/Services/History/QXHistoryManager.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "QXCore/Services/History/QXHistoryStateFile.h"

#include "Platform/QXDispatch.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXUUID.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <unistd.h>

// The history dictionary of project packages: building it, taking it back, appending
// another history, and copying a package's history folder. Everything a dictionary or
// a package folder brings is outside input: state names must be canonical UUIDs,
// resource names one plain component inside "resources", and nothing of this
// history is overwritten by it.

namespace {

// Takes a level only from a numeric variant, so a string such as "3" or a boolean gives none
// instead of being converted. Callers treat none as "no level stored", which is different from
// level 0.
std::optional<quint64> levelFrom(const QVariant& value)
{
    bool ok = false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const qlonglong level = value.toLongLong(&ok);
        if (ok && level >= 0)
            return quint64(level);
        return std::nullopt;
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const qulonglong level = value.toULongLong(&ok);
        if (ok)
            return quint64(level);
        return std::nullopt;
    }
    case QMetaType::Double: {
        const double level = value.toDouble();
        // A whole number stored as a double still counts: 3.0 gives 3, while 3.5, -1.0 and NaN
        // give none. The bound lies just under 2^53, up to which a double holds each integer
        // exactly, and it keeps the cast in range.
        if (std::isfinite(level) && level >= 0 && level < 9.0e15 && level == std::floor(level))
            return quint64(level);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// An entry that is no dictionary, or that fromDictionary refuses, is dropped and the rest keep
// their order. A value that is no list gives no steps.
QList<QXHistoryStep> stepsFrom(const QVariant& value)
{
    QList<QXHistoryStep> steps;
    for (const QVariant& entry : value.toList()) {
        std::optional<QXHistoryStep> step;
        if (entry.typeId() == QMetaType::QVariantMap)
            step = QXHistoryStep::fromDictionary(entry.toMap());
        if (step)
            steps.append(*step);
        else
            QXLOG(QStringLiteral("Ignoring a history step without a uuid"));
    }
    return steps;
}

// Names with a leading dot are refused as well, so a package can't place hidden files among the
// resources.
bool isIncomingResourceName(const QString& name)
{
    return qxfile::isPlainFileName(name) && !name.startsWith(QLatin1Char('.'));
}

std::optional<QByteArray> readRegularFile(const QFileInfo& file)
{
    // isFile() follows a link to its target, so the link test is needed to keep bytes from outside
    // the folder out. An empty file gives an empty array, not none.
    if (file.isSymLink() || !file.isFile())
        return std::nullopt;
    QFile input(file.filePath());
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    return input.readAll();
}

// Where an incoming resource of `name` goes in `folder`: refused (logged) for a name that is not
// one plain name or a place taken by something other than a file; taken by a file of that name.
enum class ResourceSlot { Refused, Free, Taken };
// Sets `path` whatever the answer, but only Free and Taken make it usable. Both ways of taking a
// resource, from bytes and from a file, decide by this answer.
ResourceSlot incomingResourceSlot(const QString& folder, const QString& name, QString* path)
{
    *path = folder + QLatin1Char('/') + name;
    if (!isIncomingResourceName(name) || !qxfile::isInsideFolder(*path, folder)) {
        QXLOG(QStringLiteral("Ignoring the resource \"%1\" of a history: not a file name").arg(name));
        return ResourceSlot::Refused;
    }
    const QFileInfo target(*path);
    // exists() is false for a link whose target is gone, so without the separate link test such a
    // name would pass for free.
    if (target.isSymLink() || (target.exists() && !target.isFile())) {
        QXLOG(QStringLiteral("Ignoring the resource \"%1\" of a history: taken by something else").arg(name));
        return ResourceSlot::Refused;
    }
    return target.exists() ? ResourceSlot::Taken : ResourceSlot::Free;
}

// Whether two regular files hold the same bytes, compared block by block.
bool sameFileContents(const QString& one, const QString& other)
{
    QFile a(one), b(other);
    // Different sizes settle the answer without reading. A file that can't be opened counts as
    // different, so the caller then keeps what it has.
    if (a.size() != b.size() || !a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kBlock = 1 << 20;
    while (!a.atEnd()) {
        if (a.read(kBlock) != b.read(kBlock))
            return false;
    }
    return true;
}

// Moves a file into place, or copies it block by block when the two are on different file
// systems; never over an existing name.
bool moveFileInto(const QString& from, const QString& to)
{
    // A hard link fails when the target name exists, where a plain rename would replace the file.
    // The source name is removed only once the new one stands.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        QFile::remove(from);
        return true;
    }
    // An error outside these three, such as the target name being taken, ends the move with the
    // source still in place.
    if (errno != EXDEV && errno != EPERM && errno != EMLINK)
        return false;
    // The copy is built beside the target, thus on the same file system, so the link that gives it
    // its final name doesn't cross from one to another. The new UUID keeps it apart from other
    // partial files.
    const QString partial = to + QStringLiteral(".") + qxNewUUIDString() + QStringLiteral(".partial");
    QFile source(from), target(partial);
    bool ok = source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    while (ok && !source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        // An empty block before the end of the source means that the read failed. An empty source
        // never enters the loop and is copied as an empty file.
        ok = !block.isEmpty() && target.write(block) == block.size();
    }
    target.close();
    // Linking the complete copy makes the final name appear with its whole contents or not at all,
    // and again fails if the name was taken meanwhile. The partial name goes either way; the
    // source goes only on success.
    ok = ok && ::link(QFile::encodeName(partial).constData(), QFile::encodeName(to).constData()) == 0;
    QFile::remove(partial);
    if (ok)
        QFile::remove(from);
    return ok;
}

} // namespace

// With fullHistory each step goes in together with the level; without it only the step at that
// level does. resourcesData adds the states and the bytes of the resource files, which otherwise
// stay out of the dictionary.
QVariantMap QXHistoryManager::historyDictWithResourcesData(bool resourcesData, bool fullHistory)
{
    Q_ASSERT(qxdispatch::isMainThread());
    saveCurrentSatateIfNeaded();
    finishResourceWrites(); // a save takes the folder as it lies
    // While a loaded history waits, its level is the one waiting.
    const quint64 level = std::min<quint64>(m_levelOfHistoryNeededToApply != kQXHistoryUnsetLevel
            ? m_levelOfHistoryNeededToApply
            : m_currentLevelOfHistory,
        quint64(stepCount()));

    QVariantMap dictionary;
    QVariantList steps;
    if (fullHistory) {
        for (const QXHistoryStep& step : std::as_const(m_historyDicts))
            steps.append(step.toDictionary());
    } else if (level < quint64(stepCount())) {
        // A level equal to the step count stands past the last step, so there is no step to take:
        // with 5 steps, level 4 gives the last one and level 5 gives an empty list.
        steps.append(m_historyDicts.at(qint64(level)).toDictionary());
    }
    dictionary.insert(kQXHistoryDictsKey, steps);
    dictionary.insert(kQXHistoryCachedTexturesDictKey, cachedTexturesDict());
    dictionary.insert(kQXHistoryCachedTexturesBookmarksDictKey, cachedTexturesAccessoryBookmarks());

    if (resourcesData) {
        QVariantMap states;
        for (const QXHistoryStep& step : std::as_const(m_historyDicts)) {
            // Steps may share a UUID; their state is then read and stored once. A state that can't
            // be read is left out without failing the whole dictionary.
            if (states.contains(step.uuid))
                continue;
            if (const std::optional<QVariantMap> state = stateWithUUID(step.uuid, nullptr))
                states.insert(step.uuid, *state);
        }
        if (!states.isEmpty())
            dictionary.insert(kQXHistoryStatesDictKey, states);

        QVariantMap resources;
        const QFileInfoList items
            = QDir(resourcesPath()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo& item : items) {
            if (const std::optional<QByteArray> bytes = readRegularFile(item))
                resources.insert(item.fileName(), *bytes);
        }
        if (!resources.isEmpty())
            dictionary.insert(kQXHistoryResourcesDictKey, resources);
    }
    // A single exported step sits at index 0 of its own list, so its level in this history would
    // point past the end.
    dictionary.insert(kQXHistoryCurrentLevelKey, qint64(fullHistory ? level : 0));
    return dictionary;
}

// The new manager holds the steps and files but has restored nothing: its level waits until
// restoreHistory is called on it.
std::unique_ptr<QXHistoryManager> QXHistoryManager::initHistoryInfoDict(const QVariantMap& dictionary)
{
    auto manager = std::make_unique<QXHistoryManager>();
    manager->applyHistoryDict(dictionary, false);
    return manager;
}

// Replaces steps, texture records and levels with those of the dictionary. The UUID table must be
// filled before the states are written, and the waiting level must be set before restoreHistory,
// which returns at once without one.
void QXHistoryManager::applyHistoryDict(const QVariantMap& dictionary, bool restore)
{
    Q_ASSERT(qxdispatch::isMainThread());
    finishResourceWrites();
    m_maxLevelsOfHistory = kQXHistoryUnsetLevel;
    QList<QXHistoryStep> steps = stepsFrom(dictionary.value(kQXHistoryDictsKey));
    // This history's steps are replaced, so only the incoming ones need telling apart.
    mapIncomingUUIDs(steps, dictionary.value(kQXHistoryStatesDictKey).toMap(), false);
    m_historyDicts = steps;

    m_cachedTexturesDict.clear();
    m_cachedTexturesAccessoryBookmarks.clear();
    m_packageTextureSources.clear();
    takeCachedTexturesFromPackage(dictionary);

    const std::optional<quint64> level = levelFrom(dictionary.value(kQXHistoryCurrentLevelKey));
    // The level is clamped to the step count: with 4 steps, a stored 9 becomes 4 and a stored 2
    // stays 2. A missing level, or a history without steps, leaves nothing waiting.
    m_levelOfHistoryNeededToApply
        = level && !steps.isEmpty() ? std::min<quint64>(*level, quint64(steps.size())) : kQXHistoryUnsetLevel;
    m_lastSavedLevel
        = m_levelOfHistoryNeededToApply != kQXHistoryUnsetLevel ? m_levelOfHistoryNeededToApply : 0;

    writeIncomingStatesAndResources(dictionary);
    m_currentLevelOfHistory = 0;
    dropCachedHistorySizes();
    resetOneStepHistoryFolder();
    if (restore)
        restoreHistory();
}

// Puts the incoming steps after the present ones and leaves the combined level waiting, without
// restoring it. A dictionary without usable steps returns before anything of this history is
// changed, apart from finishing pending writes.
void QXHistoryManager::addHistoryStepsFromInfoDict(const QVariantMap& dictionary)
{
    Q_ASSERT(qxdispatch::isMainThread());
    finishResourceWrites();
    QList<QXHistoryStep> steps = stepsFrom(dictionary.value(kQXHistoryDictsKey));
    if (steps.isEmpty()) {
        QXLOG(QStringLiteral("The history to append has no steps"));
        return;
    }
    if (m_levelOfHistoryNeededToApply != kQXHistoryUnsetLevel) {
        // A level still waiting from an earlier load becomes the current one without a restore, so
        // that the redo steps are cut from the right place and the incoming level can take its
        // turn to wait.
        m_currentLevelOfHistory = std::min<quint64>(m_levelOfHistoryNeededToApply, quint64(stepCount()));
        m_levelOfHistoryNeededToApply = kQXHistoryUnsetLevel;
    }
    removeRedoSteps();
    saveCurrentSatateIfNeaded();
    updateLastStepNameTo(kQXHistorySyncedActionName);

    // The same package opened twice brings the UUIDs of states this history already has.
    const qint64 base = stepCount();
    // The base is counted only after the redo steps are gone, and the table is built before the
    // append, while m_historyDicts still holds just this history's own UUIDs. In the other order
    // each incoming step would clash with itself.
    mapIncomingUUIDs(steps, dictionary.value(kQXHistoryStatesDictKey).toMap(), true);
    for (QXHistoryStep& step : steps)
        step.uuid = m_incomingUUIDs.value(step.uuid, step.uuid);
    m_historyDicts.append(steps);
    takeCachedTexturesFromPackage(dictionary);
    // Incoming levels count from the start of their own list, so they are shifted by the base:
    // with 3 own steps and 4 incoming, level 2 becomes 5, and level 9 is clamped to 4 and becomes
    // 7.
    if (const std::optional<quint64> level = levelFrom(dictionary.value(kQXHistoryCurrentLevelKey)))
        m_levelOfHistoryNeededToApply = quint64(base) + std::min<quint64>(*level, quint64(steps.size()));
    writeIncomingStatesAndResources(dictionary);
    m_edited = true;
    dropCachedHistorySizes();
    resetOneStepHistoryFolder();
}

// Moves the document to the waiting level through setCurrentLevelOfHistory. Whether or not that
// succeeds, no level waits afterwards, so a second call does nothing.
void QXHistoryManager::restoreHistory()
{
    Q_ASSERT(qxdispatch::isMainThread());
    if (m_levelOfHistoryNeededToApply == kQXHistoryUnsetLevel)
        return;
    const quint64 steps = quint64(stepCount());
    if (steps == 0) {
        m_levelOfHistoryNeededToApply = kQXHistoryUnsetLevel;
        return;
    }
    // A level past the last step has no stored state (a package saved by a version that
    // did not keep the live state): the top stored level is the nearest there is.
    const quint64 level = std::min(m_levelOfHistoryNeededToApply, steps - 1);
    const quint64 previous = m_currentLevelOfHistory;
    m_levelAwaitsCaller = true; // so the move below never returns early
    setCurrentLevelOfHistory(level);
    // The flag is the only sign of the outcome here: still set after the call, it means that the
    // level was not reached, and the previous level is put back.
    if (m_levelAwaitsCaller) {
        m_currentLevelOfHistory = std::min(previous, steps); // the restore failed: the document stays
        m_levelAwaitsCaller = false;
    }
    m_lastSavedLevel = level;
    m_levelOfHistoryNeededToApply = kQXHistoryUnsetLevel;
    m_edited = false;
}

// Saves the live state and marks the current level as waiting, so that the next restoreHistory
// brings the document back to it. The level is clamped against the step count as it stands after
// the save.
void QXHistoryManager::unload()
{
    Q_ASSERT(qxdispatch::isMainThread());
    // A second unload before the restore keeps the level that already waits.
    if (m_levelOfHistoryNeededToApply != kQXHistoryUnsetLevel)
        return;
    saveCurrentSatateIfNeaded();
    m_levelOfHistoryNeededToApply = std::min<quint64>(m_currentLevelOfHistory, quint64(stepCount()));
}

void QXHistoryManager::updateLastStepNameTo(const QString& actionName)
{
    if (m_historyDicts.isEmpty())
        return;
    // Only the UUID and the new name go into the rebuilt step, so it still finds its state file;
    // its other fields take their defaults.
    const QXHistoryStep last = m_historyDicts.takeLast();
    QXHistoryStep renamed;
    renamed.uuid = last.uuid;
    renamed.actionName = actionName;
    m_historyDicts.insert(currentIndex(), renamed);
}

// Builds the table from incoming UUIDs to the ones used here. Without avoidOwn each maps to
// itself; with it, one that is already in use gets a new UUID.
void QXHistoryManager::mapIncomingUUIDs(
    const QList<QXHistoryStep>& steps, const QVariantMap& states, bool avoidOwn)
{
    m_incomingUUIDs.clear();
    QSet<QString> own;
    if (avoidOwn) {
        for (const QXHistoryStep& step : std::as_const(m_historyDicts))
            own.insert(step.uuid);
        // Steps set aside during the temporary mode still own their state files, so their UUIDs
        // count as taken too.
        if (m_savedDictsForTemporaryHistoryMode) {
            for (const QXHistoryStep& step : std::as_const(*m_savedDictsForTemporaryHistoryMode))
                own.insert(step.uuid);
        }
    }
    const QString folder = historyPath();
    const auto assign = [&](const QString& incoming) {
        // Names that are not UUIDs never name a file here, so they need no new one.
        if (!qxIsCanonicalUUID(incoming) || m_incomingUUIDs.contains(incoming))
            return;
        QString uuid = incoming;
        // The file test also catches a state file that no step in the list refers to, which an
        // incoming state would otherwise overwrite.
        if (avoidOwn && (own.contains(uuid) || QFileInfo::exists(QXHistoryStateFile::path(folder, uuid))))
            uuid = qxNewUUIDString();
        m_incomingUUIDs.insert(incoming, uuid);
    };
    for (const QXHistoryStep& step : steps)
        assign(step.uuid);
    // States without a step are mapped as well, since writeIncomingStatesAndResources writes each
    // canonical one.
    for (auto entry = states.begin(); entry != states.end(); ++entry)
        assign(entry.key());
}

void QXHistoryManager::takeCachedTexturesFromPackage(const QVariantMap& dictionary)
{
    // The textures go first, because the loop below keeps a bookmark only if its key is in the
    // tables of taken textures.
    addCachedTexturesFromPackage(dictionary.value(kQXHistoryCachedTexturesDictKey).toMap());
    // A bookmark is only ever the source path itself here, and a package's source paths
    // are never followed: keep one only for a texture that was taken.
    const QVariantMap bookmarks = dictionary.value(kQXHistoryCachedTexturesBookmarksDictKey).toMap();
    for (auto entry = bookmarks.begin(); entry != bookmarks.end(); ++entry) {
        if (m_packageTextureSources.contains(entry.key()) && m_cachedTexturesDict.contains(entry.key()))
            m_cachedTexturesAccessoryBookmarks.insert(entry.key(), entry.key());
    }
}

// Needs mapIncomingUUIDs to have run on the same dictionary. An entry that is refused or can't be
// written is logged and skipped, so one bad entry doesn't stop the others.
void QXHistoryManager::writeIncomingStatesAndResources(const QVariantMap& dictionary)
{
    const QVariantMap states = dictionary.value(kQXHistoryStatesDictKey).toMap();
    for (auto entry = states.begin(); entry != states.end(); ++entry) {
        if (!qxIsCanonicalUUID(entry.key()) || entry.value().typeId() != QMetaType::QVariantMap) {
            QXLOG(QStringLiteral("Ignoring the state \"%1\" of a history: not a UUID with a dictionary")
                      .arg(entry.key()));
            continue;
        }
        const QString uuid = m_incomingUUIDs.value(entry.key(), entry.key());
        QXError error;
        if (!QXHistoryStateFile::write(historyPath(), uuid, entry.value().toMap(), &error))
            QXLOG(QStringLiteral("Can't write the history state %1: %2")
                      .arg(uuid, error.localizedDescription()));
    }
    const QVariantMap resources = dictionary.value(kQXHistoryResourcesDictKey).toMap();
    for (auto entry = resources.begin(); entry != resources.end(); ++entry) {
        if (entry.value().typeId() != QMetaType::QByteArray) {
            QXLOG(QStringLiteral("Ignoring the resource \"%1\" of a history: no file data").arg(entry.key()));
            continue;
        }
        writeIncomingResource(entry.key(), entry.value().toByteArray());
    }
}

// True means that the folder now holds these bytes under this name, whether they were just written
// or already there. False leaves an existing file as it was.
bool QXHistoryManager::writeIncomingResource(const QString& name, const QByteArray& bytes)
{
    QString path;
    switch (incomingResourceSlot(resourcesPath(), name, &path)) {
    case ResourceSlot::Refused:
        return false;
    case ResourceSlot::Taken:
        // Resource names are unique per file, so an equal name with other bytes is not
        // the same file: the states of this history keep theirs.
        if (readRegularFile(QFileInfo(path)) == bytes)
            return true;
        QXLOG(QStringLiteral("Keeping the history's own resource \"%1\"").arg(name));
        return false;
    case ResourceSlot::Free:
        break;
    }
    QXError error;
    if (!qxfile::atomicWrite(path, bytes, &error)) {
        QXLOG(QStringLiteral("Can't write the history resource %1: %2")
                  .arg(name, error.localizedDescription()));
        return false;
    }
    return true;
}

// Does for a file on disk what writeIncomingResource does for bytes, without loading it whole. The
// source disappears only when it is moved; if an equal file is already there, it stays and the
// answer is true.
bool QXHistoryManager::takeIncomingResourceFile(const QString& name, const QString& sourcePath)
{
    QString path;
    switch (incomingResourceSlot(resourcesPath(), name, &path)) {
    case ResourceSlot::Refused:
        return false;
    case ResourceSlot::Taken:
        if (sameFileContents(sourcePath, path))
            return true;
        QXLOG(QStringLiteral("Keeping the history's own resource \"%1\"").arg(name));
        return false;
    case ResourceSlot::Free:
        break;
    }
    if (!moveFileInto(sourcePath, path)) {
        QXLOG(QStringLiteral("Can't take the history resource %1").arg(name));
        return false;
    }
    return true;
}

// Returns how many items were refused or failed; each is logged and the rest still go through.
// moveFiles affects the resources alone: state files are read and written under their new names in
// both cases.
int QXHistoryManager::addHistoryFilesFromFolder(const QString& packageHistoryFolder, bool moveFiles)
{
    Q_ASSERT(qxdispatch::isMainThread());
    finishResourceWrites(); // an incoming name is checked against the files that are there
    int refused = 0;
    const QDir folder(packageHistoryFolder);
    const QFileInfoList items
        = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& item : items) {
        // Files with another extension don't belong to the states and are passed over without
        // being counted.
        if (item.suffix() != QXHistoryStateFile::kStateExtension)
            continue;
        const QString incoming = item.completeBaseName();
        const auto mapped = m_incomingUUIDs.constFind(incoming);
        const std::optional<QByteArray> bytes = readRegularFile(item);
        // A state is taken only if the table knows its name, which means that a step or state of
        // the package's dictionary named it.
        if (mapped == m_incomingUUIDs.constEnd() || !bytes) {
            QXLOG(QStringLiteral("Ignoring \"%1\" of a package's history").arg(item.fileName()));
            ++refused;
            continue;
        }
        QXError error;
        if (!qxfile::atomicWrite(QXHistoryStateFile::path(historyPath(), *mapped), *bytes, &error)) {
            QXLOG(QStringLiteral("Can't write the history state %1: %2")
                      .arg(*mapped, error.localizedDescription()));
            ++refused;
        }
    }
    // The wide filter also lists folders, broken links and special files, so that they are counted
    // as refused instead of going unnoticed. A subfolder, a link and a name clash together return
    // 3.
    const QFileInfoList resources
        = QDir(folder.filePath(kResourcesFolderName))
              .entryInfoList(
                  QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& item : resources) {
        if (moveFiles) {
            // moveFileInto tests neither for links nor for file type, so both have to be settled
            // before the move.
            const bool plain = !item.isSymLink() && item.isFile();
            if (!plain)
                QXLOG(QStringLiteral("Ignoring \"%1\" of a package's resources: not a plain file").arg(item.fileName()));
            if (!plain || !takeIncomingResourceFile(item.fileName(), item.filePath()))
                ++refused;
            continue;
        }
        const std::optional<QByteArray> bytes = readRegularFile(item);
        if (!bytes) {
            QXLOG(QStringLiteral("Ignoring \"%1\" of a package's resources: not a plain file")
                      .arg(item.fileName()));
            ++refused;
            continue;
        }
        if (!writeIncomingResource(item.fileName(), *bytes))
            ++refused;
    }
    dropCachedHistorySizes();
    return refused;
}
