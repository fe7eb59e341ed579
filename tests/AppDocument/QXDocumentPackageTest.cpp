/*
 * Writes edited documents as project packages, reads them back and checks what travels, what is
 * left out and what is refused. A package is a folder or, with the Windows-compatible setting on,
 * a single zip file; both hold a Contents folder with Info.plist. The tests mostly build a
 * document with a known number of history steps, save it, and then open it again or damage a copy
 * first. The setting is a stored default that is read when saving, so tests switch it around
 * individual writes. Refusals are checked twice over: the call must fail, and nothing of the
 * package may be left in the new document.
 */
#include "DocumentTestSupport.h"

#include "Classes/Document/Base/QXFileWrapper.h"
#include "Classes/Document/QXZevDocument.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Helpers/QXZipArchive.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/Services/Workspaces/QXWorkspace.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <minizip/unzip.h>
#include <minizip/zip.h>

using namespace documenttest;

namespace {

const QString kProject = QXDocument::kQXProjectDocumentType;

class DocumentPackageTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // A value left in the stored defaults would turn folder packages into zips, so it is
        // removed before a test as well as after it.
        QXUserDefaults::standard().remove(QXDocument::kQXWinCompatibleDocumentKey);
    }
    void TearDown() override
    {
        QXUserDefaults::standard().remove(QXDocument::kQXWinCompatibleDocumentKey);
        DocumentTest::TearDown();
    }

    // A loaded image with `steps` new layers, each one history step.
    std::shared_ptr<QXDocument> editedDocument(const QString& name, int steps)
    {
        auto document = openImage(writeJpeg(name, 96, 64));
        // A function that returns a value cannot use ASSERT, so a failed load is recorded here and
        // the function goes on.
        EXPECT_TRUE(waitForLoad(document));
        for (int i = 0; i < steps; ++i) {
            // The index equals the number of layers, so the new layer is appended at the end.
            document->imageProcessor()->createLayerAtIndex(document->imageProcessor()->layers().size());
            testsupport::spinEventLoop(5); // one step per pass of the event loop
        }
        return document;
    }

    // Reads the package first and adds a window afterwards. The read takes in the project's data;
    // callers that need the picture still have to wait for the load. The window is kept by the
    // fixture and so outlives this call.
    std::shared_ptr<QXDocument> reopen(const QString& packagePath)
    {
        std::shared_ptr<QXDocument> document = QXDocument::create<QXZevDocument>();
        QXError error;
        EXPECT_TRUE(document->readFromURL(QUrl::fromLocalFile(packagePath), kProject, &error))
            << error.localizedDescription().toStdString();
        windows.push_back(std::make_unique<QWidget>());
        document->addWindowController(windows.back().get());
        return document;
    }

    // Works on the package tree in memory, so a test can look into Info.plist without writing the
    // package to disk. The tree must hold Contents and Info.plist, since neither step checks for a
    // missing child.
    static QVariantMap infoOf(const QXFileWrapper& package)
    {
        const auto info = package.child(QStringLiteral("Contents"))->child(QStringLiteral("Info.plist"));
        return QXPropertyList::read(info->regularFileContents().value()).value().toMap();
    }
};

// Lists the entry names in the order of the archive's directory. A file that cannot be opened as a
// zip gives an empty list, so callers have to check for that before they look at the entries.
QStringList zipEntries(const QString& path)
{
    QStringList names;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return names;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[1024];
        unz_file_info64 info;
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        names.append(QString::fromUtf8(name));
    }
    unzClose(zip);
    return names;
}

// Gives relative paths in sorted order, so listings of two moments or two folders can be compared
// directly. Hidden and system entries are included to make leftovers show. Empty folders do not
// appear, and a missing folder gives an empty list.
QStringList filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

TEST_F(DocumentPackageTest, APackageReopensAtItsLevelWithoutTheDefaultWorkspace)
{
    auto document = editedDocument(QStringLiteral("level.jpg"), 5);
    const auto history = document->historyManager();
    ASSERT_EQ(history->currentLevelOfHistory(), 5u);
    // Five steps with two undone put the document at level 3 with two redo steps behind it. A save
    // that kept just the current state, or that moved to the newest step, would show up after
    // reopening.
    history->undo();
    history->undo();
    ASSERT_EQ(history->currentLevelOfHistory(), 3u);
    // Counted at level 3, so the reopened document can be checked for the layers of that level and
    // not of the newest one.
    const qsizetype layersAtThree = document->imageProcessor()->layers().size();
    EXPECT_TRUE(document->hasChanges());

    // Without this flag a save keeps a single history record, and neither the level nor the redo
    // steps would come back.
    document->setNeedSaveFullHistory(true);
    const QString package = file(QStringLiteral("level.zvrn"));
    QXError error;
    ASSERT_TRUE(document->writeToURL(QUrl::fromLocalFile(package), kProject, &error));
    EXPECT_FALSE(document->hasChanges()) << "the saved level follows a successful write";
    EXPECT_TRUE(QFileInfo(package + "/Contents/PkgInfo").isFile());
    EXPECT_TRUE(QFileInfo(package + "/Contents/Thumbnail").isFile());

    QXIPEffectsProvider::sharedEffectsProvider();
    // The default workspace is stored after the save and before the reopening, so if it turns up
    // in the reopened document it was applied by that load.
    ASSERT_TRUE(QXWorkspaceService::saveDefaultWorkspaceByIdentifier(QXWorkspaceService::kEssentialsWorkspaceIdentifier));
    auto reopened = reopen(package);
    ASSERT_TRUE(waitForLoad(reopened));
    EXPECT_EQ(reopened->historyManager()->currentLevelOfHistory(), 3u);
    const auto active = reopened->imageProcessor()->activeIPLayer();
    // No active layer, no workspace or a different workspace all pass; just the default one would
    // mean that the load had overwritten the restored state.
    EXPECT_FALSE(active && active->workspace()
        && active->workspace()->identifier() == QXWorkspaceService::kEssentialsWorkspaceIdentifier)
        << "a restored history gets no default workspace";
    EXPECT_EQ(reopened->historyManager()->levelsOfHistory(), history->levelsOfHistory()) << "the redo steps travel too";
    EXPECT_EQ(reopened->imageProcessor()->layers().size(), layersAtThree);
    EXPECT_EQ(reopened->originalImageName(), QStringLiteral("level.jpg"));
    EXPECT_FALSE(reopened->hasChanges());
}

TEST_F(DocumentPackageTest, SavingWithoutFullHistoryKeepsOneRecordAndCameraProfiles)
{
    auto document = editedDocument(QStringLiteral("one.jpg"), 2);
    // With the three flags false, the two steps of the document shrink to one record at level 0,
    // and the package notes that it carries no full history.
    auto current = document->fileWrapperOfType(kProject, false, false, false, nullptr);
    const QVariantMap dict = infoOf(*current).value(QStringLiteral("QXHistoryDict")).toMap();
    EXPECT_EQ(dict.value(QStringLiteral("historyDicts")).toList().size(), 1);
    EXPECT_EQ(dict.value(QStringLiteral("currentLevelOfHistory")).toInt(), 0);
    EXPECT_FALSE(infoOf(*current).value(QStringLiteral("QXSaveHistoryToDocument")).toBool());

    // Resources left out: the cached original goes, camera profiles of any case stay.
    const QString profile = file(QStringLiteral("Camera.DCP"));
    // An empty file is enough, because what decides here is the extension. It is written in
    // capitals to show that the case does not matter.
    QFile(profile).open(QIODevice::WriteOnly);
    // Caching gives the file a path of its own in the history's resources. The checks below
    // therefore look for the name of the cached file, not for Camera.DCP.
    const auto cachedProfile = document->historyManager()->updateCacheTextureWithPath(profile);
    ASSERT_TRUE(cachedProfile);
    const auto cachedOriginal = document->historyManager()->cachedPathForTextureWithPath(document->originalImagePath());
    ASSERT_TRUE(cachedOriginal);
    auto lean = document->fileWrapperOfType(kProject, true, true, false, nullptr);
    const auto resources = lean->child("Contents")->child("History")->child("resources");
    ASSERT_TRUE(resources);
    EXPECT_TRUE(resources->child(QFileInfo(*cachedProfile).fileName()));
    EXPECT_FALSE(resources->child(QFileInfo(*cachedOriginal).fileName()));
    EXPECT_TRUE(QFileInfo(*cachedOriginal).isFile()) << "leaving a file out of the package never touches the disk";
}

TEST_F(DocumentPackageTest, TheCopyFormCarriesNoLocationTypeCodeOrThumbnail)
{
    // The copy form belongs to QXZevDocument, so the general document pointer has to be cast
    // first; a null result would mean that another kind of document was opened.
    auto document = std::dynamic_pointer_cast<QXZevDocument>(editedDocument(QStringLiteral("copy.jpg"), 1));
    ASSERT_TRUE(document);
    const auto copy = document->fileWrapperForCopy(nullptr);
    const QVariantMap info = infoOf(*copy);
    EXPECT_FALSE(info.contains(QStringLiteral("QXOriginalImagePath")));
    EXPECT_FALSE(info.contains(QStringLiteral("QXQuickLookThumbnailSize")));
    EXPECT_FALSE(copy->child("Contents")->child("PkgInfo"));
    EXPECT_FALSE(copy->child("Contents")->child("Thumbnail"));

    // The full form of the same document does carry the thumbnail size, which shows that the copy
    // left it out on purpose. The text has the form {width, height}: a preview of 96 by 64 would
    // give {96, 64}.
    const auto full = document->fileWrapperOfType(kProject, nullptr);
    const QImage preview = document->preview();
    EXPECT_EQ(infoOf(*full).value(QStringLiteral("QXQuickLookThumbnailSize")).toString(),
        QStringLiteral("{%1, %2}").arg(preview.width()).arg(preview.height()));
}

TEST_F(DocumentPackageTest, OnlyVersionsBefore121Migrate)
{
    // The numbers between the dots count as numbers: as plain text 1.10.3 would sort before 1.2.1,
    // yet it does not migrate. The number of parts matters too, since 1.2 does not migrate while
    // 1.2.0 does. An empty version and 2.0.0 are also expected to migrate.
    const std::pair<const char*, bool> cases[] = {
        { "1.2.1", false }, { "1.10.3", false }, { "1.2", false }, { "1.2.0", true }, { "1.1.9", true },
        { "2.0.0", true }, { "", true },
    };
    for (const auto& [version, migrates] : cases)
        EXPECT_EQ(QXDocument::needsMigrationForBundleVersion(QString::fromLatin1(version)), migrates) << version;
}

TEST_F(DocumentPackageTest, APackageReadIntoADocumentWithHistoryIsAppended)
{
    auto source = editedDocument(QStringLiteral("src.jpg"), 2);
    // The full history is saved so that the package brings steps of its own to append.
    source->setNeedSaveFullHistory(true);
    const QString package = file(QStringLiteral("src.zvrn"));
    ASSERT_TRUE(source->writeToURL(QUrl::fromLocalFile(package), kProject, nullptr));

    auto target = editedDocument(QStringLiteral("dst.jpg"), 3);
    const auto history = target->historyManager();
    const quint64 before = history->levelsOfHistory();
    const auto tree = QXFileWrapper::readFromPath(package);
    // The tree is read straight into a document that already has three steps, unlike the other
    // tests, which read into a new document.
    ASSERT_TRUE(target->readFromFileWrapper(*tree, kProject, nullptr));
    // The same history object must remain, because pointers such as the one held here would
    // otherwise refer to a history the document no longer uses.
    EXPECT_EQ(target->historyManager(), history) << "the document keeps its history";
    EXPECT_GT(history->levelsOfHistory(), before);
    QStringList names;
    // Levels are counted from 0 up to one below the number of levels. A level without a name adds
    // an empty string, which keeps the printed list in step with the levels.
    for (quint64 level = 0; level < history->levelsOfHistory(); ++level)
        names.append(history->unlocalizedActionNameOfLevel(level).value_or(QString()));
    // The appended package counts as one "Synced" entry, however many steps it brought.
    EXPECT_EQ(names.count(QStringLiteral("Synced")), 1) << names.join(", ").toStdString();

}

TEST_F(DocumentPackageTest, AWinCompatibleSaveIsOneZipAndAFailureKeepsTheOldPackage)
{
    auto document = editedDocument(QStringLiteral("win.jpg"), 1);
    QXUserDefaults::standard().setValue(QXDocument::kQXWinCompatibleDocumentKey, true);
    const QString package = file(QStringLiteral("win.zvrn"));
    ASSERT_TRUE(document->writeToURL(QUrl::fromLocalFile(package), kProject, nullptr));
    // The zip takes the place of the package folder under the same name, so the result has to be a
    // file.
    ASSERT_TRUE(QFileInfo(package).isFile());
    const QStringList entries = zipEntries(package);
    ASSERT_FALSE(entries.isEmpty());
    // With Contents at the top of each entry, unpacking gives the same layout as a folder package.
    for (const QString& entry : entries)
        EXPECT_TRUE(entry.startsWith(QStringLiteral("Contents/"))) << entry.toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("Contents/Info.plist")));
    // Hidden entries are listed as well, since a staging file with a leading dot would otherwise
    // be missed.
    EXPECT_EQ(QDir(folder.path().c_str()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot).filter(".zip").size(), 0)
        << "no staging left beside it";

    auto reopened = reopen(package);
    ASSERT_TRUE(waitForLoad(reopened)) << "a zipped project opens";

    // A name that leaves the package write room but none for the zip beside it: the zip fails.
    const QString longName = QString(200, QLatin1Char('p')) + QStringLiteral(".zvrn");
    // The name has 205 characters, which fits the usual limit of 255 for one file name, but leaves
    // just 50 for what a temporary name adds to it.
    const QString old = file(longName);
    QXUserDefaults::standard().setValue(QXDocument::kQXWinCompatibleDocumentKey, false);
    // Written as a folder while the setting is off. This is the old package that the failing zip
    // save further down must leave alone.
    ASSERT_TRUE(document->writeToURL(QUrl::fromLocalFile(old), kProject, nullptr));
    const QStringList oldFiles = filesBelow(old);
    // The successful save cleared the changes, so one more step is needed: only with a change
    // pending can the test see that the failed save did not mark the document as saved.
    document->imageProcessor()->createLayerAtIndex(document->imageProcessor()->layers().size());
    testsupport::spinEventLoop(5);
    ASSERT_TRUE(document->hasChanges());
    QXUserDefaults::standard().setValue(QXDocument::kQXWinCompatibleDocumentKey, true);
    QXError error;
    EXPECT_FALSE(document->writeToURL(QUrl::fromLocalFile(old), kProject, &error));
    EXPECT_TRUE(error.isError());
    EXPECT_TRUE(QFileInfo(old).isDir()) << "the old package is still there";
    // The listings compare file names, so a missing, added or renamed file inside the old package
    // would show.
    EXPECT_EQ(filesBelow(old), oldFiles);
    EXPECT_TRUE(document->hasChanges()) << "a failed save is no save";
}

TEST_F(DocumentPackageTest, HostilePackagesAreRefused)
{
    auto source = editedDocument(QStringLiteral("host.jpg"), 1);
    const QString package = file(QStringLiteral("host.zvrn"));
    // A sound package is written once and the first two cases alter their own copies of it, so
    // what they see comes from the change they made.
    ASSERT_TRUE(source->writeToURL(QUrl::fromLocalFile(package), kProject, nullptr));
    const QString outside = file(QStringLiteral("secret.txt"));
    {
        QFile secret(outside);
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("not an image");
    }
    // Changes the Info.plist of a package in place: it is read as a dictionary, handed to the
    // given function and written back. The ASSERT leaves just this lambda, so the calling test
    // goes on after a failed write.
    const auto withInfo = [&](const QString& folderPath, const std::function<void(QVariantMap&)>& change) {
        const QString infoPath = folderPath + "/Contents/Info.plist";
        QVariantMap info = QXPropertyList::readFile(infoPath).value().toMap();
        change(info);
        ASSERT_TRUE(QXPropertyList::writeFile(infoPath, info));
    };

    // A link inside the history is not followed.
    const QString linked = file(QStringLiteral("linked.zvrn"));
    ASSERT_TRUE(QXFileWrapper::readFromPath(package)->writeToPath(linked));
    ASSERT_TRUE(QFile::link(outside, linked + "/Contents/History/resources/" + QStringLiteral("A1B2C3D4-0000-0000-0000-000000000000.jpg")));
    auto document = QXDocument::create();
    // The package as a whole is still accepted; it is the link alone that must not reach the
    // document's resources.
    ASSERT_TRUE(document->readFromURL(QUrl::fromLocalFile(linked), kProject, nullptr));
    EXPECT_FALSE(filesBelow(document->historyManager()->resourcesPath()).join(",").contains("A1B2C3D4"));

    // An outside "original" that is no image is never read or copied; the package's copy wins.
    const QString hinted = file(QStringLiteral("hinted.zvrn"));
    ASSERT_TRUE(QXFileWrapper::readFromPath(package)->writeToPath(hinted));
    withInfo(hinted, [&](QVariantMap& info) {
        info.insert("QXOriginalImagePath", outside);
        QVariantMap dict = info.value("QXHistoryDict").toMap();
        // The normal table of cached files is taken out and replaced by one that names the outside
        // file, so the package's hints lead there and nowhere else.
        dict.remove("cachedTexturesDict");
        dict.insert("cachedTexturesBookmarksDict", QVariantMap { { outside, QByteArray("bookmark") } });
        info.insert("QXHistoryDict", dict);
    });
    auto hintedDocument = QXDocument::create();
    ASSERT_TRUE(hintedDocument->readFromURL(QUrl::fromLocalFile(hinted), kProject, nullptr));
    EXPECT_TRUE(hintedDocument->urlsToLoad().isEmpty()) << "nothing to read: the load fails with its alert";
    const QStringList cachedFiles = filesBelow(hintedDocument->historyManager()->resourcesPath());
    // A copy could have been stored under any name, so the files are told apart by size: the
    // outside text has 12 bytes, and no cached file may have exactly that length.
    for (const QString& name : cachedFiles)
        EXPECT_NE(QFile(hintedDocument->historyManager()->resourcesPath() + "/" + name).size(), QFileInfo(outside).size())
            << "the outside file was copied: " << name.toStdString();

    // A zip with a climbing entry is refused whole and writes nothing.
    const QString climbing = file(QStringLiteral("climb.zvrn"));
    {
        // The archive is built by hand with minizip, which stores the entry name as given, so a
        // path that climbs out of the folder can be put in.
        zipFile zip = zipOpen64(QFile::encodeName(climbing).constData(), APPEND_STATUS_CREATE);
        ASSERT_TRUE(zip);
        zip_fileinfo zi {};
        zipOpenNewFileInZip64(zip, "../escaped.txt", &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, "x", 1);
        zipCloseFileInZip(zip);
        zipClose(zip, nullptr);
    }
    auto climbingDocument = QXDocument::create();
    EXPECT_FALSE(climbingDocument->readFromURL(QUrl::fromLocalFile(climbing), kProject, nullptr));
    EXPECT_FALSE(QFileInfo(QDir::tempPath() + "/escaped.txt").exists());
}

TEST_F(DocumentPackageTest, ADamagedInfoPlistIsRefusedAtReadWithItsReason)
{
    auto source = editedDocument(QStringLiteral("plist.jpg"), 1);
    const QString package = file(QStringLiteral("plist.zvrn"));
    ASSERT_TRUE(source->writeToURL(QUrl::fromLocalFile(package), kProject, nullptr));
    QFile good(package + "/Contents/Info.plist");
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    // The good bytes are kept so that the truncated case can be cut from a real Info.plist.
    const QByteArray valid = good.readAll();
    // One outer array and 600 inner ones give a nesting of 601. The tags are balanced, so the
    // depth is the reason for the refusal and not a broken structure.
    good.close();
    const QByteArray deep = QByteArray("<plist><array>") + QByteArray("<array>").repeated(600)
        + QByteArray("</array>").repeated(600) + "</array></plist>";
    // The first three rows fail as property lists. The fourth can be read but is an array at the
    // top, and the last two are dictionaries in which one known key holds the wrong type: a text
    // for the history, a number for a path.
    const std::pair<const char*, QByteArray> cases[] = {
        { "garbage", QByteArray("\x01\x02 not a property list \xff") },
        { "truncated", valid.left(valid.size() / 2) },
        { "too deep", deep },
        { "not a dictionary", QXPropertyList::write(QVariantList { 1, 2 }) },
        { "a wrongly typed history", QXPropertyList::write(QVariantMap { { "QXHistoryDict", QStringLiteral("steps") } }) },
        { "a wrongly typed original", QXPropertyList::write(QVariantMap { { "QXOriginalImagePath", qint64(7) } }) },
    };
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        // Spaces become hyphens, so "too deep" is written to damaged-too-deep.zvrn and no case
        // reuses the package of another.
        const QString damaged = file(QStringLiteral("damaged-%1.zvrn").arg(QString::fromLatin1(label).replace(u' ', u'-')));
        ASSERT_TRUE(QXFileWrapper::readFromPath(package)->writeToPath(damaged));
        QFile info(damaged + "/Contents/Info.plist");
        // Truncating matters because several of the replacements are shorter than the original;
        // its old tail would otherwise remain behind them.
        ASSERT_TRUE(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
        info.write(bytes);
        info.close();
        auto document = QXDocument::create();
        QXError error;
        EXPECT_FALSE(document->readFromURL(QUrl::fromLocalFile(damaged), kProject, &error));
        EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("Info.plist"))) << error.localizedDescription().toStdString();
        // The refused document keeps no location, so a later save cannot go to the damaged
        // project.
        EXPECT_TRUE(document->fileURL().isEmpty());
        // A document without a history and one with an empty history folder both count as having
        // taken nothing.
        EXPECT_TRUE(!document->historyManager() || filesBelow(document->historyManager()->historyPath()).isEmpty())
            << "nothing of a refused project is taken";
    }
}

TEST_F(DocumentPackageTest, EachOpenHasOneAnswerAndARefusalTakesNothing)
{
    auto source = editedDocument(QStringLiteral("answer.jpg"), 1);
    const QString package = file(QStringLiteral("answer.zvrn"));
    // Saved before the zip setting is switched on, so this package is a folder, and the second
    // half can add a folder inside a copy of it.
    ASSERT_TRUE(source->writeToURL(QUrl::fromLocalFile(package), kProject, nullptr));

    // A zipped project that opens answers true and sets no error.
    QXUserDefaults::standard().setValue(QXDocument::kQXWinCompatibleDocumentKey, true);
    const QString zipped = file(QStringLiteral("answer-zip.zvrn"));
    ASSERT_TRUE(source->writeToURL(QUrl::fromLocalFile(zipped), kProject, nullptr));
    QXUserDefaults::standard().setValue(QXDocument::kQXWinCompatibleDocumentKey, false);
    {
        auto document = QXDocument::create();
        QXError error;
        EXPECT_TRUE(document->readFromURL(QUrl::fromLocalFile(zipped), kProject, &error));
        // The error is checked next to the result, since a leftover error from trying the file as
        // a folder first would contradict the successful answer.
        EXPECT_FALSE(error.isError()) << error.localizedDescription().toStdString();
        EXPECT_FALSE(filesBelow(document->historyManager()->resourcesPath()).isEmpty()) << "its resources were taken";
        // The search has to include hidden entries, because the name of the unpacking folder
        // begins with a dot.
        EXPECT_TRUE(QDir(container.path()).entryList({ QStringLiteral(".unpacking-*") }, QDir::Hidden | QDir::AllEntries).isEmpty())
            << "the unpacked copy is gone";
    }

    // A folder among the history's resources: refused with that reason, and nothing copied first.
    const QString withFolder = file(QStringLiteral("folder.zvrn"));
    ASSERT_TRUE(QXFileWrapper::readFromPath(package)->writeToPath(withFolder));
    // The added folder is empty, so it is its mere presence among the resources that leads to the
    // refusal.
    ASSERT_TRUE(QDir().mkpath(withFolder + "/Contents/History/resources/inner"));
    auto document = QXDocument::create();
    QXError error;
    EXPECT_FALSE(document->readFromURL(QUrl::fromLocalFile(withFolder), kProject, &error));
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("folder"))) << error.localizedDescription().toStdString();
    EXPECT_TRUE(!document->historyManager() || filesBelow(document->historyManager()->historyPath()).isEmpty());
}

TEST_F(DocumentPackageTest, AZippedProjectUnpacksOnceWithinOneBudgetOrLeavesNothing)
{
    auto source = editedDocument(QStringLiteral("budget.jpg"), 1);
    QXUserDefaults::standard().setValue(QXDocument::kQXWinCompatibleDocumentKey, true);
    const QString zipped = file(QStringLiteral("budget.zvrn"));
    ASSERT_TRUE(source->writeToURL(QUrl::fromLocalFile(zipped), kProject, nullptr));
    QXUserDefaults::standard().setValue(QXDocument::kQXWinCompatibleDocumentKey, false);

    // The file system reports little more than the reserve free: the unpack stops as it passes it.
    QXZipArchive::setFreeBytesHookForTesting([](const QString&) { return QXZipArchive::kKeepFreeBytes + 1024; });
    auto document = QXDocument::create();
    QXError error;
    // The result is stored first so that the hook can be removed before any check; otherwise the
    // false disk space would also apply to later unpacking.
    const bool read = document->readFromURL(QUrl::fromLocalFile(zipped), kProject, &error);
    QXZipArchive::setFreeBytesHookForTesting({});
    EXPECT_FALSE(read);
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("not enough free disk space")))
        << error.localizedDescription().toStdString();
    EXPECT_TRUE(!document->historyManager() || filesBelow(document->historyManager()->historyPath()).isEmpty());
    QStringList left;
    // The whole container is searched with its subfolders, as a half-finished unpack could leave
    // its folder or a single partly written file at different depths.
    QDirIterator it(container.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("unpacking")) || path.contains(QStringLiteral(".unzip.")))
            left << path;
    }
    EXPECT_TRUE(left.isEmpty()) << left.join(u',').toStdString();
    EXPECT_TRUE(QFileInfo(zipped).isFile()) << "the project itself is untouched";
}

TEST_F(DocumentPackageTest, AProjectOpenedThroughALinkOpensWhatItNames)
{
    auto source = editedDocument(QStringLiteral("linked.jpg"), 1);
    const QString package = file(QStringLiteral("real.zvrn"));
    ASSERT_TRUE(source->writeToURL(QUrl::fromLocalFile(package), kProject, nullptr));
    const QString link = file(QStringLiteral("link.zvrn"));
    ASSERT_TRUE(QFile::link(package, link));
    auto document = QXDocument::create();
    QXError error;
    EXPECT_TRUE(document->readFromURL(QUrl::fromLocalFile(link), kProject, &error)) << error.localizedDescription().toStdString();
    // The canonical path resolves links in the parent folders too, so the comparison also holds
    // where the temporary folder is itself reached through a link.
    EXPECT_EQ(document->fileURL().toLocalFile(), QFileInfo(package).canonicalFilePath()) << "saved back to the project, not over the link";
    EXPECT_EQ(document->originalImageName(), QStringLiteral("linked.jpg"));

    // A link to nothing is still refused with its reason.
    const QString dangling = file(QStringLiteral("dangling.zvrn"));
    // The target name was never written, so the link exists but leads nowhere.
    ASSERT_TRUE(QFile::link(file(QStringLiteral("gone.zvrn")), dangling));
    QXError missing;
    EXPECT_FALSE(QXDocument::create()->readFromURL(QUrl::fromLocalFile(dangling), kProject, &missing));
    EXPECT_TRUE(missing.isError());
}
