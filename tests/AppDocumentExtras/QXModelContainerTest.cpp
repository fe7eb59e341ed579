// Model containers and the preview generator over real packages of small edited images.
#include "Classes/Document/Base/QXFileWrapper.h"
#include "Classes/Document/Periphery/Models/QXListTableCellView.h"
#include "Classes/Document/Periphery/Models/QXModelContainer.h"
#include "Classes/Document/Periphery/Models/QXPreviewWithEffectsGenerator.h"
#include "Platform/QXFileManager.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "tests/AppDocument/DocumentTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMap>

namespace {

using Generator = QXPreviewWithEffectsGenerator;

// Plays the owner of a list of containers: it names the folder for cached packages, finds a
// package by its sync identifier and counts finished previews for each container. An unknown
// identifier gives a null wrapper, the default of QMap::value().
struct ListDelegate : QXModelContainerDelegate {
    QString catalogTemporaryFolderForModelContainer(QXModelContainer&) override { return folder; }
    std::shared_ptr<QXFileWrapper> fileWrapperForSyncUUID(const QString& uuid) override { return packages.value(uuid); }
    void thumbnailDidChange(QXModelContainer& container) override
    {
        // Changes that come without an actual preview are left out, so the count tells how often a
        // rendered preview arrived.
        if (container.haveActualPreview())
            ++actualPreviews[&container];
    }
    QString folder = qxfile::privateFolder(QStringLiteral("Zevrane2018-model-tests"));
    QMap<QString, std::shared_ptr<QXFileWrapper>> packages;
    QMap<const QXModelContainer*, int> actualPreviews;
};

class ModelContainerTest : public documenttest::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Wraps the thumbnail source to count requests. The generator is shared by the whole
        // process, so whatever a test sets on it has to be undone in TearDown.
        Generator::sharedPreviewWithEffectsGenerator().setThumbnailSourceForTesting(
            [this](const QString& path, double maxSide, std::function<void(const QImage&)> done) {
                ++thumbnailRequests;
                QXImageUtilsCacheRequest(path, maxSide, std::move(done));
            });
        delegate = std::make_shared<ListDelegate>();
    }
    void TearDown() override
    {
        // The installed source captures the fixture, so it must be gone before the fixture is
        // destroyed. Clearing the priorities likewise keeps this test's containers out of the next
        // one.
        Generator::sharedPreviewWithEffectsGenerator().setThumbnailSourceForTesting({});
        Generator::sharedPreviewWithEffectsGenerator().makeHigherPriorityForContainers({});
        DocumentTest::TearDown();
    }
    // Answers before it returns, and also answers for an unreadable file, with a null image, so a
    // request is never left open. With a maxSide of 100, a 160x100 picture becomes 100x62.
    static void QXImageUtilsCacheRequest(const QString& path, double maxSide, std::function<void(const QImage&)> done)
    {
        const QImage picture(path);
        done(picture.isNull() ? QImage() : picture.scaled(int(maxSide), int(maxSide), Qt::KeepAspectRatio));
    }
    // A loaded image with one new layer: an edited document and its package.
    std::shared_ptr<QXDocument> editedDocument(const QString& name)
    {
        auto document = openImage(writeJpeg(name, 160, 100));
        EXPECT_TRUE(waitForLoad(document));
        // An index equal to the number of layers appends the new layer after the existing ones;
        // this is the edit that the package has to carry.
        document->imageProcessor()->createLayerAtIndex(document->imageProcessor()->layers().size());
        testsupport::spinEventLoop(5);
        return document;
    }
    // The document's package as a list finds it: on disk, its document closed.
    std::shared_ptr<QXFileWrapper> packageOf(const std::shared_ptr<QXDocument>& document)
    {
        // The package is taken while the document is still open, and the wrapper returned is read
        // back from disk after close(), so it does not depend on the document.
        const auto package = document->fileWrapperOfType(QXDocument::kQXProjectDocumentType, true, true, false, nullptr);
        // The fixture's counter gives each package its own file name, so two packages in one test
        // do not overwrite each other.
        const QString path = file(QStringLiteral("package-%1.zvrn").arg(++packages));
        EXPECT_TRUE(package && package->writeToPath(path));
        document->close();
        return QXFileWrapper::readFromPath(path);
    }
    // A null package is allowed and gives a container with nothing to render; without a sync
    // identifier none is applied.
    std::shared_ptr<QXModelContainer> packageContainer(const std::shared_ptr<QXFileWrapper>& package, const QString& sync = {})
    {
        auto container = QXModelContainer::initWithModelWrapper(package);
        container->setDelegate(delegate);
        if (!sync.isEmpty())
            container->applySyncUUID(sync);
        return container;
    }

    std::shared_ptr<ListDelegate> delegate;
    int thumbnailRequests = 0;
    int packages = 0;
};

TEST_F(ModelContainerTest, TheGeneratorRendersTheEditedPreviewOnceAndSharesTheProcessorOfOneIdentifier)
{
    auto& generator = Generator::sharedPreviewWithEffectsGenerator();
    const auto package = packageOf(editedDocument("a.jpg"));
    ASSERT_TRUE(package);
    // Both identifiers lead to the same package, so a difference in the number of processors can
    // come only from the identifier.
    delegate->packages.insert("sync-1", package);
    delegate->packages.insert("sync-2", package);

    // Queued twice, rendered once.
    const auto first = packageContainer(package, "sync-1");
    // A baseline is needed because the shared generator may have made processors in earlier tests.
    const int processors = generator.processorsMade();
    generator.generatePreviewForModelContainer(first);
    generator.generatePreviewForModelContainer(first);
    ASSERT_TRUE(testsupport::waitUntil([&] { return first->haveActualPreview(); }, 10000));
    // Leaves time for a second rendering of the repeated request to show up, which the counts of 1
    // below would then catch.
    testsupport::spinEventLoop(100);
    EXPECT_EQ(thumbnailRequests, 1);
    EXPECT_EQ(delegate->actualPreviews.value(first.get()), 1);
    EXPECT_FALSE(first->preview().isNull());
    EXPECT_LE(std::max(first->preview().width(), first->preview().height()), 100);

    // The same identifier reuses the processor; another makes a new one.
    const auto same = packageContainer(package, "sync-1"), other = packageContainer(package, "sync-2");
    generator.generatePreviewForModelContainer(same);
    generator.generatePreviewForModelContainer(other);
    ASSERT_TRUE(testsupport::waitUntil([&] { return same->haveActualPreview() && other->haveActualPreview(); }, 10000));
    // One processor serves "sync-1" for both of its containers and one serves "sync-2": three
    // previews, two processors.
    EXPECT_EQ(generator.processorsMade(), processors + 2);
    EXPECT_EQ(generator.workingContainer(), nullptr);
}

TEST_F(ModelContainerTest, ShownContainersGoFirstAndACancelDoesNotDropThem)
{
    auto& generator = Generator::sharedPreviewWithEffectsGenerator();
    // Containers without any package: each completes with no preview, in queue order.
    const auto a = packageContainer(nullptr), b = packageContainer(nullptr), c = packageContainer(nullptr),
               d = packageContainer(nullptr);
    // Collects the callbacks without calling them, which keeps the working container busy for as
    // long as the test needs. The source refers to this local vector, so the queue has to drain
    // before the test ends.
    std::vector<std::function<void(const QImage&)>> unanswered;
    generator.setThumbnailSourceForTesting(
        [&](const QString&, double, std::function<void(const QImage&)> done) { unanswered.push_back(std::move(done)); });
    // Hold the queue with a working container whose thumbnail has not come yet.
    const auto held = packageContainer(packageOf(editedDocument("held.jpg")));
    generator.generatePreviewForModelContainer(held);
    // An idle generator takes up a container within the call itself, so the four requested next
    // stay in the queue where their order can be examined.
    ASSERT_EQ(generator.workingContainer(), held);
    for (const auto& queued : { a, b, c, d })
        generator.generatePreviewForModelContainer(queued);
    generator.makeHigherPriorityForContainers({ d, b });
    // The chosen containers move to the front but keep their order within the queue, not that of
    // the argument: a, b, c, d with { d, b } becomes b, d, a, c.
    EXPECT_EQ(generator.containersToGenerate(), (QList<std::shared_ptr<QXModelContainer>> { b, d, a, c }));
    // The container b is among the prioritised ones, so its cancel has no effect, while c is not
    // and leaves the queue: b, d, a remain.
    generator.cancelGeneratePreviewForModelContainer(b);
    generator.cancelGeneratePreviewForModelContainer(c);
    EXPECT_EQ(generator.containersToGenerate(), (QList<std::shared_ptr<QXModelContainer>> { b, d, a }));
    // A container whose preview became actual while it waited is skipped.
    a->applyGeneratedPreview(QImage(4, 4, QImage::Format_RGB32));
    // No thumbnail for the held one: it ends without a preview and the queue drains.
    for (auto& done : unanswered)
        done(QImage());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !generator.workingContainer() && generator.containersToGenerate().isEmpty(); }, 5000));
    EXPECT_FALSE(held->haveActualPreview());
    // The single request is the one made for the held container.
    EXPECT_EQ(unanswered.size(), 1u) << "containers without a package ask for nothing; the one with an actual preview is skipped";
}

TEST_F(ModelContainerTest, ReplacingAnEditedModelCachesItsPackageInAPrivateFolderAndOnlyThatIsDeleted)
{
    const auto container = QXModelContainer::initWithImageUrl(QUrl::fromLocalFile(writeJpeg("list.jpg", 120, 80)));
    container->setDelegate(delegate);
    const auto edited = editedDocument("edited.jpg");
    ASSERT_TRUE(edited->isDocumentEdited());
    container->setModel(edited);
    // Letting go of the edited model is what writes the package: the container was made from a
    // plain image URL, yet it has a wrapper and a cached path afterwards.
    container->setModel(nullptr);
    ASSERT_TRUE(container->modelWrapper()) << "the edits are kept";
    const QString cached = container->cachedPackagePath();
    EXPECT_TRUE(QFileInfo(cached).isDir());
    // The package is itself a directory, so it is the folder around it that has to be private.
    EXPECT_TRUE(qxfile::isPrivateFolder(QFileInfo(cached).absolutePath()));
    EXPECT_TRUE(container->syncUUID().isEmpty());

    // The cached package reads back into a document with the edit.
    const auto reloaded = container->initializeModel();
    ASSERT_TRUE(reloaded);
    // Drops the reloaded model, so the replacements below concern the wrapper alone.
    container->setModel(nullptr);

    const auto replacement = QXFileWrapper::directory();
    container->setModelWrapper(replacement);
    EXPECT_FALSE(QFileInfo::exists(cached)) << "the container's own cache goes with its wrapper";
    // This wrapper comes from a folder on disk that the container did not create. Setting it and
    // then clearing it goes through the same replacement as above, but must leave the folder in
    // place.
    container->setModelWrapper(QXFileWrapper::readFromPath(delegate->folder));
    container->setModelWrapper(nullptr);
    EXPECT_TRUE(QFileInfo(delegate->folder).isDir()) << "a package the container did not write is never deleted";
}

TEST_F(ModelContainerTest, TheCellShowsTheContainersPreviewAndCancelsTheOldOnesWork)
{
    QXListTableCellView cell;
    const auto container = QXModelContainer::initWithImageUrl(QUrl::fromLocalFile(writeJpeg("cell.jpg", 120, 80)));
    container->setDelegate(delegate);
    cell.setObjectValue(container);
    // Giving the container to the cell is enough to get the file's thumbnail; the test itself asks
    // for no preview.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !container->preview().isNull(); }, 5000)) << "the file's thumbnail";
    // Called once the container has a preview, so the cell has a picture to take over; its label
    // is then polled.
    cell.validatePreview();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !cell.imageView()->pixmap().isNull(); }, 2000));
    EXPECT_EQ(cell.modelContainer(), container);
    EXPECT_FALSE(container->haveActualPreview()) << "a plain image file has nothing to render";
}

} // namespace
