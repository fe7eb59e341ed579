/*
 * Tests the batch list model, which filters added files and folders, and the thumbnail store,
 * against image files written for each test. The fixture attaches a recording delegate to a fresh
 * model. Its add helper starts an addition and returns only once the delegate has heard that the
 * bracket parse ended, so the expectations after it read a settled list. Tests of waiting or
 * cancelled jobs call the model directly instead and do their own waiting. The thumbnail store
 * tests need no image files, because they install a maker that counts its own calls and overlaps.
 */
#include "BatchTestSupport.h"

#include "Classes/Batch/QXBatchPreviewModel.h"
#include "Classes/Batch/QXThumbBatchPreview.h"
#include "Classes/Batch/QXZevraneBatchProcessingController.h"
#include "Platform/QXNotificationCenter.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {

// Records what the list tells its page.
class RecordingDelegate : public QXBatchPreviewModelDelegate {
public:
    void batchPreviewModelDidChange(QXBatchPreviewModel&) override { ++changes; }
    // Keeps only the file name, so expectations do not depend on the directory a test writes into.
    // The lock pairs with the one in invalidFiles(), which returns a copy, so the caller compares
    // a list that can no longer change.
    void batchPreviewModelFoundInvalidFile(QXBatchPreviewModel&, const QString& path) override
    {
        std::lock_guard lock(mutex);
        invalid << QFileInfo(path).fileName();
    }
    void batchPreviewModelDidFinishLoadURLs(QXBatchPreviewModel&) override { ++loads; }
    void batchPreviewModelDidFinishParseBrackets(QXBatchPreviewModel&) override { ++bracketParses; }
    QStringList invalidFiles()
    {
        std::lock_guard lock(mutex);
        return invalid;
    }
    std::mutex mutex;
    QStringList invalid;
    int changes = 0, loads = 0, bracketParses = 0;
};

class BatchListTest : public batchtest::BatchTest {
protected:
    // The model gets a plain pointer to a fixture member, so TearDown() takes it back before the
    // base class cleans up.
    void SetUp() override
    {
        BatchTest::SetUp();
        model = QXBatchPreviewModel::create();
        model->setDelegate(&delegate);
    }
    void TearDown() override
    {
        model->setDelegate(nullptr);
        BatchTest::TearDown();
    }

    // Adds and waits until the addition's bracket parse ended.
    void add(const QStringList& paths, bool includeSubfolders = true)
    {
        // Read before the addition starts: the wait below looks for a count above this one, so the
        // helper works for a second or third addition in the same test too.
        const int before = delegate.bracketParses;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        model->addURLs(urls, includeSubfolders);
        // Holds straight after the call because the addition is still pending when addURLs
        // returns. Both parsing flags must be down again by the time the bracket callback has been
        // seen.
        EXPECT_TRUE(model->parsingURLs());
        EXPECT_TRUE(testsupport::waitUntil([&] { return delegate.bracketParses > before; }, 20000));
        EXPECT_FALSE(model->parsingURLs());
        EXPECT_FALSE(model->parsingBrackets());
    }

    // Names in list order, duplicates included, so comparisons check order as well as content.
    QStringList listedNames() const
    {
        QStringList names;
        for (const QUrl& url : model->URLs())
            names << QFileInfo(url.toLocalFile()).fileName();
        return names;
    }

    // Also creates missing parent folders and accepts a folder that already exists. Returns the
    // full path.
    QString subfolder(const QString& name)
    {
        const QString path = file(name);
        QDir().mkpath(path);
        return path;
    }

    // Declared before the model, so it is destroyed after it.
    RecordingDelegate delegate;
    std::shared_ptr<QXBatchPreviewModel> model;
};

} // namespace

TEST_F(BatchListTest, AcceptsFilesGivenDirectly)
{
    // Only 40 pixels wide, though 600 high: it ends up neither listed nor reported as invalid. The
    // 50 x 50 file below is accepted.
    const QString tiny = writeJpeg(QStringLiteral("tiny.jpg"), 40, 600);
    const QString square = writeJpeg(QStringLiteral("square.jpg"), 50, 50);
    const QString capital = writeJpeg(QStringLiteral("CAPS.JPG"), 60, 60);
    const QString cmyk = writeCmykTiff(QStringLiteral("print.tif"), 60, 60);
    const QString text = file(QStringLiteral("notes.txt"));
    ASSERT_TRUE(fixtures::writeBytes(text.toStdString(), {'h', 'i'}));
    const QString cut = writeJpeg(QStringLiteral("cut.jpg"), 200, 200);
    // A truncated JPEG keeps its valid extension, yet it must be reported: the name alone does not
    // get a file into the list.
    ASSERT_TRUE(fixtures::truncateFile(cut.toStdString(), 0.5));
    add({tiny, square, square, capital, cmyk, text, cut});
    // The duplicate test covers only what was listed before this addition.
    EXPECT_EQ(listedNames(), (QStringList{"square.jpg", "square.jpg", "CAPS.JPG"}));
    EXPECT_EQ(delegate.invalidFiles(), (QStringList{"print.tif", "notes.txt", "cut.jpg"}));
    // One load callback for the whole addition of seven paths, not one per file.
    EXPECT_EQ(delegate.loads, 1);
    EXPECT_GE(delegate.changes, 2);

    // This time the file was listed before the addition, so it is dropped. The list stays at
    // three, and the duplicate is not reported as invalid either.
    add({square});
    EXPECT_EQ(model->URLs().size(), 3);
    EXPECT_EQ(delegate.invalidFiles().size(), 3);
    EXPECT_TRUE(model->brackets().isEmpty());
    EXPECT_FALSE(model->useBrackets());
    model->moveURL(model->URLs().first(), 0);
    EXPECT_EQ(model->URLs().size(), 3);
}

TEST_F(BatchListTest, WalksFoldersWithOrWithoutTheirSubfolders)
{
    const QString top = subfolder(QStringLiteral("shoot"));
    const QString nested = subfolder(QStringLiteral("shoot/day2"));
    const QString package = subfolder(QStringLiteral("shoot/edit.zvrn"));
    writeJpeg(QStringLiteral("shoot/a.jpg"), 60, 60);
    writeJpeg(QStringLiteral("shoot/.hidden.jpg"), 60, 60);
    writeJpeg(QStringLiteral("shoot/small.jpg"), 20, 20);
    writeCmykTiff(QStringLiteral("shoot/print.tif"), 60, 60);
    writeJpeg(QStringLiteral("shoot/day2/b.jpg"), 60, 60);
    writeJpeg(QStringLiteral("shoot/edit.zvrn/inside.jpg"), 60, 60);
    (void)nested;

    add({top}, false);
    EXPECT_EQ(listedNames(), QStringList{"a.jpg"});
    model->clearPhotos();
    // The list may empty only some time after clearPhotos(), and the next addition must not be
    // compared with the old entries.
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->URLs().isEmpty(); }));

    add({top}, true);
    // The picture inside edit.zvrn stays out even with subfolders on: the package is not walked
    // like day2.
    EXPECT_EQ(listedNames(), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_TRUE(delegate.invalidFiles().isEmpty()); // refused inside a folder: silent

    // The hidden file given directly is tested like any other; a package given directly is refused.
    add({file(QStringLiteral("shoot/.hidden.jpg")), package});
    EXPECT_EQ(listedNames(), (QStringList{"a.jpg", "b.jpg", ".hidden.jpg"}));
    // Starts at a value the test does not expect, so the check below shows that the call wrote the
    // kind.
    quint64 kind = 99;
    EXPECT_FALSE(model->isUrlValidForBatch(QUrl::fromLocalFile(package), &kind));
    EXPECT_EQ(kind, quint64(QXBatchPreviewModel::Folder));
}

TEST_F(BatchListTest, HandsRawFilesOverAsOneGroupWhenAskedTo)
{
    const QStringList raws{writeDng(QStringLiteral("r1.dng"), 80, 60), writeDng(QStringLiteral("r2.dng"), 80, 60),
                           writeDng(QStringLiteral("r3.dng"), 80, 60)};
    add(raws);
    EXPECT_EQ(model->URLs().size(), 3); // no handler: accepted like any image

    auto other = QXBatchPreviewModel::create();
    other->setDelegate(&delegate);
    std::atomic<int> calls = 0;
    QList<QUrl> handed;
    // The handler replaces listing: it gets all three URLs in one call and in the order given, and
    // they then appear neither in the list nor among the invalid files.
    other->setUnsupportedRawHandler([&](const QList<QUrl>& urls) {
        ++calls;
        handed = urls;
    });
    // Both models report to the same delegate, so the count already includes the first model's
    // parse.
    const int before = delegate.bracketParses;
    QList<QUrl> urls;
    for (const QString& raw : raws)
        urls << QUrl::fromLocalFile(raw);
    other->addURLs(urls, true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.bracketParses > before; }, 20000));
    // TearDown() detaches only the fixture's model, so this second one is detached here.
    other->setDelegate(nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(handed, urls);
    EXPECT_TRUE(other->URLs().isEmpty());
    EXPECT_TRUE(delegate.invalidFiles().isEmpty());
}

TEST_F(BatchListTest, KeepsTheSelectionAcrossClearingAndRemovesWhatIsGiven)
{
    const QString a = writeJpeg(QStringLiteral("a.jpg"), 60, 60);
    const QString b = writeJpeg(QStringLiteral("b.jpg"), 60, 60);
    add({a, b});
    const auto select = [](const QString& path, bool on) {
        // Selection reaches the model through the notification centre, not through a method call;
        // the sender is null.
        QXNotificationCenter::defaultCenter().post(QXBatchPreviewModel::QXBatchCellSelected, nullptr,
                                                   {{QXBatchPreviewModel::kSelectedKey, on},
                                                    {QXBatchPreviewModel::kUrlKey, QUrl::fromLocalFile(path)}});
    };
    select(a, true);
    select(b, true);
    select(b, false);
    EXPECT_EQ(model->selectedURLs(), QList<QUrl>{QUrl::fromLocalFile(a)});
    model->cancelProcessingAndClearPhotos();
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->URLs().isEmpty(); }));
    // Clearing empties the list but keeps the selection. Removing a URL explicitly, as below,
    // drops it from both.
    EXPECT_EQ(model->selectedURLs(), QList<QUrl>{QUrl::fromLocalFile(a)});
    add({a, b});
    model->removeURLs({QUrl::fromLocalFile(a)});
    EXPECT_EQ(listedNames(), QStringList{"b.jpg"});
    EXPECT_TRUE(model->selectedURLs().isEmpty());
}

TEST_F(BatchListTest, CancellingWaitingJobsLeavesTheRunningOne)
{
    std::atomic<bool> release = false, entered = false;
    // The handler holds the first job on its thread until the second is cancelled.
    model->setUnsupportedRawHandler([&](const QList<QUrl>&) {
        entered = true;
        // Blocks the job's thread, not the test's, which must stay free to cancel the second job
        // and then set the flag.
        while (!release)
            QThread::msleep(2);
    });
    const QString raw = writeDng(QStringLiteral("r.dng"), 80, 60);
    const QString first = writeJpeg(QStringLiteral("first.jpg"), 60, 60);
    const QString second = writeJpeg(QStringLiteral("second.jpg"), 60, 60);
    model->addURLs({QUrl::fromLocalFile(raw), QUrl::fromLocalFile(first)}, true);
    model->addURLs({QUrl::fromLocalFile(second)}, true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return entered.load(); }, 20000));
    // Must come after the handler has been entered and before the release. Otherwise the first job
    // might still be waiting and be cancelled too, or the second might already have started.
    model->clearUrlParsingQueue();
    release = true;
    ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.bracketParses == 1; }, 20000));
    // Leaves time for a second job that was wrongly kept to show up before the list and load count
    // are checked.
    testsupport::spinEventLoop(200);
    EXPECT_EQ(listedNames(), QStringList{"first.jpg"});
    EXPECT_EQ(delegate.loads, 1);
}

namespace {

// Counts thumbnail jobs running at once.
struct Probe {
    std::atomic<int> running = 0, most = 0, made = 0;
    QImage make()
    {
        const int now = ++running;
        int seen = most;
        // Raises the maximum without a lock. With now = 3 and seen = 2 the exchange stores 3; if
        // another thread stored 4 first, the failed exchange reloads seen as 4 and the loop ends.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Holds each job long enough for others to overlap it; without this the maximum could stay
        // at 1.
        QThread::msleep(60);
        --running;
        ++made;
        return QImage(4, 4, QImage::Format_RGB32);
    }
};

} // namespace

TEST(BatchThumbnails, OneJobPerUrlAndNoMoreThanFourAtOnce)
{
    auto store = QXThumbBatchPreview::create();
    // Shared with the maker's lambda, so the probe lives as long as any copy of that lambda.
    auto probe = std::make_shared<Probe>();
    store->setThumbnailMaker([probe](const QString&) { return probe->make(); });
    QList<QUrl> posted;
    QXNotificationObserver observer(QXThumbBatchPreview::QXBatchImageThumbReady, store.get(), [&](const QXNotification& note) {
        posted << note.userInfo.value(QXThumbBatchPreview::kUrlKey).toUrl();
    });
    const auto url = [](int i) { return QUrl::fromLocalFile(QStringLiteral("/nowhere/%1.jpg").arg(i)); };

    EXPECT_TRUE(store->imageForURL(url(0)).isNull());
    // The second request arrives while the first is pending: it also gets a null image but must
    // not start another job, hence one post and one made below.
    EXPECT_TRUE(store->imageForURL(url(0)).isNull());
    ASSERT_TRUE(testsupport::waitUntil([&] { return posted.size() == 1; }, 5000));
    EXPECT_EQ(probe->made, 1);
    EXPECT_FALSE(store->imageForURL(url(0)).isNull());

    for (int i = 1; i <= 8; ++i)
        store->imageForURL(url(i));
    ASSERT_TRUE(testsupport::waitUntil([&] { return posted.size() == 9; }, 10000));
    EXPECT_LE(probe->most, QXThumbBatchPreview::kMaxConcurrentJobs);
    // The first thumbnail ran alone and left the maximum at 1, so reaching 2 proves that the eight
    // later jobs did overlap.
    EXPECT_GE(probe->most, 2);

    // After clearing, cached thumbnails answer at once; new ones run on.
    store->clearThumbs();
    EXPECT_FALSE(store->imageForURL(url(3)).isNull());
    store->imageForURL(url(20));
    ASSERT_TRUE(testsupport::waitUntil([&] { return posted.size() == 10; }, 5000));
}

TEST(BatchThumbnails, SuspendedRecordsButStartsNothingAndRemovedJobsPostNothing)
{
    auto store = QXThumbBatchPreview::create();
    auto probe = std::make_shared<Probe>();
    store->setThumbnailMaker([probe](const QString&) { return probe->make(); });
    QList<QUrl> posted;
    QXNotificationObserver observer(QXThumbBatchPreview::QXBatchImageThumbReady, store.get(), [&](const QXNotification& note) {
        posted << note.userInfo.value(QXThumbBatchPreview::kUrlKey).toUrl();
    });
    const QUrl kept = QUrl::fromLocalFile(QStringLiteral("/nowhere/kept.jpg"));
    const QUrl removed = QUrl::fromLocalFile(QStringLiteral("/nowhere/removed.jpg"));
    store->setGenerateThumbSuspended(true);
    store->imageForURL(kept);
    store->imageForURL(removed);
    testsupport::spinEventLoop(150);
    EXPECT_EQ(probe->made, 0);
    // Withdrawn while still suspended, so on resuming only the kept URL is made. The made count of
    // 1 shows the removed job never ran, not merely that its post was withheld.
    store->removeURLs({removed});
    store->setGenerateThumbSuspended(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return posted.size() == 1; }, 5000));
    testsupport::spinEventLoop(150);
    EXPECT_EQ(posted, QList<QUrl>{kept});
    EXPECT_EQ(probe->made, 1);
}

TEST_F(BatchListTest, ThumbnailsCoverTheBoxAndUnreadableFilesGiveAnEmptyImage)
{
    const QString wide = writeJpeg(QStringLiteral("wide.jpg"), 400, 100);
    QImage made;
    // The callback has to run before this call returns, since the image is checked right away with
    // no wait. Covering 224 x 150 from 400 x 100 takes the larger factor, 150 / 100 = 1.5, giving
    // 600 x 150, of which the middle 224 columns remain.
    QXZevraneBatchProcessingController::thumbnailForPath(wide, QSizeF(224, 150), [&](const QImage& image) { made = image; });
    ASSERT_FALSE(made.isNull());
    const double scale = made.devicePixelRatio();
    EXPECT_EQ(made.size(), QSize(qRound(224 * scale), qRound(150 * scale)));
    // Centre crop of a gradient whose red rises left to right: the middle column is half red.
    EXPECT_NEAR(qRed(made.pixel(made.width() / 2, made.height() / 2)), 128, 20);

    // Starts as a non-null image, so the final check passes only if the callback ran and delivered
    // an empty one.
    QImage none(1, 1, QImage::Format_RGB32);
    QXZevraneBatchProcessingController::thumbnailForPath(file(QStringLiteral("missing.jpg")), QSizeF(224, 150),
                                                         [&](const QImage& image) { none = image; });
    EXPECT_TRUE(none.isNull());
}
