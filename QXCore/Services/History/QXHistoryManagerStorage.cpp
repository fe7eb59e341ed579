/*
 * Keeps a history's data on disk: the state files of its steps, the cached copies of textures, the
 * one-step folder and the measured sizes. A state being written is held in memory while writes are
 * deferred or handed to a runner, and goes straight to its file otherwise; reads look in the same
 * places, newest first. Textures are found through a map from source path to file name in the
 * resources folder, with bookmarks and package origins kept in step with it. Work that needs the
 * files first waits for resource writes and flushes the states held in memory. Blocks that come
 * back to the main thread test the lifetime token before they touch the history.
 */
#include "QXCore/Services/History/QXHistoryManager.h"

#include "Frameworks/QXServices/QXAssistant.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "QXCore/Services/History/QXClearHistoryHelper.h"
#include "QXCore/Services/History/QXHistoryManagerDelegate.h"
#include "QXCore/Services/History/QXHistoryStateFile.h"

#include "Platform/QXDispatch.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXRunLoop.h"
#include "Platform/QXUUID.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// Gives for example "Full:1,OrigRes:0" for all steps without the source copies, so each pair of
// options has a cached size of its own.
const QString kSizeKeyFormat = QStringLiteral("Full:%1,OrigRes:%2");

// Bytes of every file below `folder`, less the files directly in its resources folder
// that are copies of source files (`cachedNames`). Links are not followed.
qint64 folderSizeInBytes(const QString& folder, const QSet<QString>& cachedNames)
{
    qint64 size = 0;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        size += files.fileInfo().size();
    }
    const QString resources = folder + QLatin1Char('/') + QXHistoryManager::kResourcesFolderName;
    // The walk has already counted these files, so their sizes are taken off again: files of 700,
    // 200 and 100 bytes with the 200-byte one cached give 800. A name without a file takes nothing
    // off, and the set keeps a shared name from being subtracted twice.
    for (const QString& name : cachedNames) {
        const QFileInfo file(resources + QLatin1Char('/') + name);
        if (file.isFile() && !file.isSymLink())
            size -= file.size();
    }
    return size;
}

} // namespace

// Folders

QString QXHistoryManager::historyRootPath() const
{
    return QXAssistant::qxAppContainerPath() + QLatin1Char('/') + kHistoryFolderName;
}

QString QXHistoryManager::historyFolderPath() const
{
    // Only names the folder. Code that removes things uses this one, because historyPath() would
    // create the folder again.
    return historyRootPath() + QLatin1Char('/') + identificator();
}

QString QXHistoryManager::historyPath() const
{
    const QString path = historyFolderPath();
    qxfile::findOrCreateDirectory(path);
    return path;
}

QString QXHistoryManager::resourcesPath() const
{
    const QString path = historyPath() + QLatin1Char('/') + kResourcesFolderName;
    qxfile::findOrCreateDirectory(path);
    return path;
}

QString QXHistoryManager::oneStepHistoryPath() const
{
    // The folder is not created here: makeOneStepHistoryFolderIfNeeded() takes an existing one as
    // already filled and would then copy nothing.
    return historyRootPath() + QLatin1Char('/') + kOneStepFolderFormat.arg(identificator());
}

void QXHistoryManager::clearHistory()
{
    finishResourceWrites(); // a write on its way would make its file in a folder that has gone
    // Only the files and the unwritten states go; the steps and the texture map stay as they are.
    // A runner still writing a state finds its entry gone in backgroundWriteDidEnd(), which
    // removes the late file if no step uses it.
    m_deferredStates.clear();
    m_backgroundStates.clear();
    QDir(historyFolderPath()).removeRecursively();
}

// State files

bool QXHistoryManager::writeStateWithUUID(const QString& uuid, const QVariantMap& state, QXError* error)
{
    // A name that is not a UUID goes on to be refused by the file.
    if ((m_stateWriteDeferrals > 0 || qxrunloop::isTracking()) && qxIsCanonicalUUID(uuid)) {
        // Only the first write of a drag opens a deferral. Later ones find the counter above zero
        // and just replace the state in memory, so the single scheduled end balances the single
        // begin.
        if (m_stateWriteDeferrals == 0) {
            // A drag: the next pass of the loop comes once it has ended, and writes it.
            beginDeferringStateWrites();
            const std::weak_ptr<int> alive = m_lifetime;
            qxrunloop::performOnNextPass([this, alive] {
                // An expired token means the history has been destroyed and its members must not
                // be touched.
                if (alive.lock())
                    endDeferringStateWrites();
            });
        }
        m_deferredStates.insert(uuid, state);
        return true;
    }
    // The state given now replaces one still kept from a failed write; left in the map, the older
    // one would be answered by stateWithUUID() and written over this one at the next end.
    m_deferredStates.remove(uuid);
    if (m_stateWriteRunner && qxIsCanonicalUUID(uuid)) {
        // The ticket tells apart two writes of one state. If writes 7 and 8 overlap, the end of 7
        // finds ticket 8 in the map and leaves the entry for the later write.
        const quint64 ticket = ++m_backgroundWriteTicket;
        m_backgroundStates.insert(uuid, BackgroundState { state, ticket, false });
        const std::weak_ptr<int> alive = m_lifetime;
        // The work carries its own copies of the folder and the state and reads no member of the
        // history; the pointer is only passed on to the main-thread block.
        auto work = [this, alive, folder = historyPath(), uuid, state, ticket] {
            QXError failure;
            const bool written = QXHistoryStateFile::write(folder, uuid, state, &failure);
            const QString why = written ? QString() : failure.localizedDescription();
            qxdispatch::asyncMain([this, alive, uuid, ticket, written, why] {
                if (alive.lock())
                    backgroundWriteDidEnd(uuid, ticket, written, why);
            });
        };
        // True here means that the runner took the work, not that the file exists. A later failure
        // is logged and does not reach the caller's error, while a refusal falls through to a
        // write inside this call.
        if (m_stateWriteRunner(std::move(work)))
            return true;
        m_backgroundStates.remove(uuid);
    }
    m_backgroundStates.remove(uuid);
    return QXHistoryStateFile::write(historyPath(), uuid, state, error);
}

// Settles a runner's write on the main thread. The entry in m_backgroundStates decides: missing
// means the state was dropped meanwhile, another ticket means a newer write owns it, and a match
// ends the wait and deals with a failure.
void QXHistoryManager::backgroundWriteDidEnd(const QString& uuid, quint64 ticket, bool written, const QString& why)
{
    const auto pending = m_backgroundStates.find(uuid);
    if (pending == m_backgroundStates.end()) {
        // The state went while its file was being written: the file goes too.
        if (written && !isStateUsed(uuid))
            QXHistoryStateFile::remove(historyFolderPath(), uuid);
        return;
    }
    if (pending->ticket != ticket)
        return; // a later write of the same state is on its way
    // Copied before the erase, which makes the iterator invalid; the state is still needed if it
    // has to stay in memory.
    const BackgroundState ended = pending.value();
    m_backgroundStates.erase(pending);
    // A flushed state was already written by writeDeferredStates(), so a failure of the runner
    // loses nothing.
    if (written || ended.flushed)
        return;
    QXLOG(QStringLiteral("The history state %1 was not written: %2").arg(uuid, why));
    // A state whose step cannot be taken away moves to the deferred ones, where it stays readable
    // and is tried again the next time they are written.
    if (!dropUnsavedStep(uuid))
        m_deferredStates.insert(uuid, ended.state);
}

bool QXHistoryManager::dropUnsavedStep(const QString& uuid)
{
    // Only the newest step, with the history at its top, is taken away: one the user has
    // already gone back past keeps its state in memory, as a deferred write's does.
    if (m_historyDicts.isEmpty() || m_historyDicts.last().uuid != uuid
        || m_currentLevelOfHistory != quint64(stepCount()) || m_applyingHistoryLevel)
        return false;
    // Five steps at level 5 become four steps at level 4. No level is applied, so this code leaves
    // the document as it is.
    m_historyDicts.removeLast();
    m_currentLevelOfHistory = stepCount();
    // The level at which the trial began must not lie beyond the last step: a start at 5 moves to
    // 4 when the history shrinks to 4.
    if (m_temporaryHistoryMode && m_temporaryHistoryLevel > m_currentLevelOfHistory)
        m_temporaryHistoryLevel = m_currentLevelOfHistory;
    dropCachedHistorySizes();
    post(kQXHistoryCurrentLevelDidChangeNotification);
    return true;
}

std::optional<QVariantMap> QXHistoryManager::stateWithUUID(const QString& uuid, QXError* error) const
{
    // Deferred states come first because one can be newer than a background write of the same
    // UUID; the file comes last, as it may not be written yet.
    if (const auto kept = m_deferredStates.constFind(uuid); kept != m_deferredStates.cend())
        return kept.value();
    if (const auto pending = m_backgroundStates.constFind(uuid); pending != m_backgroundStates.cend())
        return pending->state;
    return QXHistoryStateFile::read(historyPath(), uuid, error);
}

void QXHistoryManager::endDeferringStateWrites()
{
    // Only the outermost end writes: after two begins the first end takes the counter from 2 to 1
    // and the second to 0. An end at zero does nothing.
    if (m_stateWriteDeferrals > 0 && --m_stateWriteDeferrals == 0)
        writeDeferredStates();
}

bool QXHistoryManager::writeDeferredStates()
{
    // What a runner has not written yet is written now too: the callers read the files.
    for (auto it = m_backgroundStates.begin(); it != m_backgroundStates.end(); ++it)
        if (!it->flushed)
            it->flushed = QXHistoryStateFile::write(historyPath(), it.key(), it->state, nullptr);
    // Deferred states follow the background ones, since for a UUID in both maps the deferred state
    // is the newer. The result speaks for the deferred states alone.
    if (m_deferredStates.isEmpty())
        return true;
    bool written = true;
    const QString folder = historyPath();
    // The loop header does not advance: erase() already gives the next entry, and a failed one is
    // stepped over so that it stays in the map for another try.
    for (auto it = m_deferredStates.begin(); it != m_deferredStates.end();) {
        QXError error;
        if (QXHistoryStateFile::write(folder, it.key(), it.value(), &error)) {
            it = m_deferredStates.erase(it);
            continue;
        }
        QXLOG(QStringLiteral("The history state %1 was not written: %2").arg(it.key(), error.localizedDescription()));
        written = false;
        ++it;
    }
    return written;
}

void QXHistoryManager::clearAllHistory()
{
    // Deletes the root folder and with it the folders of every history below it, not just one.
    // Nothing held in memory changes.
    QDir(QXAssistant::qxAppContainerPath() + QLatin1Char('/') + kHistoryFolderName).removeRecursively();
}

// The one-step folder: the current level's state and the files it uses, which a
// package saved without its full history carries.

void QXHistoryManager::makeOneStepHistoryFolderIfNeaded()
{
    const QString folder = oneStepHistoryPath();
    const QFileInfo existing(folder);
    // An existing folder counts as filled, so resetOneStepHistoryFolder() has to run before a new
    // one can be made. A dangling link does not "exist" for QFileInfo, hence the separate test.
    if (existing.exists() || existing.isSymLink())
        return;
    // Comes before the two flushes so that whatever it leaves waiting is on disk too when the
    // copying starts.
    saveCurrentSatateIfNeaded();
    finishResourceWrites(); // the copies below take the files
    writeDeferredStates(); // the copy below takes the file
    if (qxfile::findOrCreateDirectory(folder).isEmpty())
        return;
    const qint64 index = currentIndex();
    // A level has a state to copy only if a step holds it: with three steps that is levels 0 to 2,
    // and at level 3 there is none.
    if (index >= stepCount() || m_currentLevelOfHistory >= quint64(stepCount()))
        return;
    const QString uuid = m_historyDicts.at(index).uuid;
    const QString source = QXHistoryStateFile::path(historyPath(), uuid);
    if (source.isEmpty() || !QFile::copy(source, QXHistoryStateFile::path(folder, uuid)))
        return;
    const QString resources = folder + QLatin1Char('/') + kResourcesFolderName;
    qxfile::findOrCreateDirectory(resources);
    const auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    const std::optional<QStringList> names = delegate->historyManagerAllTexturesFromStateUUID(*this, uuid);
    if (!names)
        return;
    // The same texture may be named more than once, and QFile::copy() does not overwrite, so a
    // second copy would only fail.
    const QSet<QString> unique(names->begin(), names->end());
    for (const QString& name : unique) {
        if (const std::optional<QString> file = cachedCopyPath(name))
            QFile::copy(*file, resources + QLatin1Char('/') + name);
    }
}

void QXHistoryManager::resetOneStepHistoryFolder()
{
    const QString folder = oneStepHistoryPath();
    // For a link only the link itself is removed, and the contents of the folder it leads to stay.
    if (QFileInfo(folder).isSymLink())
        QFile::remove(folder);
    else
        QDir(folder).removeRecursively();
}

// Texture cache

std::optional<QString> QXHistoryManager::cachedCopyPath(const QString& fileName) const
{
    // Names can come from a package or a state file, so one that is not a plain file name is
    // refused before a path is built from it. A result says nothing about whether the file exists;
    // callers test that themselves.
    if (!qxfile::isPlainFileName(fileName))
        return std::nullopt;
    const QString path = resourcesPath() + QLatin1Char('/') + fileName;
    // A link could lead a copy or a measurement out of the folder.
    if (QFileInfo(path).isSymLink())
        return std::nullopt;
    return path;
}

std::optional<QString> QXHistoryManager::cachedPathForTextureWithPath(const QString& sourcePath)
{
    if (sourcePath.isEmpty())
        return std::nullopt;
    const QString resources = resourcesPath();
    // A path that already lies in the resources folder is its own cached copy.
    if (!QXClearHistoryHelper::resourceNameForPath(sourcePath, resources).isEmpty())
        return sourcePath;
    const QString lastComponent = QFileInfo(sourcePath).fileName();
    QString fileName = m_cachedTexturesDict.value(sourcePath);
    if (fileName.isEmpty() && !lastComponent.isEmpty()) {
        // The path may itself end in a cached file's name: with "/a/photo.png" recorded as
        // "X.png", a request for "/b/X.png" finds that copy.
        for (const QString& recorded : std::as_const(m_cachedTexturesDict)) {
            if (recorded == lastComponent) {
                fileName = lastComponent;
                break;
            }
        }
    }
    if (fileName.isEmpty())
        return std::nullopt;
    // Without the wait a file still being written would look missing, and its record would be
    // dropped below.
    finishResourceWrite(fileName);
    const std::optional<QString> copy = cachedCopyPath(fileName);
    if (copy && QFileInfo(*copy).isFile())
        return copy;

    // The copy has gone: it is made again from the path asked for, whether that path or only
    // its file name was recorded. A path a package recorded is never followed outside it.
    const bool mayCopyAgain = !m_packageTextureSources.contains(sourcePath);
    // The records must go before updateCacheTextureWithPath() is called, because it comes back to
    // this method first; finding them again, the two would call each other without end. The
    // package mark is read above, before it is removed.
    m_cachedTexturesDict.remove(sourcePath);
    m_cachedTexturesAccessoryBookmarks.remove(sourcePath);
    m_packageTextureSources.remove(sourcePath);
    for (auto entry = m_cachedTexturesDict.begin(); entry != m_cachedTexturesDict.end();) {
        if (entry.value() == lastComponent) {
            m_cachedTexturesAccessoryBookmarks.remove(entry.key());
            m_packageTextureSources.remove(entry.key());
            entry = m_cachedTexturesDict.erase(entry);
        } else {
            ++entry;
        }
    }
    if (!mayCopyAgain)
        return std::nullopt;
    return updateCacheTextureWithPath(sourcePath);
}

std::optional<QString> QXHistoryManager::updateCacheTextureWithPath(const QString& sourcePath)
{
    return cacheTexture(sourcePath, false);
}

std::optional<QString> QXHistoryManager::takeTextureFileIntoCache(const QString& sourcePath)
{
    return cacheTexture(sourcePath, true);
}

std::optional<QString> QXHistoryManager::takeTextureFileIntoCache(const QString& sourcePath, QXResourceWrite write)
{
    // When a copy is already there, `write` is not run at all.
    if (const std::optional<QString> cached = cachedPathForTextureWithPath(sourcePath))
        return cached;
    const QString suffix = QFileInfo(sourcePath).suffix();
    const QString fileName
        = suffix.isEmpty() ? qxNewUUIDString() : qxNewUUIDString() + QLatin1Char('.') + suffix;
    const std::optional<QString> copy = cachedCopyPath(fileName);
    if (!copy || !writeResourceFile(fileName, std::move(write)))
        return std::nullopt;
    // Recorded only once the write has been accepted. With background writes on, the returned path
    // may not hold a whole file yet; a later look-up waits for it.
    m_cachedTexturesDict.insert(sourcePath, fileName);
    m_packageTextureSources.remove(sourcePath);
    saveBookmarkForPath(sourcePath);
    return copy;
}

std::optional<QString> QXHistoryManager::cacheTexture(const QString& sourcePath, bool move)
{
    if (const std::optional<QString> cached = cachedPathForTextureWithPath(sourcePath))
        return cached;
    const QFileInfo source(sourcePath);
    if (!source.isFile())
        return std::nullopt;
    const QString suffix = source.suffix();
    // A new UUID keeps sources with equal file names apart, and the suffix is kept:
    // "photo.final.jpg" becomes a UUID followed by ".jpg".
    const QString fileName
        = suffix.isEmpty() ? qxNewUUIDString() : qxNewUUIDString() + QLatin1Char('.') + suffix;
    const std::optional<QString> copy = cachedCopyPath(fileName);
    // A rename spares copying a full-size picture (across file systems, Qt copies and removes).
    if (!copy || !(move ? QFile::rename(sourcePath, *copy) : QFile::copy(sourcePath, *copy)))
        return std::nullopt;
    m_cachedTexturesDict.insert(sourcePath, fileName);
    // The path was given by a caller this time, so it no longer counts as one that only a package
    // recorded and may be copied again later.
    m_packageTextureSources.remove(sourcePath);
    saveBookmarkForPath(sourcePath);
    return copy;
}

void QXHistoryManager::saveBookmarkForPath(const QString& sourcePath)
{
    // The application's own resources are always there to be found again.
    if (sourcePath.isEmpty() || qxfile::isInsideFolder(sourcePath, QXBundle::appBundle().resourcePath()))
        return;
    // The path serves as its own bookmark, so key and value are the same.
    m_cachedTexturesAccessoryBookmarks.insert(sourcePath, sourcePath);
}

void QXHistoryManager::deleteTextureWithName(const QString& fileName)
{
    const std::optional<QString> copy = cachedCopyPath(fileName);
    if (!copy) {
        QXLOG(QStringLiteral("Not deleting \"%1\": not a file of the history's resources").arg(fileName));
        return;
    }
    // A write still on its way could otherwise put the file back after its removal.
    finishResourceWrite(fileName);
    QFile::remove(*copy);
    // Several source paths can be recorded with this file, so the whole map is searched and each
    // match takes its bookmark and package mark along.
    for (auto entry = m_cachedTexturesDict.begin(); entry != m_cachedTexturesDict.end();) {
        if (entry.value() == fileName) {
            m_cachedTexturesAccessoryBookmarks.remove(entry.key());
            m_packageTextureSources.remove(entry.key());
            entry = m_cachedTexturesDict.erase(entry);
        } else {
            ++entry;
        }
    }
}

std::optional<QString> QXHistoryManager::cachedInitialTexturePath() const
{
    if (!lastStepIsForceSave())
        return std::nullopt;
    const std::optional<QVariantMap> state
        = stateWithUUID(m_historyDicts.last().uuid, nullptr);
    if (!state)
        return std::nullopt;
    // Absent keys end in an empty name, for which no file is found below.
    const QString name = state->value(QXClearHistoryHelper::kInitialLayerDictionaryKey)
                             .toMap()
                             .value(QXClearHistoryHelper::kHistoryTextureNameKey)
                             .toString();
    finishResourceWrite(name);
    const std::optional<QString> path = cachedCopyPath(name);
    if (!path || !QFileInfo(*path).isFile())
        return std::nullopt;
    return path;
}

QStringList QXHistoryManager::subtractedUUIDs(const QString& uuid) const
{
    QStringList uuids;
    for (const QXHistoryStep& step : m_historyDicts) {
        if (step.uuid != uuid)
            uuids.append(step.uuid);
    }
    // In temporary mode the steps set aside still need their states, so their UUIDs are listed
    // too. A step in both lists appears twice.
    if (m_savedDictsForTemporaryHistoryMode) {
        for (const QXHistoryStep& step : *m_savedDictsForTemporaryHistoryMode) {
            if (step.uuid != uuid)
                uuids.append(step.uuid);
        }
    }
    return uuids;
}

QVariantMap QXHistoryManager::cachedTexturesDict() const
{
    QVariantMap dictionary;
    for (auto entry = m_cachedTexturesDict.begin(); entry != m_cachedTexturesDict.end(); ++entry)
        dictionary.insert(entry.key(), entry.value());
    return dictionary;
}

QVariantMap QXHistoryManager::cachedTexturesAccessoryBookmarks() const
{
    QVariantMap dictionary;
    for (auto entry = m_cachedTexturesAccessoryBookmarks.begin();
         entry != m_cachedTexturesAccessoryBookmarks.end(); ++entry)
        dictionary.insert(entry.key(), entry.value());
    return dictionary;
}

void QXHistoryManager::addCachedTexturesFromPackage(const QVariantMap& cachedTextures)
{
    for (auto entry = cachedTextures.begin(); entry != cachedTextures.end(); ++entry) {
        const QString name = entry.value().toString();
        // The type is checked as well because toString() would turn a number such as 12 into the
        // acceptable name "12".
        if (entry.key().isEmpty() || entry.value().typeId() != QMetaType::QString
            || !qxfile::isPlainFileName(name)) {
            QXLOG(QStringLiteral("Ignoring the cached texture \"%1\" of a package").arg(name));
            continue;
        }
        m_cachedTexturesDict.insert(entry.key(), name);
        m_packageTextureSources.insert(entry.key());
    }
}

// Size

void QXHistoryManager::dropCachedHistorySizes()
{
    m_cashedHistorySizes.reset();
    // A measurement already running holds the old number, so its result is not stored as the size
    // of the changed history.
    ++m_historyGeneration;
}

void QXHistoryManager::historySizeInBytesAllSteps(
    bool allSteps, bool withOriginalResources, const QXHistorySizeCompletion& completion)
{
    Q_ASSERT(qxdispatch::isMainThread());
    if (!completion)
        return;
    const QString key = kSizeKeyFormat.arg(allSteps ? 1 : 0).arg(withOriginalResources ? 1 : 0);
    if (m_cashedHistorySizes && m_cashedHistorySizes->contains(key)) {
        completion(m_cashedHistorySizes->value(key));
        return;
    }
    if (!allSteps) {
        makeOneStepHistoryFolderIfNeaded();
        ++m_pendingOneStepMeasurements;
    }
    writeDeferredStates(); // the measurement walks the files
    // ... once the files on their way are whole, waited for off the main thread.
    const QList<std::shared_ptr<ResourceWrite>> writes = m_resourceWrites.values();
    const QString folder = allSteps ? historyPath() : oneStepHistoryPath();
    QSet<QString> cachedNames;
    // For the one-step folder too the names come from the whole map; those without a file there do
    // not count.
    if (!withOriginalResources) {
        for (const QString& name : std::as_const(m_cachedTexturesDict))
            cachedNames.insert(name);
    }
    // Taken after the one-step folder is made: saving the live state for it is part of
    // what is measured.
    const quint64 generation = m_historyGeneration;
    const std::weak_ptr<int> alive = m_lifetime;
    // The worker holds the write objects by shared pointer, so they outlive their removal from the
    // map if the main thread finishes them first.
    qxdispatch::asyncGlobal([=, this] {
        for (const auto& write : writes)
            write->wait();
        const qint64 size = folderSizeInBytes(folder, cachedNames);
        qxdispatch::asyncMain([=, this] {
            // If the history has gone, the completion is not called.
            if (!alive.lock())
                return;
            // Measurements of the one-step folder can overlap: with two running, the first to end
            // takes the count to 1 and leaves the folder for the other, which removes it at 0.
            if (!allSteps && --m_pendingOneStepMeasurements == 0)
                resetOneStepHistoryFolder();
            // A history changed meanwhile has sizes of its own to measure.
            if (generation == m_historyGeneration) {
                if (!m_cashedHistorySizes)
                    m_cashedHistorySizes.emplace();
                m_cashedHistorySizes->insert(key, size);
            }
            // The caller gets its answer even if the history has changed since; such a size is
            // just not cached.
            completion(size);
        });
    });
}
