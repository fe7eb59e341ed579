/*
 * Tests the sorting of bracketed shots from dark to bright, with an exposure value for each. One
 * helper writes a small JPEG with a chosen exposure time, and another runs the sort and collects
 * what the completion receives. Results are cached by the set of paths, so a repeated request gets
 * the first answer even after the files have changed.
 */
#include "QXCore/Services/ImageIO/SortByEvs.h"
#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

namespace {
// called tells a completion that ran with nothing from one that never ran; the empty optionals
// look the same in both cases.
struct Answer {
    bool called = false;
    std::optional<QList<QUrl>> urls;
    std::optional<QList<double>> evs;
};

// The lambda writes to a local, so this works only because the completion runs before the sorting
// call returns.
Answer sorted(const QList<QUrl>& urls)
{
    Answer answer;
    qxsortbyevs::sortUrlsByEvsWithCompletion(urls, [&](const auto& u, const auto& e) {
        answer.called = true;
        answer.urls = u;
        answer.evs = e;
    });
    return answer;
}

// ISO and aperture are the same for each shot, so exposure time alone separates them. A second
// call with the same name rewrites the file behind the same URL.
QUrl shot(const fixtures::TempFolder& folder, const std::string& name, double exposureTime)
{
    fixtures::Exif exif;
    exif.iso = 100;
    exif.fNumber = 8;
    exif.exposureTime = exposureTime;
    EXPECT_TRUE(fixtures::writeJpeg(folder.file(name), 16, 16, fixtures::solid(0.5f, 0.5f, 0.5f), exif));
    return QUrl::fromLocalFile(QString::fromStdString(folder.file(name)));
}
} // namespace

TEST(SortByEvs, BracketSortsOnceAndTheCacheAnswersAnyOrder)
{
    fixtures::TempFolder folder;
    const QUrl dark = shot(folder, "dark.jpg", 1.0 / 400);
    const QUrl middle = shot(folder, "middle.jpg", 1.0 / 100);
    const QUrl bright = shot(folder, "bright.jpg", 1.0 / 25);

    const Answer first = sorted({ middle, bright, dark });
    ASSERT_TRUE(first.called);
    ASSERT_TRUE(first.urls && first.evs);
    EXPECT_EQ(*first.urls, (QList<QUrl> { dark, middle, bright }));
    ASSERT_EQ(first.evs->size(), 3);
    // Each step is a factor of 4 in time, and log2(4) = 2: 1/400 s lies 2 EV below 1/100 s, and
    // 1/25 s lies 2 EV above it.
    EXPECT_NEAR(first.evs->at(0), -2, 0.05);
    EXPECT_NEAR(first.evs->at(1), 0, 0.05);
    EXPECT_NEAR(first.evs->at(2), 2, 0.05);
    // The key must not depend on the order of the paths, or a reordered request would miss the
    // cache.
    EXPECT_EQ(
        qxsortbyevs::pathsKey({ bright, dark, middle }), qxsortbyevs::pathsKey({ middle, dark, bright }));

    // The engine would now answer another order: the cache must not ask it.
    shot(folder, "dark.jpg", 1.0 / 25);
    shot(folder, "bright.jpg", 1.0 / 400);
    for (const QList<QUrl>& order :
        { QList<QUrl> { bright, middle, dark }, QList<QUrl> { dark, bright, middle } }) {
        const Answer again = sorted(order);
        ASSERT_TRUE(again.called);
        EXPECT_EQ(again.urls, first.urls);
        EXPECT_EQ(again.evs, first.evs);
    }

    // One missing file spoils the whole request, even for files sorted before.
    const QUrl gone = QUrl::fromLocalFile(QString::fromStdString(folder.file("gone.jpg")));
    const Answer missing = sorted({ dark, middle, bright, gone });
    EXPECT_TRUE(missing.called);
    EXPECT_FALSE(missing.urls);
    EXPECT_FALSE(missing.evs);
    const Answer empty = sorted({});
    EXPECT_TRUE(empty.called);
    EXPECT_FALSE(empty.urls);
}

TEST(SortByEvs, AValueThatIsNotANumberArrivesAsZero)
{
    fixtures::TempFolder folder;
    const QUrl good = shot(folder, "good.jpg", 1.0 / 100);
    ASSERT_TRUE(fixtures::writeBytes(folder.file("junk.jpg"), fixtures::garbage(400, 9)));
    const QUrl junk = QUrl::fromLocalFile(QString::fromStdString(folder.file("junk.jpg")));
    QStringList paths;
    QList<double> evs;
    qxsortbyevs::sortPathsByEvsWithCompletion({ junk, good }, [&](const QStringList& p, const QList<double>& e) {
        paths = p;
        evs = e;
    });
    ASSERT_EQ(paths.size(), 2);
    // junk went in first and comes out last. Its 0.0 looks just like the value of a bracket's
    // middle shot, so callers cannot recognise an unreadable file by it.
    EXPECT_EQ(paths.last(), junk.toLocalFile());
    EXPECT_EQ(evs.last(), 0.0);
}
