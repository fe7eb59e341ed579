/*
 * Finds, lists, saves and deletes workspaces from two sources: files shipped in the application
 * bundle and the user's files in a container folder. Shipped dictionaries are cached per folder,
 * while a lookup that goes on to the user's files reads them from disk again, moving older files
 * and repairing names and identifiers on the way. Lookups try the shipped ones first, and map()
 * turns the dictionary found into an object. The cached list of user infos does not follow save()
 * or deleteById(); reloadLocalWorkspaceInfos() has to be called for a new one.
 */
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUUID.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/ImageProcessing/QXImageProcessorProtocol.h"
#include "QXCore/Services/Workspaces/QXWorkspaceMigrator.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <mutex>

namespace {

// The caches are read and replaced under one lock, so a listing on another
// thread never sees a half-built list.
struct Caches {
    // Not recursive: a method holding it must not call bundleWorkspacesPath(),
    // loadedBundleWorkspaceDictionaries() or another method that locks it, or the thread blocks
    // itself.
    std::mutex mutex;
    // Empty means the folder inside the application bundle is used.
    QString bundlePathOverride;
    // Unset means not read yet; an empty list is a valid result and is kept like a full one.
    std::optional<QList<QVariantMap>> bundleDictionaries;
    QString bundleDictionariesPath; // the folder they were read from
    // Derived from bundleDictionaries, so it must be reset whenever those are replaced.
    std::optional<QList<QVariantMap>> bundleInfos;
    std::optional<QList<QVariantMap>> localInfos;
};

// Built on first use, which C++ guarantees to happen once even when several threads arrive
// together.
Caches& caches()
{
    static Caches instance;
    return instance;
}

// Nothing for a file that cannot be read and also for one whose top level is something else, such
// as an array.
std::optional<QVariantMap> readDictionary(const QString& path)
{
    const auto content = QXPropertyList::readFile(path);
    if (!content || content->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return content->toMap();
}

// Checks the type first because toString() would turn a number 5 into the text "5". Missing and
// wrongly typed entries both come back empty, so callers need one test.
QString stringValue(const QVariantMap& dictionary, const QString& key)
{
    const QVariant value = dictionary.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QXError workspaceError(qint64 code, const QString& text)
{
    return QXError(QXWorkspaceService::ErrorDomain, code, text);
}

} // namespace

// The workspace exists in memory only; a file appears when save() is called.
std::shared_ptr<QXWorkspace> QXWorkspaceService::createWithName(const QString& name,
                                                                const QList<std::shared_ptr<QXLayerProtocol>>& layers)
{
    return QXWorkspace::workspaceWithName(name, layers);
}

// "Black/White" becomes "Black_White.zvws". Empty means the name cannot serve as a file name, and
// callers must test for that before building a path. The mapping cannot be reversed, since "_" may
// also have been in the name.
QString QXWorkspaceService::fileNameForWorkspaceName(const QString& name)
{
    QString base = name;
    base.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (base.isEmpty())
        return {};
    const QString fileName = base + QLatin1Char('.') + kWorkspaceExtension;
    return qxfile::isPlainFileName(fileName) ? fileName : QString();
}

QString QXWorkspaceService::workspacesPath()
{
    return QStringLiteral("%1/%2").arg(qxfile::containerDirectory(), kWorkspacesFolderName);
}

QString QXWorkspaceService::defaultWorkspacePlistPath()
{
    return QStringLiteral("%1/%2.%3").arg(qxfile::containerDirectory(), kDefaultWorkspaceFileName,
                                          kWorkspaceExtension);
}

QString QXWorkspaceService::bundleWorkspacesPath()
{
    {
        // The block ends the lock before the bundle is asked for its resource.
        std::lock_guard lock(caches().mutex);
        if (!caches().bundlePathOverride.isEmpty())
            return caches().bundlePathOverride;
    }
    return QXBundle::appBundle().pathForResource(kBundleWorkspacesFolderName);
}

void QXWorkspaceService::setBundleWorkspacesPath(const QString& path)
{
    // Both shipped caches go together, so the next listing reads the new folder. An empty path
    // returns to the application's own bundle.
    std::lock_guard lock(caches().mutex);
    caches().bundlePathOverride = path;
    caches().bundleDictionaries.reset();
    caches().bundleInfos.reset();
}

QString QXWorkspaceService::localizedString(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

// The file name comes from the workspace name, while the identifier decides who owns the file. The
// checks run before the write, so a refused workspace leaves an existing file as it was.
bool QXWorkspaceService::save(const QXWorkspaceModelProtocol& workspace, QXError* error)
{
    const QVariantMap dictionary = workspace.serialize();
    const QString identifier = workspace.identifier();
    if (identifier.isEmpty()) {
        QXError::assign(error, workspaceError(NoIdentifier, QStringLiteral("The workspace has no identifier.")));
        return false;
    }
    const QString fileName = fileNameForWorkspaceName(workspace.name());
    if (fileName.isEmpty()) {
        QXError::assign(error, workspaceError(NoName, QStringLiteral("The workspace name “%1” cannot be used.")
                                                          .arg(workspace.name())));
        return false;
    }
    const QString folder = workspacesPath();
    if (!QFileInfo(folder).isDir())
        qxfile::findOrCreateDirectory(folder);
    const QString path = QStringLiteral("%1/%2").arg(folder, fileName);
    if (!qxfile::isInsideFolder(path, folder)) {
        QXError::assign(error, workspaceError(NoName, QStringLiteral("The workspace name “%1” cannot be used.")
                                                          .arg(workspace.name())));
        return false;
    }

    // Another name may map to the same file ("a/b" and "a_b"): only the same
    // workspace may replace it.
    if (QFileInfo::exists(path)) {
        // A file that cannot be read counts as someone else's and is not overwritten; the caller
        // gets NameTaken.
        const auto existing = readDictionary(path);
        if (!existing || stringValue(*existing, QXWorkspace::kIdentifierKey) != identifier) {
            QXError::assign(error, workspaceError(NameTaken, QStringLiteral("Another workspace is already saved "
                                                                            "under the name “%1”.")
                                                                 .arg(workspace.name())));
            return false;
        }
    }
    QXError writeError;
    if (!QXPropertyList::writeFile(path, dictionary, QXPropertyList::Format::Xml, &writeError)) {
        QXError::assign(error, workspaceError(CannotWrite, writeError.localizedDescription()));
        return false;
    }
    return true;
}

// Reading may also write: afterwards each listed entry has a non-empty identifier unique in the
// list and a name that fits its file. Lookup and deletion by identifier rely on this.
QList<QXWorkspaceService::LocalEntry> QXWorkspaceService::readLocalWorkspaces()
{
    const QString folderPath = workspacesPath();
    // Has to come before the listing, so that files just given the new extension are found in the
    // same pass.
    QXWorkspaceMigrator::migrateWithPath(folderPath);

    QList<LocalEntry> result;
    QSet<QString> seen;
    const QFileInfoList entries = QDir(folderPath).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.suffix().toLower() != kWorkspaceExtension)
            continue;
        // A file that cannot be read (locked, damaged, a newer form) is left
        // out and never rewritten, so its content survives.
        const auto dictionary = readDictionary(entry.filePath());
        if (!dictionary) {
            QXLOG(QStringLiteral("skipping unreadable workspace file %1").arg(entry.filePath()));
            continue;
        }

        const QString identifier = stringValue(*dictionary, QXWorkspace::kIdentifierKey);
        // Files come in name order, so of two with the same identifier the first keeps it and the
        // later one gets a new UUID.
        const bool identifierOk = !identifier.isEmpty() && !seen.contains(identifier);
        QString mappedName = stringValue(*dictionary, QXWorkspace::kNameKey);
        mappedName.replace(QLatin1Char('/'), QLatin1Char('_'));
        // Compared after the same "/" replacement that save() uses: the name "a/b" fits "a_b.zvws"
        // and keeps its slash. A copy made as "B.zvws" that still says "A" inside is renamed to
        // "B".
        const bool nameOk = dictionary->value(QXWorkspace::kNameKey).typeId() == QMetaType::QString
            && mappedName == entry.completeBaseName();
        if (identifierOk && nameOk) {
            seen.insert(identifier);
            result << LocalEntry { entry.filePath(), *dictionary };
            continue;
        }

        // Works on a copy of the whole dictionary, so the filters, the order and unknown keys
        // survive the repair.
        QVariantMap repaired = *dictionary;
        if (!identifierOk)
            repaired.insert(QXWorkspace::kIdentifierKey, qxNewUUIDString());
        if (!nameOk)
            repaired.insert(QXWorkspace::kNameKey, entry.completeBaseName());
        // The repair must reach the disk before the entry is listed. Otherwise a new UUID would be
        // valid for this reading only, and a later lookup with it would find nothing.
        if (!QXPropertyList::writeFile(entry.filePath(), repaired)) {
            QXLOG(QStringLiteral("cannot repair workspace file %1").arg(entry.filePath()));
            continue;
        }
        seen.insert(repaired.value(QXWorkspace::kIdentifierKey).toString());
        result << LocalEntry { entry.filePath(), repaired };
    }
    return result;
}

// Goes to disk on each call, with the moves and repairs of readLocalWorkspaces();
// localWorkspaceInfos() is the cached way to list.
QList<QVariantMap> QXWorkspaceService::loadLocalWorkspaceDictionaries()
{
    QList<QVariantMap> dictionaries;
    for (const LocalEntry& entry : readLocalWorkspaces())
        dictionaries << entry.dictionary;
    return dictionaries;
}

QList<QVariantMap> QXWorkspaceService::loadedBundleWorkspaceDictionaries()
{
    // Fetched before locking, because bundleWorkspacesPath() takes the same mutex.
    const QString folderPath = bundleWorkspacesPath();
    std::lock_guard lock(caches().mutex);
    // Read again when the bundle moved (the resources were named after the first read).
    if (caches().bundleDictionaries && caches().bundleDictionariesPath == folderPath)
        return *caches().bundleDictionaries;
    // The infos were derived from the list about to be replaced.
    caches().bundleInfos.reset();

    QList<QVariantMap> dictionaries;
    // An empty path would list the working folder.
    const QFileInfoList entries = folderPath.isEmpty()
        ? QFileInfoList()
        : QDir(folderPath).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const auto dictionary = readDictionary(entry.filePath());
        // Shipped files are not repaired: one without an identifier could not be looked up, so it
        // is logged and left out.
        if (!dictionary || stringValue(*dictionary, QXWorkspace::kIdentifierKey).isEmpty()) {
            QXLOG(QStringLiteral("shipped workspace file is not a workspace: %1").arg(entry.filePath()));
            continue;
        }
        dictionaries << *dictionary;
    }
    // The stable sort keeps file name order among equal values: "a" with order 2, "b" with 1 and
    // "c" with 2 give b, a, c. A missing order counts as 0. The cast to 32 bits matches the one in
    // QXWorkspace's constructor.
    std::stable_sort(dictionaries.begin(), dictionaries.end(), [](const QVariantMap& x, const QVariantMap& y) {
        return qint32(x.value(QXWorkspace::kOrderKey).toLongLong())
            < qint32(y.value(QXWorkspace::kOrderKey).toLongLong());
    });
    caches().bundleDictionaries = dictionaries;
    caches().bundleDictionariesPath = folderPath;
    return dictionaries;
}

// One info per dictionary, in the same order. No filters are built, so this needs neither
// catalogue nor processor, and the name is the stored text, not the localised one.
QList<QVariantMap> QXWorkspaceService::workspaceInfosForWorkspaceDictionaries(const QList<QVariantMap>& dictionaries)
{
    QList<QVariantMap> infos;
    for (const QVariantMap& dictionary : dictionaries) {
        QVariantList layers;
        for (const QString& identifier : QXWorkspace::identifierLayers(dictionary))
            layers << identifier;
        infos << QVariantMap {
            { kQXWorkspaceInfoNameKey, stringValue(dictionary, QXWorkspace::kNameKey) },
            { kQXWorkspaceInfoIdKey, stringValue(dictionary, QXWorkspace::kIdentifierKey) },
            { kQXWorkspaceInfoLayersKey, layers },
        };
    }
    return infos;
}

QList<QVariantMap> QXWorkspaceService::bundleWorkspaceInfos()
{
    // Called before locking, since it locks the same mutex itself. It also resets the infos if the
    // folder changed, so the test below sees whether they must be built again.
    const QList<QVariantMap> dictionaries = loadedBundleWorkspaceDictionaries();
    std::lock_guard lock(caches().mutex);
    if (!caches().bundleInfos)
        caches().bundleInfos = workspaceInfosForWorkspaceDictionaries(dictionaries);
    return *caches().bundleInfos;
}

QList<QVariantMap> QXWorkspaceService::localWorkspaceInfos()
{
    {
        std::lock_guard lock(caches().mutex);
        if (caches().localInfos)
            return *caches().localInfos;
    }
    // The disk is read without the lock, so other users of the caches need not wait. Two threads
    // arriving together may both read; the result stored last is kept.
    const QList<QVariantMap> infos = workspaceInfosForWorkspaceDictionaries(loadLocalWorkspaceDictionaries());
    std::lock_guard lock(caches().mutex);
    caches().localInfos = infos;
    return infos;
}

// Only forgets the list; the files are read at the next localWorkspaceInfos().
void QXWorkspaceService::reloadLocalWorkspaceInfos()
{
    std::lock_guard lock(caches().mutex);
    caches().localInfos.reset();
}

// Shipped workspaces win over a user file with the same identifier, and finding one there avoids
// reading the user folder.
std::optional<QVariantMap> QXWorkspaceService::dictionaryForWorkspaceWithId(const QString& identifier)
{
    if (identifier.isEmpty())
        return std::nullopt;
    for (const QVariantMap& dictionary : loadedBundleWorkspaceDictionaries()) {
        if (stringValue(dictionary, QXWorkspace::kIdentifierKey) == identifier)
            return dictionary;
    }
    // Matched by identifier in a fresh reading, never by a position remembered
    // from an older listing, which may point at another workspace by now.
    for (const LocalEntry& entry : readLocalWorkspaces()) {
        if (stringValue(entry.dictionary, QXWorkspace::kIdentifierKey) == identifier)
            return entry.dictionary;
    }
    return std::nullopt;
}

// Passes "not found" on as null, so a lookup can be handed in without a test. Null also comes back
// when filters are listed but the catalogue is absent.
std::shared_ptr<QXWorkspace> QXWorkspaceService::map(const std::optional<QVariantMap>& dictionary,
                                                     QXImageProcessorProtocol* processor)
{
    if (!dictionary)
        return nullptr;
    return QXWorkspace::workspaceWithWithDic(*dictionary, processor);
}

std::shared_ptr<QXWorkspace> QXWorkspaceService::loadWorkspaceWithIdentifier(const QString& identifier,
                                                                             QXImageProcessorProtocol* processor)
{
    return map(dictionaryForWorkspaceWithId(identifier), processor);
}

// Null when the stored identifier matches no workspace; no other one is chosen in its place.
std::shared_ptr<QXWorkspace> QXWorkspaceService::loadDefaultWorkspaceForProcessor(QXImageProcessorProtocol* processor)
{
    return loadWorkspaceWithIdentifier(defaultWorkspaceId(), processor);
}

// Keeps the shipped order. A workspace that cannot be built is left out, so the list may be
// shorter than the dictionaries.
QList<std::shared_ptr<QXWorkspace>> QXWorkspaceService::loadFromBundleForProcessor(QXImageProcessorProtocol* processor)
{
    QList<std::shared_ptr<QXWorkspace>> workspaces;
    for (const QVariantMap& dictionary : loadedBundleWorkspaceDictionaries()) {
        if (auto workspace = map(dictionary, processor))
            workspaces << workspace;
    }
    return workspaces;
}

std::shared_ptr<QXWorkspace> QXWorkspaceService::loadEmptyWorkspace()
{
    for (const QVariantMap& dictionary : loadedBundleWorkspaceDictionaries()) {
        // Without a processor there is no active layer, so filters listed here would be built
        // without a superlayer.
        if (stringValue(dictionary, QXWorkspace::kIdentifierKey) == kEmptyWorkspaceIdentifier)
            return map(dictionary, nullptr);
    }
    return nullptr;
}

void QXWorkspaceService::resetActiveLayerToDefaultWorkspaceInProcessor(QXImageProcessorProtocol* processor)
{
    const QString identifier = defaultWorkspaceId();
    if (identifier.isEmpty() || !processor)
        return;
    const std::shared_ptr<QXLayerProtocol> layer = processor->activeLayer();
    if (!layer)
        return;
    // Only identifiers are compared, so a layer already on the default workspace keeps its present
    // workspace object.
    const std::shared_ptr<QXWorkspace> current = layer->workspace();
    if (current && current->identifier() == identifier)
        return;
    // A default that cannot be loaded leaves the layer as it is.
    if (auto workspace = loadWorkspaceWithIdentifier(identifier, processor))
        layer->setWorkspace(workspace);
}

// Not a plain getter: it first moves a choice found under the older defaults keys into the default
// workspace file and removes those keys. With "X" under the newer key and "Y" under the oldest,
// "X" is written, both keys go, and later calls depend on the file alone.
QString QXWorkspaceService::defaultWorkspaceId()
{
    QXUserDefaults& defaults = QXUserDefaults::standard();
    const QString since114 = defaults.stringForKey(kLegacyDefaultWorkspaceSince114Key);
    const QString oldest = defaults.stringForKey(kLegacyDefaultWorkspaceKey);
    if (!since114.isEmpty()) {
        // The empty workspace need not be written, because it is the answer below when there is no
        // file.
        if (since114 != kEmptyWorkspaceIdentifier)
            saveDefaultWorkspaceByIdentifier(since114);
        defaults.remove(kLegacyDefaultWorkspaceSince114Key);
        // The older key is superseded: moving it later would overwrite the newer choice.
        defaults.remove(kLegacyDefaultWorkspaceKey);
    } else if (!oldest.isEmpty()) {
        if (oldest != kDefaultWorkspaceIdentifier)
            saveDefaultWorkspaceByIdentifier(oldest);
        defaults.remove(kLegacyDefaultWorkspaceKey);
    }

    const auto file = readDictionary(defaultWorkspacePlistPath());
    const QString identifier = file ? stringValue(*file, kDefaultWorkspaceKey) : QString();
    // A missing file, an unreadable one and an entry that is not text all end here as the empty
    // workspace.
    return identifier.isEmpty() ? kEmptyWorkspaceIdentifier : identifier;
}

// The file holds this single key and is written whole. The identifier is not checked against the
// existing workspaces, so a reader must expect one that matches nothing.
bool QXWorkspaceService::saveDefaultWorkspaceByIdentifier(const QString& identifier, QXError* error)
{
    if (identifier.isEmpty()) {
        QXError::assign(error, workspaceError(NoIdentifier, QStringLiteral("No default workspace to store.")));
        return false;
    }
    QXError writeError;
    if (!QXPropertyList::writeFile(defaultWorkspacePlistPath(), QVariantMap { { kDefaultWorkspaceKey, identifier } },
                                   QXPropertyList::Format::Xml, &writeError)) {
        QXError::assign(error, workspaceError(CannotWrite, writeError.localizedDescription()));
        return false;
    }
    return true;
}

// False covers an empty, shipped or unknown identifier as well as a failed removal; `error` is
// filled only for the last, so callers cannot rely on it for a reason.
bool QXWorkspaceService::deleteById(const QString& identifier, QXError* error)
{
    if (identifier.isEmpty())
        return false;
    for (const QVariantMap& dictionary : loadedBundleWorkspaceDictionaries()) {
        if (stringValue(dictionary, QXWorkspace::kIdentifierKey) == identifier)
            return false; // shipped: no user file to remove
    }
    const QString folder = workspacesPath();
    // A fresh reading gives the path the file has now, after any move, and identifiers are unique
    // in it, so the first match is the only one.
    for (const LocalEntry& entry : readLocalWorkspaces()) {
        if (stringValue(entry.dictionary, QXWorkspace::kIdentifierKey) != identifier)
            continue;
        // The file the workspace was read from, which lies in the folder by construction.
        if (!qxfile::isInsideFolder(entry.path, folder))
            return false;
        QFile file(entry.path);
        if (!file.remove()) {
            QXLOG(QStringLiteral("QFile::remove(%1) failed: %2").arg(entry.path, file.errorString()));
            QXError::assign(error, workspaceError(CannotRemove, file.errorString()));
            return false;
        }
        return true;
    }
    return false;
}

bool QXWorkspaceService::showFolder()
{
    // Creates the folder if needed, as a user who has saved nothing may not have one; an empty
    // result means there is nothing to open.
    const QString folder = qxfile::findOrCreateDirectory(workspacesPath());
    if (folder.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
