/*
 * Checks that a painted mask can be rebuilt from what the history keeps of it: a raster file in
 * the resources folder plus a log of the strokes made since that raster was written. A typical
 * test paints on one layer, saves, then hands the raster name and the log to a second layer on the
 * same history and compares pixels. Order matters throughout: the name is set before the log,
 * because the log is replayed on top of the named raster. Other tests damage, block or delete
 * files in that folder directly and check that name, log and pixels stay consistent.
 */
#include "MaskTestSupport.h"

#include "Platform/QXNotificationCenter.h"
#include "Platform/QXUUID.h"
#include "ravx/core/ImageCompressorProxy.h"
#include "ravx/processor/BaseBrushController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using masktest::ids;
using masktest::makeParent;
using masktest::TestMaskParent;

namespace {

// A second layer of the same document: it shares the history, so it reads the same rasters.
std::shared_ptr<TestMaskParent> sibling(const TestMaskParent& of, ravx::_Size<int> canvas = { 64, 48 })
{
    auto parent = std::make_shared<TestMaskParent>(canvas, true, false);
    parent->history = of.history;
    parent->mask = QXLayerMask::create(parent);
    return parent;
}

// Paints one complete stroke but leaves the mask under edit: a test that wants saveMask to write
// afterwards must call finishDrawing first, or the save returns false.
void stroke(
    QXLayerMask& mask, std::initializer_list<QPointF> points, double radius = 0.08, double opacity = 100)
{
    mask.beginStroke();
    // Explicit dates make the batching predictable. A batch spans at most a tenth of a second, so
    // points dated 100.0, 100.2 and 100.4 can never share one.
    double date = 100.0;
    for (const QPointF& p : points) {
        mask.updateAtRelativePoint(p, radius, opacity, 40, date);
        date += 0.2; // a batch each
    }
    mask.endStroke();
}

// Joins folder and name without checking either, so tests can plant, find or delete a raster
// without going through the mask.
QString rasterPath(const TestMaskParent& parent, const QString& name)
{
    return parent.history->resourcesPath() + QLatin1Char('/') + name;
}

// A short write counts as failure, so a test never goes on with a half-written fixture. The file
// is flushed and closed when it goes out of scope, before the caller reads it. Its folder must
// exist already, since opening a file creates no directories.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(QXLayerMaskRaster, ASavedRasterLoadsBackEqualAndResamplesToTheCanvas)
{
    const auto parent = makeParent();
    parent->delegate->mask.reset(); // no state captures: this test saves by hand
    parent->createEngineMask(0.0f);
    QXLayerMask& mask = *parent->mask;
    stroke(mask, { { 0.3, 0.3 }, { 0.6, 0.7 } });
    EXPECT_FALSE(mask.saveMask()); // under edit: the log describes it
    mask.finishDrawing();
    ASSERT_TRUE(mask.saveMask());
    const QString name = mask.historyMaskName();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".ravxcompressedmaskdata")));
    EXPECT_TRUE(qxIsCanonicalUUID(name.section('.', 0, 0)));
    EXPECT_TRUE(QFileInfo::exists(rasterPath(*parent, name)));
    // Saving folds the strokes into the raster, so the log has to be emptied with it; entries left
    // behind would be painted a second time on the next load.
    EXPECT_TRUE(mask.historyBrushStack().isEmpty());
    EXPECT_FALSE(mask.saveMask()); // named already: nothing more to write
    const auto painted = parent->engineMask();
    ASSERT_TRUE(painted && mask.historyMaskPtr());
    EXPECT_EQ(*mask.historyMaskPtr(), *painted);

    const auto other = sibling(*parent);
    // This mask has never held the raster, so the pixels compared below come from the saved name
    // and not from the painting mask's own state.
    ASSERT_TRUE(other->mask->setHistoryMaskName(name));
    const auto loaded = other->engineMask();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, *painted);
    ASSERT_FALSE(other->willChanges.empty()); // a load asks for progress first
    EXPECT_TRUE(other->willChanges.front().value("QXLayerDidChangeStateNeedProgress").toBool());

    const auto small = sibling(*parent, { 32, 24 });
    ASSERT_TRUE(small->mask->setHistoryMaskName(name));
    const auto resampled = small->engineMask();
    ASSERT_TRUE(resampled);
    EXPECT_EQ(resampled->size(), (ravx::_Size<int> { 32, 24 }));
    // The same relative spot in both sizes: pixel (9, 16) of 32 × 24 against pixel (19, 33) of 64
    // × 48. Resampling blends neighbouring values, hence a tolerance instead of equality.
    EXPECT_NEAR(
        resampled->at(int(0.3 * 32), int(0.7 * 24)), painted->at(int(0.3 * 64), int(0.7 * 48)), 0.05f);

    // No name: the engine mask goes and the report says deleted.
    small->didChanges.clear();
    ASSERT_TRUE(small->mask->setHistoryMaskName(QString()));
    EXPECT_FALSE(small->engineMask());
    ASSERT_FALSE(small->didChanges.empty());
    EXPECT_TRUE(small->didChanges.back().value("kQXLayerMaskDeleted").toBool());
}

// Mixes operations whose order matters, such as erasing, gradients and an invert between strokes,
// so a replay that drops, repeats or reorders an entry would be likely to end in different pixels.
TEST(QXLayerMaskRaster, ReplayingTheLogReproducesTheLivePaintedMask)
{
    const auto parent = makeParent();
    parent->createEngineMask(0.0f);
    QXLayerMask& mask = *parent->mask;
    ASSERT_TRUE(mask.saveMask()); // the state captured before the first stroke
    const QString name = mask.historyMaskName();

    stroke(mask, { { 0.2, 0.2 }, { 0.4, 0.3 }, { 0.6, 0.5 } }, 0.1, 70);
    mask.setBrushMode(ravx::BrushModeErase);
    stroke(mask, { { 0.4, 0.3 } }, 0.05);
    mask.setBrushMode(ravx::BrushModePaint);
    for (int i = 0; i < 5; ++i)
        mask.generateGradientWithBlend(0.2, { 0.1 * i, 0.8 }, 20, true, false);
    // The fourth argument is false for the last position of the drag. The five calls before it are
    // only previews, which is why the log may hold a single DrawGradientID entry however long the
    // drag was.
    mask.generateGradientWithBlend(0.2, { 0.7, 0.8 }, 20, false, false);
    mask.applyGradient();
    mask.generateRadialGradientWithPoint({ 0.8, 0.2 }, 0, 0.05, 0.2, 1.0, false, false);
    mask.applyGradient();
    mask.invertMask();
    stroke(mask, { { 0.9, 0.9 } }, 0.05);
    const QVariantList log = mask.brushStack();
    ASSERT_EQ(ids(log).count("DrawGradientID"), 1);
    const auto live = parent->engineMask();
    ASSERT_TRUE(live);

    const auto other = sibling(*parent);
    ASSERT_TRUE(other->mask->setHistoryMaskName(name));
    // Set after the raster name, so the entries are replayed over the loaded raster. Both together
    // must give what the first layer shows.
    other->mask->setBrushStack(log);
    EXPECT_EQ(other->mask->historyBrushStack(), log);
    const auto replayed = other->engineMask();
    ASSERT_TRUE(replayed);
    EXPECT_EQ(*replayed, *live); // pixel for pixel
    EXPECT_TRUE(other->willChanges.size() == 1); // the load only: 20-odd entries ask for no progress
}

// A log without a raster name was painted on an empty mask: replayed on a layer without one it
// starts from an empty mask (which hides the layer), so a cleared mask's strokes come back whole.
TEST(QXLayerMaskRaster, ALogWithoutARasterReplaysOnAnEmptyMask)
{
    const auto parent = makeParent();
    // Starts from a full mask, so the pixels depend on the clear: without it the two small dabs
    // would paint over ones and leave no visible trace.
    parent->createEngineMask(1.0f);
    QXLayerMask& mask = *parent->mask;
    mask.clearMaskWithNextDelete(false);
    stroke(mask, { { 0.3, 0.3 }, { 0.5, 0.4 } }, 0.05);
    mask.finishDrawing();
    ASSERT_TRUE(mask.historyMaskName().isEmpty());
    const QVariantList log = mask.brushStack();
    ASSERT_EQ(ids(log).first(), QStringLiteral("ClearMask"));
    const auto live = parent->engineMask();
    ASSERT_TRUE(live);

    const auto other = sibling(*parent);
    ASSERT_FALSE(other->engineMask());
    other->mask->setBrushStack(log);
    const auto replayed = other->engineMask();
    ASSERT_TRUE(replayed) << "an empty mask under the log";
    EXPECT_EQ(*replayed, *live);
    // A missing key also reads as false here, so this accepts any last report that does not call
    // the mask deleted.
    EXPECT_FALSE(other->didChanges.back().value("kQXLayerMaskDeleted").toBool());
}

// Pins the limit from both sides: a log of 250 entries is replayed without a progress request, one
// of 251 asks exactly once.
TEST(QXLayerMaskRaster, ReplaysAboveTwoHundredFiftyEntriesAskForProgress)
{
    for (const int count : { 250, 251 }) {
        const auto parent = makeParent();
        QVariantList log { QVariantMap { { "ID", "BeginStroke" }, { "eraseMode", true } } };
        // Stops one short to leave room for EndStroke, so the log has exactly `count` entries: for
        // 250 that is one BeginStroke, 248 points and one EndStroke.
        while (log.size() < count - 1)
            log.append(
                QVariantMap { { "ID", "BrushAtPoint" }, { "relativePointX", 0.5 }, { "relativePointY", 0.5 },
                    { "relativeBrushRadius", 0.01 }, { "opacity", 100.0 }, { "softness", 0.0 } });
        log.append(QVariantMap { { "ID", "EndStroke" } });
        parent->mask->setBrushStack(log);
        EXPECT_EQ(parent->willChanges.size(), count > 250 ? 1u : 0u) << count;
        EXPECT_TRUE(parent->mask->eraseMode()); // an old entry's "eraseMode" sets the mode
        parent->settle();
    }
}

TEST(QXLayerMaskRaster, SettingTheSameLogOrNothingReplaysNothing)
{
    const auto parent = makeParent();
    // Without state captures the mask is given no raster name, so the empty log set at the end
    // leaves nothing to rebuild it from.
    parent->delegate->mask.reset();
    int posts = 0;
    const auto token = QXNotificationCenter::defaultCenter().addObserver(
        kQXLayerMaskDidChangeNotification, parent->mask.get(), [&](const QXNotification&) { ++posts; });
    parent->mask->setBrushStack(std::nullopt);
    EXPECT_EQ(posts, 0);
    EXPECT_TRUE(parent->didChanges.empty());

    parent->createEngineMask(0.0f);
    stroke(*parent->mask, { { 0.5, 0.5 } });
    parent->mask->finishDrawing();
    parent->settle();
    parent->didChanges.clear();
    parent->mask->setBrushStack(parent->mask->brushStack()); // the same: no replay, one report
    // Finishing the drawing released the brush controller. It would be back if the equal log had
    // been replayed, so its absence shows that the replay was skipped.
    EXPECT_FALSE(parent->mask->brushController());
    ASSERT_EQ(parent->didChanges.size(), 1u);
    EXPECT_FALSE(parent->didChanges.back().contains("kQXLayerMaskDeleted"));

    // An empty log with no raster: the mask is gone.
    parent->mask->setBrushStack(QVariantList());
    EXPECT_TRUE(parent->didChanges.back().value("kQXLayerMaskDeleted").toBool());
    EXPECT_FALSE(parent->engineMask());
    // The observer writes to the local `posts` by reference, so it must be gone before this
    // function returns.
    QXNotificationCenter::defaultCenter().removeObserver(token);
}

// A refused name must be refused as a whole: an error is set, and the current name, log and pixels
// stay as they were. The stroke over the saved raster gives the mask both parts of its state, so
// losing either one would show.
TEST(QXLayerMaskRaster, HostileNamesAndDamagedFilesChangeNothing)
{
    const auto parent = makeParent();
    parent->createEngineMask(0.0f);
    QXLayerMask& mask = *parent->mask;
    ASSERT_TRUE(mask.saveMask());
    const QString name = mask.historyMaskName();
    stroke(mask, { { 0.5, 0.5 } });
    const QVariantList log = mask.brushStack();
    const auto before = parent->engineMask();
    ASSERT_TRUE(before);

    QTemporaryDir outside;
    const QString secret = outside.filePath(QStringLiteral("secret.ravxcompressedmaskdata"));
    // A well-formed mask, so it is the place it is reached through, and not its content, that has
    // to cause the refusal.
    const std::vector<uint8_t> compressed
        = ravx::ImageCompressorProxy::compressMask(ravx::MaskImage({ 8, 8 }, 1.0f));
    ASSERT_TRUE(writeBytes(
        secret, QByteArray(reinterpret_cast<const char*>(compressed.data()), qsizetype(compressed.size()))));
    const QString uuid = qxNewUUIDString();
    const QString linked = uuid + QStringLiteral(".ravxcompressedmaskdata");
    ASSERT_TRUE(QFile::link(secret, rasterPath(*parent, linked)));
    const QString shortName = qxNewUUIDString() + QStringLiteral(".ravxcompressedmaskdata");
    // The length is passed because the data contains zero bytes; without it the array would end at
    // the first of them and hold 5 bytes instead of 7.
    ASSERT_TRUE(writeBytes(rasterPath(*parent, shortName), QByteArray("RVXZ\x01\x00\x00", 7)));
    const QString legacyShort = qxNewUUIDString() + QStringLiteral(".raw");
    QByteArray header(8, '\0');
    // The header gives 1000 × 1000 values, or 4,000,000 bytes of floats, while 4 bytes follow.
    // Being short is not enough to be refused: the older-raster test below loads a file that holds
    // 6 of its 8 values.
    const qint32 side = 1000;
    std::memcpy(header.data(), &side, 4);
    std::memcpy(header.data() + 4, &side, 4);
    ASSERT_TRUE(writeBytes(rasterPath(*parent, legacyShort), header + QByteArray(4, '\0')));
    const QString folder = qxNewUUIDString() + QStringLiteral(".ravxcompressedmaskdata");
    ASSERT_TRUE(QDir().mkpath(rasterPath(*parent, folder)));

    const QString hostile[] = {
        QStringLiteral("../") + name, rasterPath(*parent, name), // a path, not a name
        secret, QStringLiteral("secret.ravxcompressedmaskdata"), uuid,
        uuid + QStringLiteral(".ravxcompressedmaskdata/../") + name,
        uuid + QStringLiteral(".a.ravxcompressedmaskdata"),
        linked, // leads outside the folder
        shortName, // cut short
        legacyShort, // claims a million values, holds one
        folder, // not a file
    };
    // The state is compared after each candidate and not once at the end, so a failure names the
    // candidate that caused it.
    for (const QString& candidate : hostile) {
        QXError error;
        EXPECT_FALSE(mask.setHistoryMaskName(candidate, &error)) << candidate.toStdString();
        EXPECT_TRUE(error.isError());
        EXPECT_EQ(mask.historyMaskName(), name);
        EXPECT_EQ(mask.historyBrushStack(), log);
        const auto after = parent->engineMask();
        ASSERT_TRUE(after);
        EXPECT_EQ(*after, *before) << candidate.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(secret));
}

// The older layout is two 32-bit integers, width then height, followed by the floats row by row.
// The canvas has the raster's own size of 4 × 2, so no resampling alters the values.
TEST(QXLayerMaskRaster, AnOlderRawRasterLoadsLikeACompressedOne)
{
    const auto parent = makeParent({ 4, 2 });
    const QString name = qxNewUUIDString() + QStringLiteral(".maskdata");
    QByteArray bytes(8, '\0');
    const qint32 w = 4, h = 2;
    std::memcpy(bytes.data(), &w, 4);
    std::memcpy(bytes.data() + 4, &h, 4);
    const float values[] = { 0, 0.25f, 0.5f, 1, 1, 0.5f }; // two values missing: they read 0
    bytes.append(reinterpret_cast<const char*>(values), sizeof(values));
    ASSERT_TRUE(writeBytes(rasterPath(*parent, name), bytes));
    ASSERT_TRUE(parent->mask->setHistoryMaskName(name));
    const auto loaded = parent->engineMask();
    ASSERT_TRUE(loaded);
    // With four values to a row, (2, 0) is value 2 and (1, 1) is value 1 * 4 + 1 = 5, both 0.5.
    // (3, 1) is value 7, which the file does not hold.
    EXPECT_EQ(loaded->at(2, 0), 0.5f);
    EXPECT_EQ(loaded->at(1, 1), 0.5f);
    EXPECT_EQ(loaded->at(3, 1), 0.0f);
}

TEST(QXLayerMaskRaster, AFailedWriteKeepsTheNameAndTheLog)
{
    const auto parent = makeParent();
    parent->createEngineMask(0.0f);
    QXLayerMask& mask = *parent->mask;
    ASSERT_TRUE(mask.saveMask());
    const QString name = mask.historyMaskName();
    stroke(mask, { { 0.5, 0.5 } });
    mask.finishDrawing();
    const QVariantList log = mask.brushStack();
    const QString uuid = qxNewUUIDString();
    // A folder that already bears the file name the save will use makes the write fail.
    ASSERT_TRUE(
        QDir().mkpath(rasterPath(*parent, uuid + QStringLiteral(".ravxcompressedmaskdata")))); // in the way

    // Name and log may change only once the raster is written. Were the log emptied first, a
    // failed write would lose the stroke, since the old raster does not contain it.
    EXPECT_FALSE(mask.saveMaskForce(true, uuid, true));
    EXPECT_EQ(mask.historyMaskName(), name);
    EXPECT_EQ(mask.historyBrushStack(), log);
    EXPECT_TRUE(mask.saveMaskForceWithIgnoreHistoryMaskName()); // a free name works
    EXPECT_NE(mask.historyMaskName(), name);
    EXPECT_TRUE(mask.historyBrushStack().isEmpty());
}

// Only a mask that still holds a raster in memory can restore its file. The test deletes the file
// while the mask names it, then switches to another name, and expects the file to be back.
TEST(QXLayerMaskRaster, AMissingRasterIsWrittenAgainFromTheRasterItNames)
{
    const auto parent = makeParent();
    parent->delegate->mask.reset();
    parent->createEngineMask(0.0f);
    QXLayerMask& mask = *parent->mask;
    stroke(mask, { { 0.3, 0.3 } });
    mask.finishDrawing();
    ASSERT_TRUE(mask.saveMask());
    const QString first = mask.historyMaskName();
    const auto raster = parent->engineMask();
    stroke(mask, { { 0.7, 0.7 } }); // painted on top: the engine holds raster plus log
    mask.finishDrawing();
    ASSERT_TRUE(mask.saveMaskForceWithIgnoreHistoryMaskName());
    const QString second = mask.historyMaskName();
    ASSERT_TRUE(mask.setHistoryMaskName(first));
    // Makes the engine mask differ from the raster named `first`, so that writing the engine's
    // pixels instead of the raster's would fail the last comparison.
    stroke(mask, { { 0.9, 0.1 } });
    mask.finishDrawing();

    ASSERT_TRUE(QFile::remove(rasterPath(*parent, first)));
    // Leaving `first` is the only step between the deletion and the read below, so it is this call
    // that has to write the file again.
    ASSERT_TRUE(mask.setHistoryMaskName(second));
    QFile file(rasterPath(*parent, first));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto rewritten = ravx::ImageCompressorProxy::uncompressMask(
        reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    ASSERT_TRUE(rewritten && raster);
    EXPECT_EQ(*rewritten, *raster); // the named raster, without the strokes painted over it
}
