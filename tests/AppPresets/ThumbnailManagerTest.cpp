// The thumbnail renderer on a real document: its refresh timers, the render size, orienting and
// cropping, the cache and what a reset leaves behind.

#include "tests/AppPresets/Support/PresetsTestSupport.h"

#include "Classes/Presets/Cache/QXGenerationId.h"
#include "Classes/Presets/Cache/QXPresetImageCache.h"
#include "Classes/Presets/Panel/QXThumbnailGeneratingOperation.h"
#include "Classes/Presets/Panel/QXThumbnailManager.h"
#include "Classes/Presets/QXLayerManager.h"
#include "QXCore/Services/Presets/QXPresetService.h"
#include "tests/common/PictureDifference.h"
#include "Frameworks/QXClasses/QXTCropDescription.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Masks/QXIPMask.h"
#include "Platform/QXOperation.h"
#include "Platform/QXOperationQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

namespace {

using namespace presetstest;

// Drives thumbnail rendering from a loaded document to the delivered image. The Delegate hands the
// manager a processor and counts the start and end of each refresh; a refresh runs from the event
// loop and makes the low-resolution copies that later requests render with. A test therefore sets
// the delegate's processor, calls updateThumbnails, turns the loop until didUpdate rises and only
// then asks for thumbnails. SharedBaseTest adds a masked, blended layer stack and compares renders
// that reuse a composite with one made from scratch. The geometry, generation id and disk cache
// tests need no document.
class Delegate : public QXThumbnailManagerDelegate {
public:
    // The answer to thumbnailManagerShouldDiscardPreviousUpdate. While it is false, update
    // requests are expected to schedule nothing, as the case { 2, false, 0 } checks.
    bool visible = true;
    int willBegin = 0;
    int didUpdate = 0;
    // Null until prepare() or build() fills it. It has to be set before updateThumbnails, because
    // the refresh asks for it and makes its copies from it.
    std::shared_ptr<QXRavxProcessor> processor;
    bool thumbnailManagerShouldDiscardPreviousUpdate(QXThumbnailManager&) override { return visible; }
    void thumbnailManagerWillBeginUpdate(QXThumbnailManager&) override { ++willBegin; }
    std::shared_ptr<QXRavxProcessor> thumbnailManagerWantsImageProcessor(QXThumbnailManager&) override { return processor; }
    void thumbnailManagerDidUpdate(QXThumbnailManager&) override { ++didUpdate; }
};

class ThumbnailManagerTest : public PresetsTest {
protected:
    void SetUp() override
    {
        PresetsTest::SetUp();
        cache = std::make_unique<QXPresetImageCache>(file(QStringLiteral("cache")));
        // The manager gets plain pointers to the delegate and the cache and owns neither, so both
        // have to outlive it. The member order below keeps to this as well: manager is declared
        // after them and is destroyed before them.
        manager = std::make_unique<QXThumbnailManager>(&delegate, cache.get());
    }
    void TearDown() override
    {
        // The manager goes first, while the delegate, the cache and the base fixture it was
        // working with still exist.
        manager.reset();
        PresetsTest::TearDown();
    }
    // A manager with a thumbnail processor made from a loaded document.
    void prepare()
    {
        document = openLoaded();
        delegate.processor = document->imageProcessor();
        // False keeps the cached images; the call only schedules the refresh, so there is no copy
        // to render with yet.
        manager->updateThumbnails(false);
        // waitUntil turns the event loop, which the refresh timer needs in order to fire.
        // presetProcessor() is filled only once the update has been reported.
        ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.didUpdate > 0; }));
        ASSERT_TRUE(manager->presetProcessor());
    }
    // The delivered image, or nothing when no completion came.
    std::optional<QImage> render(const QString& key)
    {
        std::optional<QImage> result;
        // The layers are empty, so this draws the document's own stack with no preset added. The
        // operation is held in a local until the wait is over, and a wait that runs out gives an
        // empty optional for the caller to assert on.
        auto delivery = manager->createThumbnailFromLayers({}, QSizeF(340, 230), key, [&](const QImage& image) { result = image; });
        EXPECT_TRUE(delivery);
        testsupport::waitUntil([&] { return result.has_value(); }, 10000);
        return result;
    }

    Delegate delegate;
    std::unique_ptr<QXPresetImageCache> cache;
    std::unique_ptr<QXThumbnailManager> manager;
    std::shared_ptr<QXDocument> document;
};

TEST(ThumbnailGeometryTest, TheShorterSideIsHalfTheLargerFitSide)
{
    // The shorter side becomes 340 / 2 = 170 and the other side follows in proportion. For 6000 ×
    // 4000 the factor is 170 / 4000 = 0.0425, which gives 255 × 170. The 64 × 64 case shows that
    // small pictures are enlarged, and a zero side gives an empty size instead of a division by
    // zero.
    struct Case {
        QSizeF bounds, expected;
    } cases[] = {
        { { 6000, 4000 }, { 255, 170 } },
        { { 1000, 2000 }, { 170, 340 } },
        { { 64, 64 }, { 170, 170 } },
        { { 0, 100 }, { 0, 0 } },
    };
    for (const Case& c : cases) {
        const QSizeF size = QXThumbnailGeneratingOperation::renderSizeForBounds(c.bounds, QSizeF(340, 230));
        EXPECT_NEAR(size.width(), c.expected.width(), 1e-9) << c.bounds.width();
        EXPECT_NEAR(size.height(), c.expected.height(), 1e-9) << c.bounds.width();
    }
}

TEST(ThumbnailGeometryTest, ARenderIsOrientedThenCroppedToExactlyTheFitSize)
{
    // 255 × 170 with a red top-left corner.
    QImage image(255, 170, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    // Orientation 1 leaves the picture upright. Covering 340 × 230 takes a factor of 230 / 170 ≈
    // 1.353, or 345 × 230, so about five columns are surplus and the pixel at (3, 3) still lies
    // well inside the red corner.
    const QImage upright = QXThumbnailManager::imageByRotatingImage(image, 1, QSizeF(340, 230));
    EXPECT_EQ(upright.size(), QSize(340, 230));
    EXPECT_GT(qRed(upright.pixel(3, 3)), 200);
    // Orientation 6 turns the picture a quarter: its result is cropped from a portrait picture.
    const QImage turned = QXThumbnailManager::imageByRotatingImage(image, 6, QSizeF(340, 230));
    // A quarter turn makes 170 × 255, and covering the fit size then takes a factor of 2, or 340 ×
    // 510. The size must come out the same as for the upright picture, while the red has left the
    // top-left corner.
    EXPECT_EQ(turned.size(), QSize(340, 230));
    EXPECT_LT(qRed(turned.pixel(3, 3)), 100);
    EXPECT_TRUE(QXThumbnailManager::imageByRotatingImage(QImage(), 1, QSizeF(340, 230)).isNull());
}

TEST_F(ThumbnailManagerTest, RefreshTimersFollowTheirOwnRules)
{
    // The requests of a case are made without turning the loop between them. One or two end in a
    // single refresh, a third brings a second one, and an invisible panel gets none.
    struct Case {
        int requests;
        bool visible;
        int refreshes;
    } cases[] = { { 1, true, 1 }, { 2, true, 1 }, { 3, true, 2 }, { 2, false, 0 } };
    for (const Case& c : cases) {
        delegate.visible = c.visible;
        delegate.willBegin = 0;
        for (int i = 0; i < c.requests; ++i)
            manager->updateThumbnails(false);
        EXPECT_EQ(manager->isAboutToUpdate(), c.visible);
        // Three times the delay lets every pending timer fire before the count is read, and leaves
        // nothing scheduled that could leak into the next case.
        testsupport::spinEventLoop(QXThumbnailManager::kRefreshDelayMs * 3);
        EXPECT_EQ(delegate.willBegin, c.refreshes) << c.requests << " requests";
        EXPECT_FALSE(manager->isAboutToUpdate());
    }
}

TEST_F(ThumbnailManagerTest, ARequestBeforeAnyRefreshAnswersNothing)
{
    bool called = false;
    // No refresh has made a copy yet, so the request is turned down with a null operation. The
    // loop is still turned afterwards to show that the completion does not arrive late either.
    EXPECT_FALSE(manager->createThumbnailFromLayers({}, QSizeF(340, 230), QStringLiteral("k"),
                                                    [&](const QImage&) { called = true; }));
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(called);
}

TEST_F(ThumbnailManagerTest, APreparedCopyRendersCachesAndIsReadBack)
{
    prepare();
    const auto copy = manager->presetProcessor();
    // Rendering must work on a copy in low-resolution mode, so that swapping preset layers in and
    // out does not touch the processor the document is edited with.
    EXPECT_NE(copy, document->imageProcessor());
    EXPECT_TRUE(copy->isLowResMode());
    const auto first = render(QStringLiteral("key"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(340, 230));
    EXPECT_TRUE(manager->hasImageForCacheKey(QStringLiteral("key")));
    // The second request reads the cache.
    const auto second = render(QStringLiteral("key"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size(), QSize(340, 230));
    // Removes one key only; the clearing update further down empties the whole cache.
    manager->resetCachedImageForKey(QStringLiteral("key"));
    EXPECT_FALSE(manager->hasImageForCacheKey(QStringLiteral("key")));
    // A clearing update empties the cache before it schedules.
    render(QStringLiteral("other"));
    manager->updateThumbnails(true);
    EXPECT_FALSE(manager->hasImageForCacheKey(QStringLiteral("other")));
    // The loop has not turned since updateThumbnails(true), so the call itself dropped the copy. A
    // new one comes only with the scheduled refresh, and until then requests have nothing to
    // render with.
    EXPECT_FALSE(manager->presetProcessor());
}

TEST_F(ThumbnailManagerTest, TheRenderSizeComesFromTheCropWhenOneIsSet)
{
    document = openLoaded();
    auto processor = document->imageProcessor();
    // Without a crop the bounds are the size of the whole picture, here 64 × 64.
    EXPECT_EQ(QXThumbnailGeneratingOperation::renderBounds(*processor), QSizeF(64, 64));
    QXTCropDescription crop = QXTCropDescription::descriptionForImageSize(QSizeF(64, 64));
    // Only the size of the rectangle counts for the bounds, not its origin at (10, 4). Put through
    // renderSizeForBounds with the same fit size, 20 × 40 would become 170 × 340.
    crop.setCropRect(QRectF(10, 4, 20, 40));
    processor->setCropDescription(crop);
    EXPECT_EQ(QXThumbnailGeneratingOperation::renderBounds(*processor), QSizeF(20, 40));
}

TEST_F(ThumbnailManagerTest, CancellingTheDeliveryAfterCachingKeepsTheImageAndCallsNothing)
{
    prepare();
    bool called = false;
    auto delivery = manager->createThumbnailFromLayers({}, QSizeF(340, 230), QStringLiteral("late"),
                                                       [&](const QImage&) { called = true; });
    ASSERT_TRUE(delivery);
    // The completion can only run when the main loop turns, and the render answers on its own
    // queue: wait for the stored image without turning the loop, then cancel.
    QElapsedTimer clock;
    clock.start();
    while (!cache->containsImageForKey(QStringLiteral("late")) && clock.elapsed() < 10000)
        QThread::msleep(1);
    // The image is stored by now, but its completion still waits for the main loop. Cancelling at
    // this point must drop the call and leave the cached image alone.
    delivery->cancel();
    // Gives a completion that escaped the cancelling the chance to run, so that the check on
    // called means something.
    testsupport::spinEventLoop(100);
    EXPECT_TRUE(cache->containsImageForKey(QStringLiteral("late")));
    EXPECT_FALSE(called);

    // Cancelled before it ran: nothing stored, nothing called.
    ASSERT_TRUE(manager->thumbGenerationQueue());
    // The queue has to be suspended before the request is made. Otherwise the render could start,
    // and even store its image, before cancel() is reached.
    manager->thumbGenerationQueue()->setSuspended(true);
    auto blocked = manager->createThumbnailFromLayers({}, QSizeF(340, 230), QStringLiteral("never"),
                                                      [&](const QImage&) { called = true; });
    blocked->cancel();
    manager->thumbGenerationQueue()->setSuspended(false);
    // The queue runs again, so a cancelled operation that still did its work would store its image
    // or call back within this time.
    testsupport::spinEventLoop(300);
    EXPECT_FALSE(cache->containsImageForKey(QStringLiteral("never")));
    EXPECT_FALSE(called);
}

TEST_F(ThumbnailManagerTest, AResetLetsEveryQueuedRenderFinishAndReleasesTheCopy)
{
    prepare();
    // A weak pointer, because a strong one held by the test would itself keep the copy alive and
    // the wait below could not succeed.
    std::weak_ptr<QXRavxProcessor> copy = manager->presetProcessor();
    int calls = 0;
    for (int i = 0; i < 4; ++i)
        manager->createThumbnailFromLayers({}, QSizeF(340, 230), QStringLiteral("k%1").arg(i), [&](const QImage&) { ++calls; });
    // Follows the four requests without a turn of the loop, so none of them can have been
    // delivered and some may still be queued or rendering when the queue is dropped.
    manager->updateThumbnails(true);
    EXPECT_FALSE(manager->thumbGenerationQueue());
    // The dropped queue drains: nothing holds the old copy any more.
    EXPECT_TRUE(testsupport::waitUntil([&] { return copy.expired(); }, 10000));
    // The wait above turned the loop, so completions of the dropped requests would have run by
    // now. Images made from the old state must not reach the panel after a reset.
    EXPECT_EQ(calls, 0);
}

TEST_F(ThumbnailManagerTest, EveryRendererDrawsAPresetsThumbnailAsTheFirstDoes)
{
    prepare();
    const auto renderers = manager->renderProcessors();
    ASSERT_EQ(int(renderers.size()), QXThumbnailManager::rendererCount());
    for (const auto& copy : renderers) {
        EXPECT_NE(copy, document->imageProcessor());
        EXPECT_TRUE(copy->isLowResMode());
    }
    const auto presets = QXPresetService::loadPresetsFromGroupIdentifier(QStringLiteral("Basic"));
    ASSERT_FALSE(presets.isEmpty());
    // Twice as many requests as renderers, asked at once: each renderer gets some of them.
    const int count = 2 * int(renderers.size());
    // Sized in full before the first request: the completions write to their slots by index
    // through a reference, so the vector must not grow while requests are open.
    std::vector<std::optional<QImage>> images(static_cast<size_t>(count));
    std::vector<std::shared_ptr<QXOperation>> deliveries;
    for (int i = 0; i < count; ++i) {
        // Each request gets filter layers of its own, so that renders running side by side do not
        // share layer objects.
        const auto layers = QXLayerManager::createLayersWithPreset(*presets.first(), manager->presetProcessor()->activeIPLayer(), true);
        deliveries.push_back(manager->createThumbnailFromLayers(layers, QSizeF(340, 230), QStringLiteral("p%1").arg(i),
                                                                [&images, i](const QImage& image) { images[size_t(i)] = image; }));
    }
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return std::all_of(images.begin(), images.end(), [](const auto& image) { return image.has_value(); });
    }, 20000));
    // The same picture without the preset. If the preset's layers were silently left out, all
    // thumbnails would still equal each other, and only the difference from this one shows that
    // they were applied.
    const auto plain = render(QStringLiteral("plain"));
    ASSERT_TRUE(plain);
    EXPECT_GT(testsupport::largestDifference(*images[0], *plain), 4) << "the preset shows in its thumbnail";
    // Copies may differ by one level for rounding. That stays clearly below the difference of more
    // than 4 asked of the preset itself.
    for (int i = 1; i < count; ++i)
        EXPECT_LE(testsupport::largestDifference(*images[0], *images[size_t(i)]), 1) << "request " << i;
}

// The stack below and above the layer the presets go to: the picture with a preset's filters, the
// target (masked, at 60 %, multiplied) and, above it, a masked layer at half opacity, screened, with
// filters of its own. The target is active.
class SharedBaseTest : public ThumbnailManagerTest {
protected:
    void build()
    {
        document = openLoaded();
        processor = document->imageProcessor();
        presets = QXPresetService::loadPresetsFromGroupIdentifier(QStringLiteral("Basic"));
        // Three presets are used: [0] for the thumbnails, [1] on the picture below the target, [2]
        // on the layer above and later as the change below.
        ASSERT_GE(presets.size(), 3);
        picture = processor->layers().first();
        picture->setLayers(QXLayerManager::createLayersWithPreset(*presets[1], picture, true));
        target = processor->createLayer();
        const auto upper = processor->createLayer();
        upper->setLayers(QXLayerManager::createLayersWithPreset(*presets[2], upper, true));
        for (const auto& [layer, amount, mode] : { std::tuple { target, 0.6, QStringLiteral("Multiply") },
                                                   std::tuple { upper, 0.5, QStringLiteral("Screen") } }) {
            // A ramp from left to right over the 64 × 64 picture: column 0 gets 0, column 31 about
            // 0.49 and column 63 exactly 1. A mask that is lost or misplaced therefore changes the
            // result.
            std::vector<float> mask(64 * 64);
            for (size_t i = 0; i < mask.size(); ++i)
                mask[i] = float(i % 64) / 63.0f;
            ASSERT_TRUE(layer->applyMask(std::make_shared<QXIPMask>(QSizeF(64, 64), mask), nullptr));
            layer->setAmount(amount);
            layer->setBlendMode(QXBlendMode::blendModeWithIdentifier(mode));
        }
        // Set after both layers exist, because the thumbnails' preset layers are built for the
        // active layer, and that has to be the one in the middle.
        processor->setActiveLayer(target);
        settle(document);
        // Index 1 means exactly one layer, the picture, lies below the target.
        // startedFromTheBase() relies on this number.
        ASSERT_EQ(processor->indexOfLayer(target), 1);
        // Handed over last, so that a refresh copies the finished stack.
        delegate.processor = processor;
    }
    // One thumbnail of the first preset per renderer, asked at once: each renderer gets one.
    std::vector<QImage> thumbnails(QXThumbnailManager& on)
    {
        // One request for each renderer, so the result has as many images as there are renderers.
        const int count = int(on.renderProcessors().size());
        std::vector<std::optional<QImage>> images(static_cast<size_t>(count));
        std::vector<std::shared_ptr<QXOperation>> deliveries;
        // The first renderer held until every request is placed, so that a quick first render
        // cannot take a second request from a renderer still idle.
        on.layerBuildQueue()->setSuspended(true);
        for (int i = 0; i < count; ++i) {
            const auto layers = QXLayerManager::createLayersWithPreset(*presets[0], on.presetProcessor()->activeIPLayer(), true);
            deliveries.push_back(on.createThumbnailFromLayers(layers, QSizeF(340, 230), QStringLiteral("s%1").arg(i),
                                                              [&images, i](const QImage& image) { images[size_t(i)] = image; }));
        }
        // Has to be resumed before the wait, as the held renderer would otherwise never deliver
        // its image.
        on.layerBuildQueue()->setSuspended(false);
        EXPECT_TRUE(testsupport::waitUntil([&] {
            return std::all_of(images.begin(), images.end(), [](const auto& image) { return image.has_value(); });
        }, 20000));
        std::vector<QImage> result;
        // A missing image becomes a null one, so the result keeps its length and its indexes.
        for (const auto& image : images)
            result.push_back(image.value_or(QImage()));
        return result;
    }
    // The whole stack rendered by a renderer of its own, with nothing to start from.
    QImage wholeStack()
    {
        // Delegate, cache and manager are all separate from the fixture's, so neither a cached
        // image nor a base made earlier can slip into the reference picture. The manager is
        // declared last and so is destroyed before the two it points to.
        Delegate own;
        own.processor = processor;
        QXPresetImageCache ownCache(file(QStringLiteral("whole")));
        QXThumbnailManager fresh(&own, &ownCache);
        fresh.updateThumbnails(false);
        EXPECT_TRUE(testsupport::waitUntil([&] { return own.didUpdate > 0; }));
        std::optional<QImage> image;
        const auto layers = QXLayerManager::createLayersWithPreset(*presets[0], fresh.presetProcessor()->activeIPLayer(), true);
        auto delivery = fresh.createThumbnailFromLayers(layers, QSizeF(340, 230), QStringLiteral("whole"),
                                                        [&](const QImage& made) { image = made; });
        EXPECT_TRUE(testsupport::waitUntil([&] { return image.has_value(); }, 10000));
        // Zero cached layers confirms that this render drew every layer itself. Without that, the
        // picture could share an error with the thumbnails it is compared with.
        EXPECT_EQ(fresh.renderProcessors().front()->cppProcessor()->renderer().lastCachedLayers(), 0);
        return image.value_or(QImage());
    }
    // How many renderers started their last render from the composite below the target.
    int startedFromTheBase() const
    {
        int count = 0;
        // The comparison adds 1 for a renderer whose last render took one layer from the cache,
        // which is the single layer below the target.
        for (const auto& renderer : manager->renderProcessors())
            count += renderer->cppProcessor()->renderer().lastCachedLayers() == 1;
        return count;
    }
    void refresh()
    {
        // An earlier update may have left the counter above zero, and the wait below would then
        // end before the new refresh has run.
        delegate.didUpdate = 0;
        // True also empties the image cache. thumbnails() uses the keys s0, s1 and so on each
        // time, so a second round would otherwise read the old images back and render nothing.
        manager->updateThumbnails(true);
        ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.didUpdate > 0; }));
    }

    std::shared_ptr<QXRavxProcessor> processor;
    QList<std::shared_ptr<QXPreset>> presets;
    Layer picture, target;
};

TEST_F(SharedBaseTest, ThumbnailsFromTheSharedBaseAreTheWholeStacksAndFollowAChangeBelow)
{
    build();
    refresh();
    const QImage before = wholeStack();
    const auto shared = thumbnails(*manager);
    // One renderer made the base as it rendered; every other one started from it.
    EXPECT_EQ(startedFromTheBase(), int(shared.size()) - 1);
    for (size_t i = 0; i < shared.size(); ++i)
        EXPECT_LE(testsupport::largestDifference(shared[i], before), 1) << "renderer " << i;

    // A change below the target: the next refresh makes its base again.
    picture->setLayers(QXLayerManager::createLayersWithPreset(*presets[2], picture, true));
    // The history has to settle before the refresh, so that the copies are taken from the finished
    // change.
    settle(document);
    refresh();
    const QImage after = wholeStack();
    // Guards the comparison below: if the new preset looked like the old one, thumbnails from an
    // outdated base would pass as well.
    EXPECT_GT(testsupport::largestDifference(after, before), 4) << "the change below shows";
    const auto again = thumbnails(*manager);
    EXPECT_EQ(startedFromTheBase(), int(again.size()) - 1);
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_LE(testsupport::largestDifference(again[i], after), 1) << "renderer " << i;
}

TEST(GenerationIdTest, AReusedAddressGetsANewNumber)
{
    static int buffer = 0;
    auto firstOwner = std::make_shared<int>(1);
    // The aliasing constructor shares firstOwner's control block but points at buffer. That gives
    // two pointers with the same address and different owners without relying on the allocator to
    // reuse memory.
    std::shared_ptr<int> first(firstOwner, &buffer);
    const quint64 id = qxgeneration::generationId(first);
    EXPECT_EQ(qxgeneration::generationId(first), id);
    first.reset();
    // Both have to be released, since firstOwner alone would keep the first control block in use.
    // Only now does the address count as freed and reused.
    firstOwner.reset();
    auto secondOwner = std::make_shared<int>(2);
    std::shared_ptr<int> second(secondOwner, &buffer);
    EXPECT_NE(qxgeneration::generationId(second), id);
    // Zero is kept for the null pointer.
    EXPECT_EQ(qxgeneration::generationId(std::shared_ptr<int>()), 0u);
}

TEST(PresetImageCacheTest, EntriesExpireAndSurviveOnDisk)
{
    fixtures::TempFolder folder;
    const QString path = QString::fromStdString(folder.file("thumbs"));
    qint64 now = 1000;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    {
        QXPresetImageCache cache(path);
        cache.setClock([&] { return now; });
        // The key holds slashes and dots, yet has to end up as a plain file inside the cache
        // folder. Stored at 1000 with a lifetime of 10, the entry is still good until the clock
        // moves to 1011 below.
        cache.storeImage(image, QStringLiteral("a/../b"), 10);
        EXPECT_TRUE(cache.containsImageForKey(QStringLiteral("a/../b")));
    }
    // The first cache is gone, so this one starts with empty memory and the image can only come
    // from the file.
    QXPresetImageCache reopened(path);
    reopened.setClock([&] { return now; });
    EXPECT_EQ(reopened.imageForKey(QStringLiteral("a/../b")).pixel(1, 1), image.pixel(1, 1));
    now += 11;
    EXPECT_FALSE(reopened.containsImageForKey(QStringLiteral("a/../b")));
    // Asking for the expired entry must also have removed its file, or expired thumbnails would
    // pile up in the folder.
    EXPECT_TRUE(QDir(path).entryList(QDir::Files).isEmpty());
}

TEST(PresetImageCacheTest, AFileIsWrittenOnlyForTheImageMemoryStillHolds)
{
    fixtures::TempFolder folder;
    const QString path = QString::fromStdString(folder.file("thumbs"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QImage other = image.copy();
    other.fill(Qt::red);
    struct Case {
        const char* what;
        // What happens to the entry between storing it in memory and writing its file, the gap in
        // which a cache can change when the two steps run apart.
        std::function<void(QXPresetImageCache&, const QString&)> between;
        bool written;
    } cases[] = {
        { "kept", [](QXPresetImageCache&, const QString&) { }, true },
        { "removed", [](QXPresetImageCache& cache, const QString& key) { cache.removeImageForKey(key); }, false },
        { "cleared", [](QXPresetImageCache& cache, const QString&) { cache.clear(); }, false },
        { "replaced", [&](QXPresetImageCache& cache, const QString& key) { cache.storeImageInMemory(other, key); }, false },
    };
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.what);
        {
            QXPresetImageCache cache(path);
            cache.storeImageInMemory(image, key);
            c.between(cache, key);
            // Writes only if memory still holds this very image under the key. A late write would
            // otherwise bring a removed thumbnail back, or put an outdated one in place of its
            // replacement.
            cache.writeImageFile(image, key);
        }
        // A new cache on the same folder sees only what reached the disk. Each case has its own
        // key, so the cases do not disturb each other there.
        QXPresetImageCache reopened(path);
        EXPECT_EQ(reopened.containsImageForKey(key), c.written) << c.what;
        if (c.written)
            EXPECT_EQ(reopened.imageForKey(key).pixel(1, 1), image.pixel(1, 1)) << c.what;
    }
}

} // namespace
