#include "DocumentTestSupport.h"

#include "Classes/Document/Base/QXFileWrapper.h"
#include "Classes/Document/QXZevDocument.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUserDefaults.h"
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
        EXPECT_TRUE(waitForLoad(document));
        for (int i = 0; i < steps; ++i) {
            document->imageProcessor()->createLayerAtIndex(document->imageProcessor()->layers().size());
            testsupport::spinEventLoop(5); // one step per pass of the event loop
        }
        return document;
    }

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

    static QVariantMap infoOf(const QXFileWrapper& package)
    {
        const auto info = package.child(QStringLiteral("Contents"))->child(QStringLiteral("Info.plist"));
        return QXPropertyList::read(info->regularFileContents().value()).value().toMap();
    }
};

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
    history->undo();
    history->undo();
    ASSERT_EQ(history->currentLevelOfHistory(), 3u);
    const qsizetype layersAtThree = document->imageProcessor()->layers().size();
    EXPECT_TRUE(document->hasChanges());

    document->setNeedSaveFullHistory(true);
    const QString package = file(QStringLiteral("level.zvrn"));
    QXError error;
    ASSERT_TRUE(document->writeToURL(QUrl::fromLocalFile(package), kProject, &error));
    EXPECT_FALSE(document->hasChanges()) << "the saved level follows a successful write";
    EXPECT_TRUE(QFileInfo(package + "/Contents/PkgInfo").isFile());
    EXPECT_TRUE(QFileInfo(package + "/Contents/Thumbnail").isFile());

    QXIPEffectsProvider::sharedEffectsProvider();
    ASSERT_TRUE(QXWorkspaceService::saveDefaultWorkspaceByIdentifier(QXWorkspaceService::kEssentialsWorkspaceIdentifier));
    auto reopened = reopen(package);
    ASSERT_TRUE(waitForLoad(reopened));
    EXPECT_EQ(reopened->historyManager()->currentLevelOfHistory(), 3u);
    const auto active = reopened->imageProcessor()->activeIPLayer();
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
    auto current = document->fileWrapperOfType(kProject, false, false, false, nullptr);
    const QVariantMap dict = infoOf(*current).value(QStringLiteral("QXHistoryDict")).toMap();
    EXPECT_EQ(dict.value(QStringLiteral("historyDicts")).toList().size(), 1);
    EXPECT_EQ(dict.value(QStringLiteral("currentLevelOfHistory")).toInt(), 0);
    EXPECT_FALSE(infoOf(*current).value(QStringLiteral("QXSaveHistoryToDocument")).toBool());

    // Resources left out: the cached original goes, camera profiles of any case stay.
    const QString profile = file(QStringLiteral("Camera.DCP"));
    QFile(profile).open(QIODevice::WriteOnly);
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
    auto document = std::dynamic_pointer_cast<QXZevDocument>(editedDocument(QStringLiteral("copy.jpg"), 1));
    ASSERT_TRUE(document);
    const auto copy = document->fileWrapperForCopy(nullptr);
    const QVariantMap info = infoOf(*copy);
    EXPECT_FALSE(info.contains(QStringLiteral("QXOriginalImagePath")));
    EXPECT_FALSE(info.contains(QStringLiteral("QXQuickLookThumbnailSize")));
    EXPECT_FALSE(copy->child("Contents")->child("PkgInfo"));
    EXPECT_FALSE(copy->child("Contents")->child("Thumbnail"));

    const auto full = document->fileWrapperOfType(kProject, nullptr);
    const QImage preview = document->preview();
    EXPECT_EQ(infoOf(*full).value(QStringLiteral("QXQuickLookThumbnailSize")).toString(),
        QStringLiteral("{%1, %2}").arg(preview.width()).arg(preview.height()));
}

TEST_F(DocumentPackageTest, OnlyVersionsBefore121Migrate)
{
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
    source->setNeedSaveFullHistory(true);
    const QString package = file(QStringLiteral("src.zvrn"));
    ASSERT_TRUE(source->writeToURL(QUrl::fromLocalFile(package), kProject, nullptr));

    auto target = editedDocument(QStringLiteral("dst.jpg"), 3);
    const auto history = target->historyManager();
    const quint64 before = history->levelsOfHistory();
    const auto tree = QXFileWrapper::readFromPath(package);
    ASSERT_TRUE(target->readFromFileWrapper(*tree, kProject, nullptr));
    EXPECT_EQ(target->historyManager(), history) << "the document keeps its history";
    EXPECT_GT(history->levelsOfHistory(), before);
    QStringList names;
    for (quint64 level = 0; level < history->levelsOfHistory(); ++level)
        names.append(history->unlocalizedActionNameOfLevel(level).value_or(QString()));
    EXPECT_EQ(names.count(QStringLiteral("Synced")), 1) << names.join(", ").toStdString();

}

TEST_F(DocumentPackageTest, AWinCompatibleSaveIsOneZipAndAFailureKeepsTheOldPackage)
{
    auto document = editedDocument(QStringLiteral("win.jpg"), 1);
    QXUserDefaults::standard().setValue(QXDocument::kQXWinCompatibleDocumentKey, true);
    const QString package = file(QStringLiteral("win.zvrn"));
    ASSERT_TRUE(document->writeToURL(QUrl::fromLocalFile(package), kProject, nullptr));
    ASSERT_TRUE(QFileInfo(package).isFile());
    const QStringList entries = zipEntries(package);
    ASSERT_FALSE(entries.isEmpty());
    for (const QString& entry : entries)
        EXPECT_TRUE(entry.startsWith(QStringLiteral("Contents/"))) << entry.toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("Contents/Info.plist")));
    EXPECT_EQ(QDir(folder.path().c_str()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot).filter(".zip").size(), 0)
        << "no staging left beside it";

    auto reopened = reopen(package);
    ASSERT_TRUE(waitForLoad(reopened)) << "a zipped project opens";

    // A name that leaves the package write room but none for the zip beside it: the zip fails.
    const QString longName = QString(200, QLatin1Char('p')) + QStringLiteral(".zvrn");
    const QString old = file(longName);
    QXUserDefaults::standard().setValue(QXDocument::kQXWinCompatibleDocumentKey, false);
    ASSERT_TRUE(document->writeToURL(QUrl::fromLocalFile(old), kProject, nullptr));
    const QStringList oldFiles = filesBelow(old);
    document->imageProcessor()->createLayerAtIndex(document->imageProcessor()->layers().size());
    testsupport::spinEventLoop(5);
    ASSERT_TRUE(document->hasChanges());
    QXUserDefaults::standard().setValue(QXDocument::kQXWinCompatibleDocumentKey, true);
    QXError error;
    EXPECT_FALSE(document->writeToURL(QUrl::fromLocalFile(old), kProject, &error));
    EXPECT_TRUE(error.isError());
    EXPECT_TRUE(QFileInfo(old).isDir()) << "the old package is still there";
    EXPECT_EQ(filesBelow(old), oldFiles);
    EXPECT_TRUE(document->hasChanges()) << "a failed save is no save";
}

TEST_F(DocumentPackageTest, HostilePackagesAreRefused)
{
    auto source = editedDocument(QStringLiteral("host.jpg"), 1);
    const QString package = file(QStringLiteral("host.zvrn"));
    ASSERT_TRUE(source->writeToURL(QUrl::fromLocalFile(package), kProject, nullptr));
    const QString outside = file(QStringLiteral("secret.txt"));
    {
        QFile secret(outside);
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("not an image");
    }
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
    ASSERT_TRUE(document->readFromURL(QUrl::fromLocalFile(linked), kProject, nullptr));
    EXPECT_FALSE(filesBelow(document->historyManager()->resourcesPath()).join(",").contains("A1B2C3D4"));

    // An outside "original" that is no image is never read or copied; the package's copy wins.
    const QString hinted = file(QStringLiteral("hinted.zvrn"));
    ASSERT_TRUE(QXFileWrapper::readFromPath(package)->writeToPath(hinted));
    withInfo(hinted, [&](QVariantMap& info) {
        info.insert("QXOriginalImagePath", outside);
        QVariantMap dict = info.value("QXHistoryDict").toMap();
        dict.remove("cachedTexturesDict");
        dict.insert("cachedTexturesBookmarksDict", QVariantMap { { outside, QByteArray("bookmark") } });
        info.insert("QXHistoryDict", dict);
    });
    auto hintedDocument = QXDocument::create();
    ASSERT_TRUE(hintedDocument->readFromURL(QUrl::fromLocalFile(hinted), kProject, nullptr));
    EXPECT_TRUE(hintedDocument->urlsToLoad().isEmpty()) << "nothing to read: the load fails with its alert";
    const QStringList cachedFiles = filesBelow(hintedDocument->historyManager()->resourcesPath());
    for (const QString& name : cachedFiles)
        EXPECT_NE(QFile(hintedDocument->historyManager()->resourcesPath() + "/" + name).size(), QFileInfo(outside).size())
            << "the outside file was copied: " << name.toStdString();

    // A zip with a climbing entry is refused whole and writes nothing.
    const QString climbing = file(QStringLiteral("climb.zvrn"));
    {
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
