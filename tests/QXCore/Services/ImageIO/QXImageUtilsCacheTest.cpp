/*
 * Exercises the process-wide thumbnail cache: what it answers from memory, what it decodes and how
 * many pictures it keeps. The fixture writes JPEGs to a temporary folder and hands out completions
 * that note the calls, the thread and the image in an Answer. The decode counter runs on from test
 * to test, so it is read before a request and only the difference is checked. Answers from memory
 * and for absent files arrive within the call, while decoded ones come later and have to be waited
 * for.
 */
#include "QXCore/Services/ImageIO/QXImageUtilsCache.h"
#include "Platform/QXDispatch.h"
#include "tests/common/TestSupport.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <QFile>

#include <vector>

namespace {

// The cache lives for the process, so every test works on files of its own.
class ThumbnailCacheTest : public ::testing::Test {
protected:
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void; after a failed write the path is still returned.
    QString jpeg(const char* name, int width = 400, int height = 300)
    {
        const QString path = QString::fromStdString(folder.file(name));
        EXPECT_TRUE(
            fixtures::writeJpeg(path.toStdString(), width, height, fixtures::gradient(width, height)));
        return path;
    }
    // onMain starts true and is and-ed on each call, so a single call off the main thread leaves
    // it false. It says nothing while calls is still 0.
    struct Answer {
        int calls = 0;
        bool onMain = true;
        QImage image;
    };
    // The completion keeps a reference to the Answer, which therefore has to live until the
    // request has been answered.
    QXImageUtilsCache::Completion into(Answer& answer)
    {
        return [&answer](const QImage& image) {
            ++answer.calls;
            answer.onMain = answer.onMain && qxdispatch::isMainThread();
            answer.image = image;
        };
    }
    // The longer edge is the one a requested size applies to: a 400 x 300 picture asked for at 200
    // comes back with a side of 200.
    static double side(const QImage& image) { return std::max(image.width(), image.height()); }

    fixtures::TempFolder folder;
};

} // namespace

TEST_F(ThumbnailCacheTest, StoredPictureServesSmallerRequestsOnly)
{
    const QString path = jpeg("size.jpg");
    // Put in directly at 100 x 75, without any decoding: its longer side of 100 covers a request
    // for 50 but not one for 200.
    QImage hundred(100, 75, QImage::Format_RGB32);
    hundred.fill(Qt::red);
    QXImageUtilsCache::storeImage(hundred, path);
    const quint64 before = QXImageUtilsCache::decodeCount();

    Answer small;
    QXImageUtilsCache::getCachedThumbForPath(path, 50, into(small));
    EXPECT_EQ(small.calls, 1); // at once, from memory
    // Equal cache keys mean that both QImages share the same pixels, so the stored picture was
    // handed out as it was, not scaled down to 50.
    EXPECT_EQ(small.image.cacheKey(), QXImageUtilsCache::storedImageForPath(path).cacheKey());
    EXPECT_EQ(QXImageUtilsCache::decodeCount(), before);

    Answer large;
    QXImageUtilsCache::getCachedThumbForPath(path, 200, into(large));
    EXPECT_EQ(large.calls, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return large.calls > 0; }, 10000));
    EXPECT_TRUE(large.onMain);
    EXPECT_EQ(side(large.image), 200);
    EXPECT_EQ(QXImageUtilsCache::decodeCount(), before + 1);
    EXPECT_EQ(side(QXImageUtilsCache::storedImageForPath(path, 200)), 200); // replaced
}

TEST_F(ThumbnailCacheTest, ConcurrentRequestsShareOneDecoding)
{
    const QString path = jpeg("shared.jpg");
    const quint64 before = QXImageUtilsCache::decodeCount();
    std::vector<int> order;
    Answer answers[3];
    // The three requests go out before the test first waits, and one decoding has to answer them
    // all in the order they were made.
    for (int i = 0; i < 3; ++i)
        QXImageUtilsCache::getCachedThumbForPath(path, 50, [&, i](const QImage& image) {
            // i is captured by value, since the loop is over by the time the completions run; a
            // reference to it would dangle.
            order.push_back(i);
            into(answers[i])(image);
        });
    ASSERT_TRUE(testsupport::waitUntil([&] { return order.size() == 3; }, 10000));
    // The wait ends at the third answer. Spinning a little longer gives a surplus call time to
    // arrive, so that it would show in the counts below.
    testsupport::spinEventLoop(50);
    EXPECT_EQ(QXImageUtilsCache::decodeCount(), before + 1);
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2 }));
    for (const Answer& answer : answers) {
        EXPECT_EQ(answer.calls, 1);
        EXPECT_TRUE(answer.onMain);
        EXPECT_EQ(side(answer.image), 50);
    }

    // A waiting request that wants more than the first decoding gives decodes again after it.
    const QString other = jpeg("larger.jpg");
    const quint64 second = QXImageUtilsCache::decodeCount();
    Answer first, bigger;
    QXImageUtilsCache::getCachedThumbForPath(other, 50, into(first));
    QXImageUtilsCache::getCachedThumbForPath(other, 120, into(bigger));
    ASSERT_TRUE(testsupport::waitUntil([&] { return bigger.calls > 0; }, 10000));
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(side(bigger.image), 120);
    EXPECT_EQ(QXImageUtilsCache::decodeCount(), second + 2);
}

TEST_F(ThumbnailCacheTest, FiftyEntriesAtMost)
{
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QStringList paths;
    // The <= stores one entry more than the limit. No files are written for these paths, as
    // storing and looking up a picture work without one.
    for (int i = 0; i <= QXImageUtilsCache::kCountLimit; ++i) {
        paths << QString::fromStdString(folder.file("entry" + std::to_string(i) + ".jpg"));
        QXImageUtilsCache::storeImage(picture, paths.last());
    }
    EXPECT_TRUE(
        QXImageUtilsCache::storedImageForPath(paths.first()).isNull()); // the 51st pushed out the oldest
    // Reaching the full limit also means that entries left by earlier tests were pushed out, and
    // that just one of these paths was dropped.
    int kept = 0;
    for (const QString& path : paths)
        kept += QXImageUtilsCache::storedImageForPath(path).isNull() ? 0 : 1;
    EXPECT_EQ(kept, QXImageUtilsCache::kCountLimit);
    EXPECT_FALSE(QXImageUtilsCache::storedImageForPath(paths.last()).isNull());
}

TEST_F(ThumbnailCacheTest, MissingOrBrokenFilesGiveNothing)
{
    const QString path = jpeg("deleted.jpg");
    QImage picture(100, 75, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QXImageUtilsCache::storeImage(picture, path);
    // The file goes while its picture stays stored. The request has to look at the disk before
    // memory, or it would show a thumbnail for a deleted file.
    ASSERT_TRUE(QFile::remove(path));
    const quint64 before = QXImageUtilsCache::decodeCount();
    Answer deleted;
    QXImageUtilsCache::getCachedThumbForPath(path, 50, into(deleted));
    EXPECT_EQ(deleted.calls, 1); // at once, although a picture is still stored
    EXPECT_TRUE(deleted.image.isNull());
    // An empty path is also answered within the call. The count is checked after both requests, so
    // neither may have started a decoding.
    Answer none;
    QXImageUtilsCache::getCachedThumbForPath(QString(), 50, into(none));
    EXPECT_EQ(none.calls, 1);
    EXPECT_EQ(QXImageUtilsCache::decodeCount(), before);

    const QString broken = QString::fromStdString(folder.file("broken.jpg"));
    // This file exists, so the request gets past the check for missing files and fails only in the
    // decoding, which still has to call back, with a null image.
    ASSERT_TRUE(fixtures::writeBytes(broken.toStdString(), { 0xFF, 0xD8, 0xFF, 0x00, 0x12, 0x34 }));
    for (int attempt = 0; attempt < 2; ++attempt) {
        Answer answer;
        QXImageUtilsCache::getCachedThumbForPath(broken, 50, into(answer));
        ASSERT_TRUE(testsupport::waitUntil([&] { return answer.calls > 0; }, 10000));
        EXPECT_TRUE(answer.image.isNull());
        EXPECT_TRUE(QXImageUtilsCache::storedImageForPath(broken).isNull());
    }
    EXPECT_EQ(QXImageUtilsCache::decodeCount(), before + 2); // nothing kept, so the second tries again
}
