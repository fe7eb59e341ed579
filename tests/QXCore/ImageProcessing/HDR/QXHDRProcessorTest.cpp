/*
 * Checks an HDR processor from bracket files on disk to layers, comparison image, history and
 * copies. Synthetic JPEG brackets come from one known radiance ramp, so a single column tells a
 * clipped bracket from the merge that recovers it. The fixture points shared paths at a temporary
 * container and gives the processor a history that can name a cached merge. Most tests then either
 * load the brackets in full or call one configuring step directly. Results that arrive from worker
 * threads are awaited by spinning the event loop, so tests run on the main thread and wait before
 * they check.
 */
#include "QXCore/ImageProcessing/HDR/QXHDRProcessor.h"

#include "../LayerTestSupport.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXFileManager.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/HDR/QXHDRSettings.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFirst.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxHelper.h"
#include "QXCore/Services/History/QXHistoryStateFile.h"
#include "QXCore/Services/Workspaces/QXWorkspace.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"
#include "TestSupport.h"
#include "fixtures/Fixtures.h"
#include "ravx/hdr/MakeHDR.h"
#include "ravx/io/ImageReader.h"
#include "ravx/processor/AdjustmentLayer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace {

// The same size serves the brackets, the grey textures and the comparison region, so a column
// number means the same place in each of them.
constexpr int kWidth = 96, kHeight = 64;

// Clamping comes first because it is what clips a bracket: radiance 1.94 at 0 EV becomes 1.0,
// while the same point at -2 EV is 0.48 and encodes to about 0.72. The two branches are the linear
// toe and the power part of the sRGB curve.
float encodeSRGB(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
}

// Grey radiance rising left to right from deep shadow to four times the clipping point of the
// 0 EV exposure, so the merge recovers highlights the middle bracket clips.
float scene(int x)
{
    // Runs from 0.02 at column 0 to 0.02 * 200 = 4 at column 95. It passes 1.0 near column 70, so
    // columns to the right of that are clipped at 0 EV. Column 82 gives about 1.94, well inside
    // the clipped part.
    return 0.02f * std::pow(200.0f, float(x) / float(kWidth - 1));
}
// A column where the 0 EV bracket is clipped and the merge is not.
constexpr int kClippedColumn = 82;

// Brackets at the given exposure values, darkest first, as the merge sheet lists them.
QStringList writeBrackets(const fixtures::TempFolder& folder, const std::vector<int>& evs = { -2, 0, 2 })
{
    // The returned order is the order of the given exposure values, and the tests index into it by
    // position. A failed write is reported but does not stop the loop, so the list has one path
    // for each value either way.
    QStringList paths;
    for (const int ev : evs) {
        fixtures::Exif exif;
        exif.iso = 100;
        exif.fNumber = 8;
        // The exposure time must agree with the pixel scaling below, since both use 2^ev: -2 gives
        // 1/240 s, 0 gives 1/60 s and 2 gives 1/15 s. Sensitivity and aperture stay fixed, so time
        // alone carries the exposure difference.
        exif.exposureTime = std::exp2(ev) / 60.0;
        const auto pattern = [ev](int x, int) {
            const float v = encodeSRGB(scene(x) * std::exp2(float(ev)));
            return ravx::PixelRGB<float> { v, v, v };
        };
        // Adding 10 keeps a minus sign out of the name: -2 becomes ev8.jpg and 4 becomes ev14.jpg.
        // The name depends on the value alone, so two lists written to one folder overwrite each
        // other's files.
        const std::string path = folder.file("ev" + std::to_string(ev + 10) + ".jpg");
        EXPECT_TRUE(fixtures::writeJpeg(path, kWidth, kHeight, pattern, exif, 98));
        paths << QString::fromStdString(path);
    }
    return paths;
}

// Comparisons with the merge's middle image are exact to the last bit, so the file has to be
// decoded with the same flags. Change these together with the flags the merge reads with.
std::shared_ptr<ravx::RGBImageData> readAsTheMergeDoes(const QString& path)
{
    return ravx::ImageReader::instance()->readImageData(path.toStdString(), ravx::SizeZero,
                                                        ravx::ImageReader::ReadFlagsBase
                                                            | ravx::ImageReader::ReadFlagNewOpenMethod);
}

// Exact float equality without tolerance, fit for two runs of the same computation but not for
// data that went through lossy coding. The size test also keeps the second image's lookups in
// range, and a NaN counts as a difference.
bool samePixels(const ravx::RGBImageData& a, const ravx::RGBImageData& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.at(x, y).r != b.at(x, y).r || a.at(x, y).g != b.at(x, y).g || a.at(x, y).b != b.at(x, y).b)
                return false;
    return true;
}

// A history whose last saved state names a cached merge.
class CachedMergeHistory : public layertest::RecordingHistory {
public:
    // While the member is unset the history reports no cached merge, which is the state each test
    // starts in. Tests assign a path to switch the cache on.
    std::optional<QString> cachedInitialTexturePath() const override { return cachedMerge; }
    std::optional<QString> cachedMerge;
};

class HDRProcessorTest : public testing::Test {
protected:
    // The order matters: the container and resource paths are in place before anything reads from
    // them, the effects catalogue exists before a processor needs workspaces, and the history is
    // attached before a test loads or caches anything.
    void SetUp() override
    {
        ASSERT_TRUE(container.isValid());
        // The program's container stays what the environment names: later tests make theirs in it.
        qxfile::setContainerDirectory(container.path());
        layertest::useSourceResources();
        // The bundle workspaces are the source tree's, whatever folder an earlier test read them from.
        QXWorkspaceService::setBundleWorkspacesPath(testsupport::sourceDir() + QStringLiteral("/Resources/BundleWorkspaces"));
        // The bundle workspaces are built from the catalogue.
        QXIPEffectsProvider::sharedEffectsProvider();
        history = std::make_shared<CachedMergeHistory>();
        processor = QXRavxProcessor::create<QXHDRProcessor>();
        processor->setHistoryManager(history);
    }
    // The processor goes first so that no new work starts. The pool then finishes what is running,
    // and the event loop delivers what those jobs posted to the main thread. Changing the paths
    // before that would let late work use another folder.
    void TearDown() override
    {
        processor.reset();
        QThreadPool::globalInstance()->waitForDone();
        testsupport::spinEventLoop(10);
        qxfile::setContainerDirectory(QString());
        QXWorkspaceService::setBundleWorkspacesPath(QString());
    }

    // Loads through the document's road and waits for its completion.
    bool load(const QStringList& paths)
    {
        // The completion sets both flags, and a null preview counts as a failed load. If nothing
        // arrives within 20 seconds the expectation fails and the answer is false, so an asserted
        // load ends the test there.
        bool done = false, delivered = false;
        processor->loadImageFromURLs(paths, [&](auto preview, auto, auto, auto, QSizeF, QRectF) {
            delivered = preview != nullptr;
            done = true;
        });
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }, 20000));
        return delivered;
    }
    void drain()
    {
        // The empty block is a barrier: once it has run, work queued before it is done. The short
        // spin afterwards delivers whatever that work posted to the main thread.
        processor->performOnImageProcessingQueue([] { }, true);
        testsupport::spinEventLoop(20);
    }
    std::shared_ptr<ravx::RGBImageData> initialPixels() const
    {
        // Null when the initial layer has no source image, so callers assert the result before
        // reading it. The cast is there to fit the return type; callers just read the pixels.
        const auto image = processor->initialLayer()->cppSourceImage();
        return image ? std::const_pointer_cast<ravx::RGBImageData>(image->imageData(ravx::SizeZero, ravx::RectZero, true))
                     : nullptr;
    }
    // A compressed texture file of a uniform grey in the history's resources.
    QString writeTexture(const QString& name, float value) const
    {
        // A uniform value makes every pixel a valid probe, and a different grey for each file
        // shows which file an image was decoded from.
        auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { kWidth, kHeight });
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                data->at(x, y) = { value, value, value };
        const QString path = QDir(history->resourcesPath()).filePath(name);
        // The file is closed when this function returns, so the data is flushed before a caller
        // hands the path to the processor.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QXRavxHelper::compressedImageDataForImage(ravx::Image::create(data)));
        return path;
    }

    // Members are destroyed in reverse order, so the processor and the history go before the
    // folders they use, even when a test stops early.
    QTemporaryDir container { testsupport::containerFolderTemplate() };
    fixtures::TempFolder folder;
    std::shared_ptr<CachedMergeHistory> history;
    std::shared_ptr<QXHDRProcessor> processor;
};

} // namespace

// Follows one complete load: the merge is compared pixel for pixel with a direct call to the
// engine, and the comparison image with a direct read of the middle file. Column 82 then confirms
// that the two differ where they should, below 0.99 in the merge and above it in the middle
// bracket.
TEST_F(HDRProcessorTest, ThreeBracketsMergeIntoTheInitialLayerWithTheMiddleOneToCompare)
{
    const QStringList paths = writeBrackets(folder);
    // The recorder has to exist before the load, or the announcement made during it would be
    // missed.
    layertest::NotificationRecorder updates({ QXHDRProcessor::kQXImageProcessorMiddleBracketDataUpdated });
    ASSERT_TRUE(load(paths));

    ASSERT_TRUE(processor->isLoaded());
    EXPECT_EQ(processor->paths(), paths);
    ASSERT_TRUE(processor->hdrSettings()) << "the merge puts in the defaults";
    EXPECT_EQ(processor->hdrSettings()->dictionaryRepresentation(), QXHDRSettings::defaultSettings().dictionaryRepresentation());
    // The initial layer holds exactly what the engine's merge makes of the brackets.
    const auto [expected, expectedMiddle] = ravx::make_HDR(QXHDRProcessor::cPathsFromPaths(paths),
                                                           QXHDRSettings::defaultSettings().ravxHDRSettings(), ravx::SizeZero, {});
    ASSERT_TRUE(expected);
    const auto merged = initialPixels();
    ASSERT_TRUE(merged);
    EXPECT_TRUE(samePixels(*merged, *std::const_pointer_cast<ravx::RGBImageData>(
                                         expected->imageData(ravx::SizeZero, ravx::RectZero, true))));
    EXPECT_LT(merged->at(kClippedColumn, kHeight / 2).g, 0.99f) << "highlights recovered";

    // The initial layer stays out of the list; the first layer of the list is the working one.
    EXPECT_FALSE(processor->useInitialLayerAsFirst());
    EXPECT_EQ(processor->indexOfLayer(std::static_pointer_cast<QXIPLayer>(processor->initialLayer())), -1);
    ASSERT_EQ(processor->layers().size(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<QXIPLayerFirst>(processor->layers().first()));
    ASSERT_TRUE(processor->layers().first()->workspace());
    EXPECT_EQ(processor->layers().first()->workspace()->identifier(), QXHDRProcessor::kDefaultWorkspaceIdentifier);

    // The comparison image is the middle bracket, announced once and cached for a reopening.
    const auto middle = processor->middleBracketDataPtr();
    ASSERT_TRUE(middle);
    EXPECT_TRUE(samePixels(*middle, *readAsTheMergeDoes(paths[1])));
    EXPECT_GT(middle->at(kClippedColumn, kHeight / 2).g, 0.99f);
    // Spinning before the count gives a second, delayed announcement the chance to show up, so the
    // count of one means more than that the first had arrived.
    testsupport::spinEventLoop(20);
    EXPECT_EQ(updates.entries.size(), 1);
    const QString cache = processor->cachedMiddleBracketPath();
    EXPECT_EQ(QFileInfo(cache).fileName(), QStringLiteral("cachedMiddleBracketData.ravxcompressedimagedata"));
    EXPECT_EQ(QFileInfo(cache).absolutePath(), QFileInfo(history->resourcesPath()).absoluteFilePath());
    QFile file(cache);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto cached = QXRavxHelper::ravxImagePtrFromRavxcompressedimagedata(file.readAll());
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->size(), middle->size());

    // An update of the engine keeps the middle bracket as the unedited view.
    processor->update();
    drain();
    // Compares pointers, not pixels: the update has to leave the very same object in place. A
    // missing comparison image is a different case, in which an update does fill it.
    EXPECT_EQ(processor->middleBracketDataPtr(), middle);
}

// The index is the count divided by two, rounded down: 3 gives 1, 4 gives 2 and 1 gives 0. With
// four brackets the choice is therefore the +2 EV file and not the 0 EV one, because position
// decides and not exposure.
TEST_F(HDRProcessorTest, TheMiddleBracketIsAtHalfTheCountOfTheList)
{
    const struct {
        std::vector<int> evs;
        qsizetype middle;
    } cases[] = { { { -2, 0, 2 }, 1 }, { { -2, 0, 2, 4 }, 2 }, { { 0 }, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.evs.size());
        // A folder for each pass keeps the lists apart, since bracket names repeat between them.
        fixtures::TempFolder brackets;
        const QStringList paths = writeBrackets(brackets, c.evs);
        // The merge answers that bracket's pixels as the comparison image...
        const auto [merged, middle] = processor->makeHDRImageWithURLs(paths);
        ASSERT_TRUE(merged);
        ASSERT_TRUE(middle);
        EXPECT_TRUE(samePixels(*middle, *readAsTheMergeDoes(paths[c.middle])));
        // ...and a cached merge takes it as the source of its texture.
        const auto layer = std::make_shared<QXIPImageLayer>();
        ASSERT_TRUE(processor->configureInitialLayerWithCashedTexturePath(layer, paths,
                                                                         writeTexture(QStringLiteral("merge.ravxcompressedimagedata"), 0.5f)));
        EXPECT_EQ(layer->sourceTextureURL(), paths[c.middle]);
    }
}

// One unreadable file out of three is enough to fail the merge. The layer stays without an image,
// but the processor still takes over the new paths, so a caller cannot read a changed path list as
// success.
TEST_F(HDRProcessorTest, AFailedMergeConfiguresNothingAndClearsTheComparison)
{
    QStringList paths = writeBrackets(folder);
    // A comparison image is planted first, because finding none afterwards would otherwise prove
    // nothing: it could simply never have been set.
    processor->setMiddleBracketDataPtr(std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 4, 4 }));
    paths[2] = QString::fromStdString(folder.file("missing.jpg"));
    const auto layer = std::make_shared<QXIPImageLayer>();
    EXPECT_FALSE(processor->configureInitialLayer(layer, paths, false));
    EXPECT_FALSE(layer->cppSourceImage());
    EXPECT_FALSE(processor->middleBracketDataPtr()) << "replaced by what the merge answered";
    EXPECT_EQ(processor->paths(), paths);
}

// The merge is stored as grey 0.25 and the middle bracket as 0.75, so each value read back names
// its source. Since the bracket files are missing, any attempt to merge or to read a bracket would
// fail the test.
TEST_F(HDRProcessorTest, TheCachedMergeIsUsedWhenTheHistoryHasOne)
{
    // Bracket files that no longer exist: only the cache can configure the layer.
    QStringList gone;
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg" })
        gone << QString::fromStdString(folder.file(name));
    history->cachedMerge = writeTexture(QStringLiteral("AAAA.ravxcompressedimagedata"), 0.25f);
    writeTexture(QStringLiteral("cachedMiddleBracketData.ravxcompressedimagedata"), 0.75f);

    const auto layer = std::make_shared<QXIPImageLayer>();
    ASSERT_TRUE(processor->configureInitialLayer(layer, gone, true));
    // The layer remembers the texture by bare file name for the history, by full path as its
    // texture, and by the middle bracket's path as its source, even though that bracket no longer
    // exists.
    EXPECT_EQ(layer->historyTextureName(), QStringLiteral("AAAA.ravxcompressedimagedata"));
    EXPECT_EQ(layer->textureURL(), *history->cachedMerge);
    EXPECT_EQ(layer->sourceTextureURL(), gone[1]);
    const auto image = layer->cppSourceImage();
    ASSERT_TRUE(image);
    EXPECT_FLOAT_EQ(image->imageData(ravx::SizeZero, ravx::RectZero, true)->at(3, 3).g, 0.25f);
    EXPECT_EQ(processor->paths(), gone);
    EXPECT_TRUE(processor->hdrSettings());
    // There is no wait before this check, so a change that moves the decoding to another thread
    // fails here.
    const auto middle = processor->middleBracketDataPtr();
    ASSERT_TRUE(middle) << "decoded from its cache on the calling thread";
    EXPECT_FLOAT_EQ(middle->at(3, 3).g, 0.75f);
}

// With no cached comparison file, the configuring call may return before the image is there, hence
// the wait. The threshold rules out the -2 EV bracket, about 0.72 at this column, and the cached
// merge, which is 0.25 throughout.
TEST_F(HDRProcessorTest, WithoutItsCacheTheMiddleBracketIsReadInTheBackground)
{
    const QStringList paths = writeBrackets(folder);
    const QString mergePath = writeTexture(QStringLiteral("BBBB.ravxcompressedimagedata"), 0.25f);
    const auto layer = std::make_shared<QXIPImageLayer>();
    ASSERT_TRUE(processor->configureInitialLayerWithCashedTexturePath(layer, paths, mergePath));
    ASSERT_TRUE(testsupport::waitUntil([&] { return processor->middleBracketDataPtr() != nullptr; }, 10000));
    EXPECT_GT(processor->middleBracketDataPtr()->at(kClippedColumn, kHeight / 2).g, 0.99f) << "the 0 EV bracket";
}

TEST_F(HDRProcessorTest, AnUndecodableCachedMergeFallsBackToMerging)
{
    const QStringList paths = writeBrackets(folder);
    const QString bad = QDir(history->resourcesPath()).filePath(QStringLiteral("CCCC.ravxcompressedimagedata"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a texture");
    // Closed by hand because the file is read back while this object is still in scope; unflushed
    // bytes would leave different content on disk.
    file.close();
    history->cachedMerge = bad;

    const auto layer = std::make_shared<QXIPImageLayer>();
    // The direct call reports failure and leaves the fallback to its caller. The same layer is
    // then reused for the full configuration, which shows that a refused attempt does not prevent
    // a later merge into it.
    EXPECT_FALSE(processor->configureInitialLayerWithCashedTexturePath(layer, paths, bad));
    EXPECT_FALSE(processor->configureInitialLayerWithCashedTexturePath(layer, paths, QString()));
    ASSERT_TRUE(processor->configureInitialLayer(layer, paths, true));
    EXPECT_TRUE(layer->historyTextureName().isEmpty()) << "merged anew, not taken from the cache";
    EXPECT_EQ(layer->cppSourceImage()->size(), (ravx::_Size<int> { kWidth, kHeight }));
}

// Deleting the cache file between the two calls turns it into a probe: if the second call wrote
// again, the file would be back. The file is expected right after the first call, so writing it
// must not be deferred.
TEST_F(HDRProcessorTest, SettingTheSameComparisonTwiceAnnouncesAndWritesOnce)
{
    layertest::NotificationRecorder updates({ QXHDRProcessor::kQXImageProcessorMiddleBracketDataUpdated });
    const auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 8, 8 });
    processor->setMiddleBracketDataPtr(data);
    const QString cache = processor->cachedMiddleBracketPath();
    ASSERT_TRUE(QFileInfo::exists(cache));
    QFile::remove(cache);
    processor->setMiddleBracketDataPtr(data);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(updates.entries.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(cache)) << "not written again";
}

TEST_F(HDRProcessorTest, TheComparisonRegionComesFromTheMiddleBracketUnderTheLayersGeometry)
{
    ASSERT_TRUE(load(writeBrackets(folder)));
    const auto engineLayer = processor->initialLayer()->cppLayer();
    ravx::ImageTransformSettings settings = engineLayer->transformSettings();
    // Canvas, region and output share the image's size, so one output pixel is one source pixel
    // and column 82 can be read without conversion.
    settings.canvasSize = { kWidth, kHeight };
    settings.roi = { 0, 0, float(kWidth), float(kHeight) };
    settings.outputSize = { kWidth, kHeight };
    // The change runs on the processing queue, where the engine layer is worked on. The block
    // captures locals by reference, so the call has to wait for it, and the next request relies on
    // the new geometry.
    processor->performOnImageProcessingQueue([&] { engineLayer->setTransformSettings(settings); }, true);

    const auto compare = processor->obtainOriginalRoiFromLayer(engineLayer, false, true);
    ASSERT_TRUE(compare);
    ASSERT_EQ(compare->size(), QSizeF(kWidth, kHeight));
    EXPECT_GT(compare->imageData()->at(kClippedColumn, kHeight / 2).g, 0.99f) << "the middle bracket, clipped";

    // Without a comparison image the current editor's answer: the merge itself.
    processor->setMiddleBracketDataPtr(nullptr);
    const auto unedited = processor->obtainOriginalRoiFromLayer(engineLayer, false, true);
    ASSERT_TRUE(unedited);
    EXPECT_LT(unedited->imageData()->at(kClippedColumn, kHeight / 2).g, 0.99f);

    // An update fills a missing comparison image from the engine's source.
    processor->update();
    ASSERT_TRUE(testsupport::waitUntil([&] { return processor->middleBracketDataPtr() != nullptr; }));
}

// One bracket has nothing to be compared with, so the answer is empty. That empty answer must not
// stick: setting three paths afterwards gives three values.
TEST_F(HDRProcessorTest, ExposureValuesAreFoundOnceAndNoneForOneBracket)
{
    const QStringList paths = writeBrackets(folder);
    processor->setPaths({ paths[0] });
    EXPECT_FALSE(processor->hdrEVValues());

    processor->setPaths(paths);
    const auto evs = processor->hdrEVValues();
    ASSERT_TRUE(evs);
    ASSERT_EQ(evs->size(), 3);
    EXPECT_TRUE(std::is_sorted(evs->begin(), evs->end()));
    // From 1/240 s to 1/15 s is a factor of 16, which is 4 stops. The spread is checked rather
    // than the single values, so the test does not depend on where zero lies, and 0.1 leaves room
    // for rounding.
    EXPECT_NEAR(evs->last() - evs->first(), 4.0, 0.1);
    // Asked again, the kept values answer: the files are not looked at any more.
    for (const QString& path : paths)
        QFile::remove(path);
    EXPECT_EQ(processor->hdrEVValues(), evs);
}

// With equal counts preset entries are matched by position, otherwise by identifier, and a target
// without a match keeps its amount. In each case the target must hold the same two layer objects
// as before, with just their amounts changed.
TEST_F(HDRProcessorTest, PresetsChangeParametersAndNeverTheFilters)
{
    const auto filter = [](const QString& identifier, double amount) {
        auto layer = std::make_shared<QXIPLayer>();
        layer->setIdentifier(identifier);
        layer->setAmount(amount);
        return layer;
    };
    const QString develop = QXIPLayer::kQXDevelopLayerIdentifier;
    // The third case fixes the order of steps. Its two entries equal the two targets in number, so
    // matching before the develop entry is dropped would give 0.3 and 0.6. Dropped first, one
    // entry is left, the counts differ, and B alone gets 0.6. In the fourth, three entries become
    // two, so Z and W apply by position although no target has those names.
    const struct {
        const char* what;
        std::vector<std::pair<QString, double>> preset;
        double a, b; // the targets' amounts afterwards
    } cases[] = {
        { "same count: by position", { { "X", 0.2 }, { "Y", 0.4 } }, 0.2, 0.4 },
        { "other count: by identifier", { { "B", 0.5 } }, 1.0, 0.5 },
        { "develop first, plain target: dropped, then by identifier", { { develop, 0.3 }, { "B", 0.6 } }, 1.0, 0.6 },
        { "develop first, counts then match: by position", { { develop, 0.3 }, { "Z", 0.7 }, { "W", 0.8 } }, 0.7, 0.8 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto target = filter(QStringLiteral("T"), 1.0);
        const auto a = filter(QStringLiteral("A"), 1.0), b = filter(QStringLiteral("B"), 1.0);
        target->addLayer(a);
        target->addLayer(b);
        QList<std::shared_ptr<QXIPLayer>> preset;
        for (const auto& [identifier, amount] : c.preset)
            preset << filter(identifier, amount);

        layertest::NotificationRecorder changes({ QXRavxProcessor::kQXImageProcessorStateDidChange });
        processor->applyPresetWithLayers(preset, QStringLiteral("P-UUID"), target);
        EXPECT_EQ(target->layers(), (QXIPLayer::Layers { a, b })) << "the same filters";
        EXPECT_DOUBLE_EQ(a->amount(), c.a);
        EXPECT_DOUBLE_EQ(b->amount(), c.b);
        EXPECT_EQ(target->presetUUID(), QStringLiteral("P-UUID"));
        EXPECT_TRUE(processor->notify());
        // Posts the pending state change now, so the recorder can be read without waiting for the
        // event loop. The last entry is the one checked, as earlier changes may have been recorded
        // too.
        processor->forcePostStateNotifications();
        ASSERT_FALSE(changes.entries.isEmpty());
        EXPECT_EQ(changes.entries.last().userInfo.value(kQXChangeTypeStateInfoKey), kQXImageProcessorSelectPreset);
    }
    // There is no fall-back to the active layer.
    processor->applyPresetWithLayers({ filter(QStringLiteral("A"), 0.1) }, QStringLiteral("Q"), nullptr);
}

// The two rules are separate: duplication is refused for the bottom layer of the list, and editing
// for a filter inside the active layer and for the initial layer. The second layer passes both,
// which shows that the refusals are not general.
TEST_F(HDRProcessorTest, TheBottomLayerIsNotDuplicatedAndTheActiveLayersFiltersNotEdited)
{
    ASSERT_TRUE(load(writeBrackets(folder)));
    const auto first = processor->layers().first();
    const auto second = processor->createLayerAtIndex(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->workspace()->identifier(), QXHDRProcessor::kDefaultWorkspaceIdentifier);
    EXPECT_FALSE(processor->canDuplicateLayer(first));
    EXPECT_TRUE(processor->canDuplicateLayer(second));

    processor->setActiveLayer(second);
    const auto filter = std::make_shared<QXIPLayer>();
    second->addLayer(filter);
    EXPECT_TRUE(processor->canEditLayer(second));
    EXPECT_FALSE(processor->canEditLayer(filter));
    EXPECT_FALSE(processor->canEditLayer(std::static_pointer_cast<QXIPLayer>(processor->initialLayer())));
}

// The history step comes first, while the layer count is still one, and the layer follows once its
// file has been read. Code that changes this order would record a state that already contains the
// new layer.
TEST_F(HDRProcessorTest, ABracketLayerIsRegisteredBeforeItExistsAndAddedOnTheMainThread)
{
    const QStringList paths = writeBrackets(folder);
    ASSERT_TRUE(load(paths));
    // The value -1 marks a callback that did not run, so the later check for 1 also proves that a
    // step was registered. Clearing the recorded steps removes those left by the load.
    qsizetype layersAtStep = -1;
    history->onRegister = [&](const QString&) { layersAtStep = processor->layers().size(); };
    history->steps.clear();

    std::shared_ptr<QXIPLayer> added;
    bool called = false, onMain = false;
    processor->createBracketImageLayerAtIndex(1, QStringLiteral("+2 EV"), paths[2], [&](std::shared_ptr<QXIPLayer> layer) {
        added = layer;
        onMain = qxdispatch::isMainThread();
        called = true;
    });
    // Checked without spinning the event loop, so registration has to happen inside the call
    // itself.
    EXPECT_EQ(history->steps, QStringList { QStringLiteral("New HDR Bracket Layer: +2 EV") });
    EXPECT_EQ(layersAtStep, 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return called; }, 10000));
    EXPECT_TRUE(onMain);
    ASSERT_TRUE(added);
    EXPECT_TRUE(std::dynamic_pointer_cast<QXIPImageLayer>(added));
    EXPECT_EQ(added->name(), QStringLiteral("+2 EV"));
    EXPECT_EQ(processor->indexOfLayer(added), 1);
    ASSERT_TRUE(added->workspace());
    EXPECT_EQ(added->workspace()->identifier(), QXHDRProcessor::kDefaultWorkspaceIdentifier);

    // A processor gone before the file was read adds nothing and calls nobody.
    bool lateCall = false;
    processor->createBracketImageLayerAtIndex(1, QStringLiteral("late"), paths[0], [&](auto) { lateCall = true; });
    // Drops the fixture's reference while the read may still be running. Waiting for the pool ends
    // the read, and the spin then gives a callback posted to the main thread its chance to arrive,
    // so the flag staying false is meaningful.
    processor.reset();
    QThreadPool::globalInstance()->waitForDone();
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(lateCall);
}

TEST_F(HDRProcessorTest, ACopyKnowsTheBracketsAndKeepsTheSameComparisonQuietly)
{
    const QStringList paths = writeBrackets(folder);
    ASSERT_TRUE(load(paths));
    const auto evs = processor->hdrEVValues();
    ASSERT_TRUE(evs);
    const auto middle = processor->middleBracketDataPtr();
    // Both probes are set after the load: the cache file is removed and a fresh recorder started,
    // so a write or an announcement seen later can come from the copying alone.
    QFile::remove(processor->cachedMiddleBracketPath());
    layertest::NotificationRecorder updates({ QXHDRProcessor::kQXImageProcessorMiddleBracketDataUpdated });

    std::shared_ptr<QXRavxProcessor> copy;
    processor->obtainCopyAndDisableShowMask(true, [&](std::shared_ptr<QXRavxProcessor> made) { copy = made; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return copy != nullptr; }, 10000));
    const auto hdr = std::dynamic_pointer_cast<QXHDRProcessor>(copy);
    ASSERT_TRUE(hdr) << "a copy of the same class";
    EXPECT_EQ(hdr->paths(), paths);
    EXPECT_EQ(hdr->hdrEVValues(), evs);
    // Pointer equality: the copy shares the image object with the original, so neither side may
    // alter its pixels in place.
    EXPECT_EQ(hdr->middleBracketDataPtr(), middle);
    EXPECT_FALSE(hdr->hdrSettings()) << "the merge options stay with the original";
    testsupport::spinEventLoop(20);
    EXPECT_TRUE(updates.entries.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(processor->cachedMiddleBracketPath()));
}

// The names of a state's files must include the brackets and the cached comparison, because a
// state cannot be restored in full without them. The answer holds bare file names, not paths, and
// is empty for an identifier under which no state was written.
TEST_F(HDRProcessorTest, EveryStateUsesTheBracketsAndTheMiddleBracketsCache)
{
    const QStringList paths = writeBrackets(folder);
    ASSERT_TRUE(load(paths));
    const QString uuid = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001");
    ASSERT_TRUE(QXHistoryStateFile::write(history->historyPath(), uuid, processor->historyStateDictionary()));
    const auto names = processor->allTexturesFromStateUUID(uuid);
    ASSERT_TRUE(names);
    QStringList expected;
    for (const QString& path : paths)
        expected << QFileInfo(path).fileName();
    expected << QStringLiteral("cachedMiddleBracketData.ravxcompressedimagedata");
    // Guards the next line, whose start index would be negative for a shorter list. With three
    // brackets the expected tail has four names; if the state had two files of its own, the tail
    // would start at index 2.
    ASSERT_GE(names->size(), expected.size());
    EXPECT_EQ(names->mid(names->size() - expected.size()), expected) << "after the state's own files, once each";
    EXPECT_FALSE(processor->allTexturesFromStateUUID(QStringLiteral("0A1B2C3D-0000-4000-8000-000000000002")))
        << "a state that cannot be read";
}
