/*
 * Checks an image cache with a count limit that evicts the least recently used key. Each table
 * case runs its steps on a new cache with limit 5 and compares the remaining keys, listed from
 * oldest to most recent use.
 */
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxCache.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<QXIPImage> anImage()
{
    return std::make_shared<QXIPImage>(QImage(1, 1, QImage::Format_RGB32));
}

struct CacheCase {
    const char* name;
    std::function<void(QXRavxCache&)> steps;
    QStringList keys;
};

class QXRavxCacheTable : public testing::TestWithParam<CacheCase> { };

TEST_P(QXRavxCacheTable, LeavesKeysInOrderOfUse)
{
    QXRavxCache cache;
    // Set before the steps run, so a case may override it.
    cache.setCountLimit(5);
    GetParam().steps(cache);
    EXPECT_EQ(cache.keys(), GetParam().keys);
}

// Stores one new image per character, in order, so "ABA" means three stores under two keys.
void store(QXRavxCache& cache, const QString& keys)
{
    for (QChar key : keys)
        cache.cacheObject(anImage(), QString(key));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QXRavxCacheTable,
    testing::Values(
        CacheCase { "AtoF", [](QXRavxCache& c) { store(c, "ABCDEF"); }, { "B", "C", "D", "E", "F" } },
        CacheCase { "HitMovesToFront",
                    [](QXRavxCache& c) {
                        store(c, "ABCDE");
                        // The hit makes A the most recent key, so storing F pushes out B instead
                        // of A.
                        EXPECT_TRUE(c.cachedObjectForKey("A"));
                        store(c, "F");
                    },
                    { "C", "D", "E", "A", "F" } },
        CacheCase { "MissChangesNothing",
                    [](QXRavxCache& c) {
                        store(c, "ABCDE");
                        EXPECT_FALSE(c.cachedObjectForKey("Z"));
                        store(c, "F");
                    },
                    { "B", "C", "D", "E", "F" } },
        CacheCase { "StoreAgainReplacesWithoutGrowing", [](QXRavxCache& c) { store(c, "ABA"); }, { "B", "A" } },
        CacheCase { "LimitZeroStopsEviction",
                    [](QXRavxCache& c) {
                        // Zero means no limit, not an empty cache: all seven keys stay.
                        c.setCountLimit(0);
                        store(c, "ABCDEFG");
                    },
                    { "A", "B", "C", "D", "E", "F", "G" } },
        CacheCase { "LoweringTheLimitEvicts",
                    [](QXRavxCache& c) {
                        store(c, "ABCDE");
                        // Eviction happens when the limit is set, without waiting for the next
                        // store. Going from 5 to 2 drops A, B and C.
                        c.setCountLimit(2);
                    },
                    { "D", "E" } },
        CacheCase { "RemoveAll",
                    [](QXRavxCache& c) {
                        store(c, "AB");
                        c.removeAllObjects();
                        EXPECT_FALSE(c.cachedObjectForKey("A"));
                    },
                    {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QXRavxCache, StoringAgainReplacesTheObject)
{
    QXRavxCache cache;
    // Two separate objects with the same pixels; the comparison below is by pointer, so it tells
    // which one was kept.
    const auto first = anImage(), second = anImage();
    cache.cacheObject(first, "K");
    cache.cacheObject(second, "K");
    EXPECT_EQ(cache.cachedObjectForKey("K"), second);
}

} // namespace
