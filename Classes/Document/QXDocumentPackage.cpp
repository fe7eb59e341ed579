/*
 * Turns a document into a project package and back. Writing gathers a tree of file wrappers, with
 * the history, an Info.plist and a thumbnail under Contents, and puts it on disk as a folder or as
 * one zip file. Reading takes a folder, a zip file or a bare property list; the first two meet in
 * readPackage, which checks the plist and the history tree before the history is touched. Both
 * directions share the history manager, the original image path and the two save options, which a
 * read package sets and the next save uses again.
 */
#include "QXDocument.h"

#include "Classes/Document/Base/QXFileWrapper.h"
#include "Classes/Document/QXCommonHelper.h"
#include "Frameworks/QXClasses/QXWindowsPath.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUUID.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Helpers/QXZipArchive.h"
#include "QXCore/Helpers/QXZipArchiveHelper.h"
#include "QXCore/ImageProcessing/HDR/QXHDRImageProcessorProtocol.h"
#include "QXCore/ImageProcessing/HDR/QXHDRSettings.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

const QString kContentsName = QStringLiteral("Contents");
const QString kHistoryName = QStringLiteral("History");
const QString kResourcesName = QStringLiteral("resources");
const QString kInfoName = QStringLiteral("Info.plist");
const QString kPkgInfoName = QStringLiteral("PkgInfo");
const QString kThumbnailName = QStringLiteral("Thumbnail");
const QString kDocumentBundleInfoFolder = QStringLiteral("DocumentBundleInfo");

const QString kShortVersionKey = QStringLiteral("CFBundleShortVersionString");
const QString kBundleVersionKey = QStringLiteral("CFBundleVersion");
const QString kMainBundleIdentifierKey = QStringLiteral("QXMainBundleIdentifier");
const QString kBundleIdentifierKey = QStringLiteral("CFBundleIdentifier");
const QString kHistoryDictKey = QStringLiteral("QXHistoryDict");
const QString kOriginalImagePathKey = QStringLiteral("QXOriginalImagePath");
const QString kQuickLookThumbnailSizeKey = QStringLiteral("QXQuickLookThumbnailSize");

constexpr int kThumbnailJPEGQuality = 80;
// A package file larger than this is not taken into a history (a 16-bit TIFF original of a
// large sensor stays well below it).
constexpr qint64 kMaxPackageFileBytes = qint64(2) << 30;

// The first version whose white balance needs no migration.
constexpr int kMigrationVersion[3] = { 1, 2, 1 };

// Gives 640 by 480 as "{640, 480}", the form in which the plist keeps the thumbnail's size.
QString sizeText(const QSize& size)
{
    return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height());
}

QByteArray jpegData(const QImage& image)
{
    // The buffer writes straight into this array, so it holds the whole JPEG once save returns.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", kThumbnailJPEGQuality);
    return data;
}

QXError readError(const QString& text)
{
    return QXError(QXDocument::kSaveErrorDomain, -1, text);
}

// Whether a package's history tree holds only what a history may take, each file under the cap.
bool historyTreeIsTakeable(const QXFileWrapper& history, QXError* error)
{
    // Logs the text, hands it over as the error and gives false, so that a check can refuse in one
    // return statement.
    const auto refuse = [&](const QString& text) {
        QXLOG(text);
        QXError::assign(error, readError(text));
        return false;
    };
    for (const auto& [name, child] : history.fileWrappers()) {
        if (child->isDirectory()) {
            // A folder with another name is passed over without a look inside; it does not make
            // the package fail.
            if (name != kResourcesName)
                continue;
            for (const auto& [resourceName, resource] : child->fileWrappers()) {
                // The resources folder has to be flat: one folder inside it refuses the whole
                // tree.
                if (resource->isDirectory())
                    return refuse(QStringLiteral("The project's history holds a folder \"%1\" among its resources").arg(resourceName));
                // The cap is 2 << 30, or 2147483648 bytes, and a file of exactly that size still
                // passes.
                if (resource->fileSize() > kMaxPackageFileBytes)
                    return refuse(QStringLiteral("The project's history resource \"%1\" is too large").arg(resourceName));
            }
        } else if (child->fileSize() > kMaxPackageFileBytes) {
            return refuse(QStringLiteral("The project's history file \"%1\" is too large").arg(name));
        }
    }
    return true;
}

// The package's Info.plist, read strictly: a damaged or wrongly typed one is refused with its reason.
std::optional<QVariantMap> packageInfo(const std::shared_ptr<QXFileWrapper>& infoFile, QXError* error)
{
    // Puts the reason behind one common opening, logs it and returns nullopt, which readPackage
    // takes as a refusal of the package.
    const auto refuse = [&](const QString& reason) -> std::optional<QVariantMap> {
        const QString text = QStringLiteral("The project's Info.plist is damaged: %1").arg(reason);
        QXLOG(text);
        QXError::assign(error, readError(text));
        return std::nullopt;
    };
    if (!infoFile || !infoFile->isRegularFile())
        return refuse(QStringLiteral("it is missing"));
    // The size is checked before the contents are asked for, so an oversized file is not loaded
    // into memory only to be refused.
    if (infoFile->fileSize() > kMaxPackageFileBytes)
        return refuse(QStringLiteral("it is too large"));
    const std::optional<QByteArray> bytes = infoFile->regularFileContents();
    if (!bytes)
        return refuse(QStringLiteral("it cannot be read"));
    // The parser reports into an error of its own, because its text becomes the reason inside the
    // message the caller gets.
    QXError parseError;
    const std::optional<QVariant> parsed = QXPropertyList::read(*bytes, &parseError);
    if (!parsed)
        return refuse(parseError.localizedDescription());
    if (parsed->typeId() != QMetaType::QVariantMap)
        return refuse(QStringLiteral("it is not a dictionary"));
    const QVariantMap info = parsed->toMap();
    // These keys may be missing, but one that is there must have exactly this type. Without the
    // check, toMap or toList on a wrong type would quietly give an empty value and the project
    // would open without its steps or brackets.
    const std::pair<QString, QMetaType::Type> typed[] = { { kHistoryDictKey, QMetaType::QVariantMap },
        { kOriginalImagePathKey, QMetaType::QString }, { QXDocument::kQXHDRBracketPathsKey, QMetaType::QVariantList } };
    for (const auto& [key, type] : typed) {
        if (info.contains(key) && info.value(key).typeId() != type)
            return refuse(QStringLiteral("\"%1\" has the wrong type").arg(key));
    }
    return info;
}

// A zip archive's first bytes (a local entry, or the end record of an empty archive).
bool startsLikeZip(const QXFileWrapper& file)
{
    // A wrapper that names a file on disk costs a read of four bytes here, not of the whole
    // archive; one without a path gives its contents and the first four are kept. A file that
    // cannot be opened leaves this empty and so does not count as a zip.
    QByteArray head;
    if (!file.sourcePath().isEmpty()) {
        QFile input(file.sourcePath());
        if (input.open(QIODevice::ReadOnly))
            head = input.read(4);
    } else {
        head = file.regularFileContents().value_or(QByteArray()).left(4);
    }
    return head == QByteArrayLiteral("PK\x03\x04") || head == QByteArrayLiteral("PK\x05\x06");
}

bool isProjectType(const QString& typeName)
{
    return typeName == QXDocument::kQXProjectDocumentType;
}

} // namespace

QString QXDocument::typeForURL(const QUrl& url)
{
    // Only the part after the last dot counts, in lower case, so "Trip.v2.JPG" is judged by "jpg".
    // A suffix other than the project's own, or none, makes the file an image.
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    return suffix == QXCommonHelper::documentExtension() ? kQXProjectDocumentType : kQXImageDocumentType;
}

// Decides two things when saving: whether brush stacks are migrated to layer masks first, and
// whether the package ends up as one zip file instead of a folder.
bool QXDocument::isWinCompatibleEnabled()
{
    return QXUserDefaults::standard().boolForKey(kQXWinCompatibleDocumentKey);
}

// ---- writing

std::shared_ptr<QXFileWrapper> QXDocument::fileWrapperOfType(const QString& typeName, QXError* error)
{
    // Each option comes from the user defaults only while the document has no value of its own and
    // the default has been set. It then stays with the document, so a later change of the default
    // does not reach it. With neither value, the option counts as false for this save.
    auto& defaults = QXUserDefaults::standard();
    if (!m_needSaveFullHistory && defaults.value(kQXSaveHistoryToDocumentKey).isValid())
        m_needSaveFullHistory = defaults.boolForKey(kQXSaveHistoryToDocumentKey);
    if (!m_deleteOrigResources && defaults.value(kQXDeleteOrigResourcesKey).isValid())
        m_deleteOrigResources = defaults.boolForKey(kQXDeleteOrigResourcesKey);
    return fileWrapperOfType(
        typeName, m_needSaveFullHistory.value_or(false), m_deleteOrigResources.value_or(false), false, error);
}

// Passes forCopy as false, so the package carries the original's path, the PkgInfo file and a
// thumbnail when there is one.
std::shared_ptr<QXFileWrapper> QXDocument::fileWrapperOfType(const QString& typeName, bool saveHistory,
    bool removeOriginalCachedTextures, bool removeCachedOrigImage, QXError* error)
{
    return fileWrapperOfType(typeName, saveHistory, removeOriginalCachedTextures, removeCachedOrigImage, false, error);
}

// Brings the history up to date, then collects the package in memory; writing it out is the
// caller's step. The tree is also kept in m_documentFileWrapper. With forCopy the original path,
// PkgInfo and thumbnail are left out, so a document that reads the package keeps the original path
// it already has.
std::shared_ptr<QXFileWrapper> QXDocument::fileWrapperOfType(const QString&, bool saveHistory,
    bool removeOriginalCachedTextures, bool removeCachedOrigImage, bool forCopy, QXError*)
{
    // The document's own history, never a tool's alternate one.
    const auto history = ownHistory();
    // A migration that reports true has changed the present state, so that state is saved again;
    // otherwise the usual save when needed is enough. Either must come before the dictionary and
    // the folder are read below, or the package would miss the latest edits.
    if (isWinCompatibleEnabled() && m_imageProcessor && m_imageProcessor->migrateBrushStackToLayerMask())
        history->resaveCurrentState();
    else
        history->saveCurrentSatateIfNeaded();
    const QVariantMap historyDict = history->historyDictWithResourcesData(false, saveHistory);

    m_documentFileWrapper = QXFileWrapper::directory();
    auto contents = QXFileWrapper::directory();
    m_documentFileWrapper->addFileWrapper(kContentsName, contents);

    QString historyFolder;
    if (saveHistory) {
        historyFolder = history->historyPath();
    } else {
        // The one-step folder has to be made before its path is read, since the next step loads
        // whatever lies there.
        history->makeOneStepHistoryFolderIfNeaded();
        historyFolder = history->oneStepHistoryPath();
    }
    // A history folder that cannot be read gives way to an empty directory, so the package has its
    // History entry in either case.
    auto historyWrapper = QXFileWrapper::readFromPath(historyFolder);
    if (!historyWrapper)
        historyWrapper = QXFileWrapper::directory();
    if (const auto resources = historyWrapper->child(kResourcesName); resources && resources->isDirectory()) {
        // Maps a texture's path to its file name in the resources folder. With "/p/a.nef" to
        // "a1.nef" and "/p/cam.dcp" to "c1.dcp", removing the original textures drops a1.nef and
        // keeps c1.dcp.
        const QVariantMap cached = historyDict.value(kQXHistoryCachedTexturesDictKey).toMap();
        if (removeOriginalCachedTextures) {
            // Camera profiles stay: they are small and a RAW cannot be developed alike without them.
            for (auto it = cached.cbegin(); it != cached.cend(); ++it) {
                const QString name = it.value().toString();
                if (QFileInfo(name).suffix().toLower() != QStringLiteral("dcp"))
                    resources->removeFileWrapper(name);
            }
        } else if (removeCachedOrigImage) {
            // Only the current original's resource goes here; the other cached textures stay in
            // the package.
            resources->removeFileWrapper(cached.value(m_originalImagePath).toString());
        }
    }
    contents->addFileWrapper(kHistoryName, historyWrapper);

    // The app's template is the base of the plist, and the inserts below replace equal keys. A
    // missing or unreadable template gives an empty map, and the package is still written.
    const QString templatePath = QXBundle::appBundle().pathForResource(
        QStringLiteral("Info"), QStringLiteral("plist"), kDocumentBundleInfoFolder);
    QVariantMap info = templatePath.isEmpty() ? QVariantMap()
                                              : QXPropertyList::readFile(templatePath).value_or(QVariant()).toMap();
    const QVariantMap bundleInfo = QXCommonHelper::mainBundleInfo();
    // This version is read back on opening, where it decides whether the white balance is
    // migrated.
    if (bundleInfo.contains(kShortVersionKey))
        info.insert(kShortVersionKey, bundleInfo.value(kShortVersionKey).toString());
    if (bundleInfo.contains(kBundleVersionKey))
        info.insert(kBundleVersionKey, bundleInfo.value(kBundleVersionKey).toString());
    // The app's identifier goes under a key of its own, so a CFBundleIdentifier from the template
    // is not overwritten.
    if (bundleInfo.contains(kBundleIdentifierKey))
        info.insert(kMainBundleIdentifierKey, bundleInfo.value(kBundleIdentifierKey).toString());
    info.insert(kHistoryDictKey, historyDict);
    if (!forCopy)
        info.insert(kOriginalImagePathKey, m_originalImagePath);
    // readPackage puts both options back into the document, so a project opened again is saved the
    // way it was saved before.
    info.insert(kQXSaveHistoryToDocumentKey, saveHistory);
    info.insert(kQXDeleteOrigResourcesKey, removeOriginalCachedTextures);
    if (!m_mergedBracketPaths.isEmpty()) {
        info.insert(kQXHDRBracketPathsKey, m_mergedBracketPaths);
        // The options the merge was made with (the processor puts in the defaults when none were given).
        const auto* hdr = dynamic_cast<const QXHDRImageProcessorProtocol*>(m_imageProcessor.get());
        // The processor's settings win over those kept in m_mergeSettings. When neither is there,
        // no key is written, and reading passes nullopt to the settings' decoder.
        if (const auto used = hdr ? hdr->hdrSettings() : nullptr)
            info.insert(kQXHDRSettingsKey, used->dictionaryRepresentation());
        else if (m_mergeSettings)
            info.insert(kQXHDRSettingsKey, m_mergeSettings->dictionaryRepresentation());
    }
    // Inserted after the keys above, so an additional property with an equal key replaces the
    // value set there; only the thumbnail size comes later.
    const QVariantMap additional = additionalProperties();
    for (auto it = additional.cbegin(); it != additional.cend(); ++it)
        info.insert(it.key(), it.value());
    QImage thumbnail;
    if (!forCopy) {
        // The picture rendered for this save is preferred, with the document's preview as the
        // fallback. If both are null, the package gets neither a thumbnail file nor a size entry.
        if (m_quickLookThumbnail)
            thumbnail = m_quickLookThumbnail->image();
        if (thumbnail.isNull())
            thumbnail = preview();
    }
    if (!thumbnail.isNull())
        info.insert(kQuickLookThumbnailSizeKey, sizeText(thumbnail.size()));
    // The plist is turned into bytes only now, because the thumbnail's size had to be in the map
    // first.
    contents->addFileWrapper(kInfoName, QXFileWrapper::regularFile(QXPropertyList::write(info)));

    if (!forCopy) {
        const QString pkgInfo = QXBundle::appBundle().pathForResource(kPkgInfoName, {}, kDocumentBundleInfoFolder);
        if (!pkgInfo.isEmpty())
            contents->addFileWrapper(kPkgInfoName, QXFileWrapper::fileAtPath(pkgInfo));
    }
    if (!thumbnail.isNull())
        contents->addFileWrapper(kThumbnailName, QXFileWrapper::regularFile(jpegData(thumbnail)));
    // The saved level moves only once the package is on disk (writeToURL).
    return m_documentFileWrapper;
}

// Builds the package, puts it on disk in the form the user setting asks for, and only then moves
// the history's saved level. A failing step returns before that, so the history still counts the
// document as saved where it was.
bool QXDocument::writeToURL(const QUrl& url, const QString& typeName, QXError* error)
{
    const auto wrapper = fileWrapperOfType(typeName, error);
    if (!wrapper)
        return false;
    const QString path = url.toLocalFile();
    if (!isWinCompatibleEnabled()) {
        if (!wrapper->writeToPath(path, error))
            return false;
    } else {
        // Zipped beside the target, then swapped in: a failed write, zip or move leaves the old item.
        const QFileInfo target(path);
        // A target "Trip.x" gives ".Trip.x.<uuid>.zip" in the same folder. The new UUID keeps the
        // name apart from the files already there and from another save under way.
        const QString staging
            = QDir(target.absolutePath()).filePath(QStringLiteral(".%1.%2.zip").arg(target.fileName(), qxNewUUIDString()));
        // The staging path names a folder until it is zipped and a file afterwards, so the cleanup
        // has to handle both.
        const auto dropStaging = [&] {
            if (QFileInfo(staging).isDir())
                QDir(staging).removeRecursively();
            else
                QFile::remove(staging);
        };
        if (!wrapper->writeToPath(staging, error)) {
            dropStaging();
            return false;
        }
        // Zips in place: the path that named the package folder is read as a regular file from
        // here on.
        if (!QXZipArchiveHelper::zipDocumentAtURL(staging)) {
            dropStaging();
            QXError::assign(error, QXError(kSaveErrorDomain, -1, QStringLiteral("The project could not be zipped.")));
            return false;
        }
        const auto zipped = QXFileWrapper::fileAtPath(staging);
        const bool moved = zipped->writeToPath(path, error);
        // Dropped before the result is looked at, so neither a successful nor a failed move leaves
        // the staging file behind.
        dropStaging();
        if (!moved)
            return false;
    }
    if (m_historyManager)
        m_historyManager->setLastSavedLevel(historyManager()->currentLevelOfHistory());
    return true;
}

// ---- reading

bool QXDocument::readFromURL(const QUrl& url, const QString& typeName, QXError* error)
{
    if (!isProjectType(typeName)) {
        // An image is read by its processor once the window is there.
        setURL(url, typeName);
        return true;
    }
    return QXPlatformDocument::readFromURL(url, typeName, error);
}

// An empty replacement path means that the original named in the package is kept.
bool QXDocument::readFromFileWrapper(const QXFileWrapper& wrapper, const QString& typeName, QXError* error)
{
    return readFromFileWrapper(wrapper, typeName, QString(), error);
}

bool QXDocument::readFromFileWrapper(const QXFileWrapper& wrapper, const QString& typeName,
    const QString& replaceOrigImgResourceHistoryWithImageAtPath, QXError* error)
{
    // The form of the wrapper picks the reader: a zip file is unpacked, another regular file is
    // read as a property list, and a folder goes to readPackage as it is. For an image type a
    // regular file counts as read, since its processor loads it later.
    if (wrapper.isRegularFile()) {
        if (!isProjectType(typeName))
            return true;
        // A zipped project is never tried as a property list first: one answer per outcome.
        if (startsLikeZip(wrapper))
            return readZippedPackage(wrapper, typeName, replaceOrigImgResourceHistoryWithImageAtPath, error);
        const std::optional<QByteArray> data = wrapper.regularFileContents();
        if (!data) {
            QXError::assign(error, readError(QStringLiteral("The project cannot be read")));
            return false;
        }
        return readFromData(*data, typeName, error);
    }
    if (!isProjectType(typeName))
        return false;
    return readPackage(wrapper, typeName, replaceOrigImgResourceHistoryWithImageAtPath, QString(), error);
}

bool QXDocument::readZippedPackage(
    const QXFileWrapper& wrapper, const QString& typeName, const QString& replacement, QXError* error)
{
    // Unpacked once, privately, beside the histories (so its files move in rather than being
    // copied), under one budget of size and free space; removed on every road.
    QTemporaryDir unpacked(QDir(qxfile::containerDirectory()).filePath(QStringLiteral(".unpacking-XXXXXX")));
    if (!unpacked.isValid()) {
        QXError::assign(error, readError(QStringLiteral("There is no room to unpack the project")));
        return false;
    }
    // A zip that lies on disk is extracted from its own place. One held in memory has no path, so
    // it is first written as package.zip beside the folder it will be unpacked into.
    QString zipPath = wrapper.sourcePath();
    if (zipPath.isEmpty()) {
        zipPath = unpacked.filePath(QStringLiteral("package.zip"));
        if (!qxfile::atomicWrite(zipPath, wrapper.regularFileContents().value_or(QByteArray()), error))
            return false;
    }
    const QString folder = unpacked.filePath(QStringLiteral("package"));
    // Mode 0700 keeps the unpacked project to its owner. mkdir also fails when the path exists, so
    // extraction starts in a folder that this call has just made.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
        QXError::assign(error, readError(QStringLiteral("There is no room to unpack the project")));
        return false;
    }
    if (!QXZipArchive::extract(zipPath, folder, error, QXZipArchive::kPrivateProjectLimits))
        return false;
    // Only the copy written above is deleted, which frees its space before the history is taken
    // in. A zip of the user's lies outside the temporary folder and stays.
    if (zipPath.startsWith(unpacked.path()))
        QFile::remove(zipPath);
    const auto tree = QXFileWrapper::readFromPath(folder, error);
    if (!tree || !tree->isDirectory())
        return false;
    // Names the unpacked history, so that readPackage takes the files from there without staging a
    // copy. The temporary folder must live until this call returns; its destructor then removes
    // what is left.
    return readPackage(*tree, typeName, replacement, QDir(folder).filePath(kContentsName + u'/' + kHistoryName), error);
}

// Fills the document in a fixed order: checks, history steps, brackets, history files, properties,
// migration, original path, options and thumbnail. A given ownHistoryFolder is one whose files may
// be moved away; an empty one means that the tree belongs to the user and must be left whole.
bool QXDocument::readPackage(const QXFileWrapper& wrapper, const QString& typeName, const QString& replacement,
    const QString& ownHistoryFolder, QXError* error)
{
    const auto contents = wrapper.child(kContentsName);
    const auto thumbnailFile = contents ? contents->child(kThumbnailName) : nullptr;
    // Replaces the preview only when the file decodes, so a damaged thumbnail leaves the earlier
    // one. It also runs when the plist is refused, so the preview can change although the read
    // fails.
    const auto takeThumbnail = [&] {
        if (thumbnailFile && thumbnailFile->isRegularFile() && thumbnailFile->fileSize() <= kMaxPackageFileBytes) {
            QImage image;
            if (image.loadFromData(thumbnailFile->regularFileContents().value_or(QByteArray())))
                m_preview = image;
        }
    };
    // Everything is checked before anything is taken: a refusal leaves no trace in the history.
    const std::optional<QVariantMap> readInfo = packageInfo(contents ? contents->child(kInfoName) : nullptr, error);
    if (!readInfo) {
        takeThumbnail();
        return false;
    }
    const QVariantMap& info = *readInfo;
    // contents cannot be null here: without it packageInfo was given no file and has already
    // refused.
    const auto historyTree = contents->child(kHistoryName);
    const bool hasHistoryTree = historyTree && historyTree->isDirectory();
    if (hasHistoryTree && !historyTreeIsTakeable(*historyTree, error))
        return false;

    QVariantMap historyDict = info.value(kHistoryDictKey).toMap();
    // Bookmarks from a file are never trusted: they would grant access to whatever they name.
    historyDict.remove(kQXHistoryCachedTexturesBookmarksDictKey);

    // Without a history, or with a clear one, the package's steps become the history of a new
    // manager. Otherwise they are added to the steps already there, which are kept.
    if (!m_historyManager || m_historyManager->isHistoryClear()) {
        auto history = newHistoryManager();
        history->applyHistoryDict(historyDict, false);
        setHistoryManager(history);
    } else {
        m_historyManager->addHistoryStepsFromInfoDict(historyDict);
    }
    const QString originalPath = info.value(kOriginalImagePathKey).toString();
    // A merge is made again from its brackets, unless the caller hands the picture itself.
    QStringList brackets;
    // Entries that are empty or not strings are dropped, so a list of "a.nef", 5 and "" leaves
    // only "a.nef".
    for (const QVariant& entry : info.value(kQXHDRBracketPathsKey).toList()) {
        if (entry.typeId() == QMetaType::QString && !entry.toString().isEmpty())
            brackets.append(entry.toString());
    }
    if (!brackets.isEmpty() && replacement.isEmpty()) {
        // The strict plist check does not cover this key, so its type is looked at here; a wrong
        // type is treated like a missing one.
        const QVariant coded = info.value(kQXHDRSettingsKey);
        setMergedBrackets(brackets,
            std::make_shared<QXHDRSettings>(QXHDRSettings::hdrSettingsFromDictionaryRepresentation(
                coded.typeId() == QMetaType::QVariantMap ? std::optional(coded.toMap()) : std::nullopt)));
        m_originalFromPackage = true;
    }

    // A package without a history tree counts as read in full. Once there is a tree, success has
    // to be earned by a merge that returns 0.
    bool merged = true;
    if (hasHistoryTree) {
        merged = false;
        // The file merge is called on the concrete class; a manager of another type leaves merged
        // false.
        auto* history = dynamic_cast<QXHistoryManager*>(m_historyManager.get());
        QTemporaryDir staging;
        QString folder = ownHistoryFolder;
        // A package folder of the user's is copied once into a staging folder of ours, then moved in.
        if (folder.isEmpty() && staging.isValid()) {
            folder = staging.filePath(kHistoryName);
            // A failed copy clears the name, which skips the merge below and so leaves merged
            // false.
            if (!historyTree->writeToPath(folder, error))
                folder.clear();
        }
        if (history && !folder.isEmpty())
            merged = history->addHistoryFilesFromFolder(folder, true) == 0;
        // The read goes on after an incomplete merge: the properties, the original path and the
        // options are still applied, and only the final result tells the caller.
        if (!merged)
            QXError::assign(error, readError(QStringLiteral("The project's history could not be taken whole")));
        // Finds the name under which the package stores the original, looked up by the path the
        // original had when the project was saved.
        const QString resourceName
            = historyDict.value(kQXHistoryCachedTexturesDictKey).toMap().value(originalPath).toString();
        if (merged && !replacement.isEmpty() && !originalPath.isEmpty() && qxfile::isPlainFileName(resourceName)) {
            // The replacement is written under the stored name, so the history's entry for the
            // original now leads to the new picture. That name comes from the package, so it has
            // to be a plain file name and the target has to lie inside the resources folder before
            // anything is written.
            const QString target = QDir(m_historyManager->resourcesPath()).filePath(resourceName);
            if (!qxfile::isInsideFolder(target, m_historyManager->resourcesPath())
                || !QXFileWrapper::fileAtPath(replacement)->writeToPath(target, error))
                QXLOG(QStringLiteral("copy of %1 to %2 failed").arg(replacement, target));
        }
    }
    readAddtionalPropertiesInfo(info);
    // Has to follow the history steps above, since it is their values that are migrated.
    migrateToNormalizedTemperatureAndTintDocumentWithBundleVersion(info.value(kShortVersionKey).toString());

    if (!originalPath.isEmpty()) {
        const QString path = replacement.isEmpty() ? originalPath : replacement;
        setOriginalImagePath(path);
        // A path saved on Windows is split by its own rules, because elsewhere QFileInfo does not
        // treat a backslash as a separator: "C:\Photos\a.nef" should give "a.nef", not the whole
        // path.
        setOriginalImageName(isWinPath(path) ? lastWinPathComponent(path) : QFileInfo(path).fileName());
        m_originalFromPackage = true;
        setURL(QUrl::fromLocalFile(path), typeName);
    }
    // A package without these keys leaves the options as they are; while they are unset, the next
    // save asks the user defaults.
    if (info.contains(kQXSaveHistoryToDocumentKey))
        m_needSaveFullHistory = info.value(kQXSaveHistoryToDocumentKey).toBool();
    if (info.contains(kQXDeleteOrigResourcesKey))
        m_deleteOrigResources = info.value(kQXDeleteOrigResourcesKey).toBool();
    takeThumbnail();
    return merged;
}

// Reads a project that is only a property list, with no history files or thumbnail beside it.
bool QXDocument::readFromData(const QByteArray& data, const QString& typeName, QXError* error)
{
    if (!isProjectType(typeName))
        return true;
    const auto parsed = QXPropertyList::read(data, error);
    if (!parsed)
        return false;
    if (parsed->typeId() != QMetaType::QVariantMap) {
        QXError::assign(error, readError(QStringLiteral("The project is not a dictionary")));
        return false;
    }
    const QVariantMap info = parsed->toMap();
    const QString originalPath = info.value(kOriginalImagePathKey).toString();
    if (!originalPath.isEmpty()) {
        m_originalFromPackage = true;
        setURL(QUrl::fromLocalFile(originalPath), typeName);
    }
    QVariantMap historyDict = info.value(kHistoryDictKey).toMap();
    historyDict.remove(kQXHistoryCachedTexturesBookmarksDictKey);
    // The history is replaced here in every case, while readPackage adds to one that already has
    // steps.
    auto history = newHistoryManager();
    history->applyHistoryDict(historyDict, false);
    setHistoryManager(history);
    return true;
}

bool QXDocument::needsMigrationForBundleVersion(const QString& version)
{
    // A package that names no version is treated as an old one and migrated.
    if (version.isEmpty())
        return true;
    const QStringList parts = version.split(QLatin1Char('.'));
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        if (parts[i].toInt() < kMigrationVersion[i])
            return true;
    }
    return false;
}

void QXDocument::migrateToNormalizedTemperatureAndTintDocumentWithBundleVersion(const QString& version)
{
    if (needsMigrationForBundleVersion(version) && m_historyManager)
        m_historyManager->migrateToNormalizedTemperatureAndTint();
}
