/*
 * Tests how a layer takes its texture from a file, first from one the user picks, then from the
 * history's resources folder, then from a path stored in an outside dictionary. The fixture puts
 * one plain layer into a test document with a 400 × 300 canvas. User files are loaded
 * asynchronously: the test starts the load, waits for its callback, then compares the layer's own
 * state with that of the engine layer behind it. Engine state is read on the processing queue, and
 * history steps are cleared beforehand so that a test sees just the ones it causes.
 */
#include "LayerTestSupport.h"

#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXOutsideTexturePath.h"
#include "ravx/core/Image.h"
#include "ravx/processor/ImageLayer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace layertest;
using testsupport::waitUntil;

namespace {

// Outcome of one load. The called flag tells a callback that reported failure from one that has
// not come yet, as both leave success false.
struct Result {
    bool called = false;
    bool success = false;
    int error = -1;
};

} // namespace

// Members are destroyed in reverse order of declaration, so the layer and its parent are gone
// before the temporary folder is deleted.
class QXIPLayerTextureFileTest : public ::testing::Test {
protected:
    // Also called directly by the table test below, so it has to replace the parent and layer
    // completely. The temporary folder is kept, and files written earlier stay usable.
    void SetUp() override
    {
        parent = std::make_shared<TestParent>();
        layer = namedLayer(QStringLiteral("Layer"));
        parent->addTopLayer(layer);
        parent->queue.addOperationAndWait([&] { parent->engine->setCanvasSize({ 400, 300 }); });
        // Adding the layer may register steps of its own; clearing them lets tests compare the
        // whole list.
        parent->history->steps.clear();
    }
    void TearDown() override
    {
        // A load a test started posts from the queue; its news is delivered here, not to the
        // next test's recorder under a freed layer's address.
        parent->queue.addOperationAndWait([] {});
        // This has to follow the wait above: only when the queued work has finished are its events
        // posted and ready to be delivered.
        QCoreApplication::sendPostedEvents();
    }
    // Writes a w × h file in one colour to the temporary folder and returns its full path. A
    // second call with the same name overwrites the first file.
    QString png(const QString& name, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(200, 100, 50));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // Turns the asynchronous load into a blocking call. If no callback comes in time, the
    // expectation fails and the result keeps success false and error -1.
    Result load(const QString& path)
    {
        // Shared with the callback, so one that arrives after the wait has given up still writes
        // to live memory.
        auto result = std::make_shared<Result>();
        layer->setTextureFromURL(path, [result](bool success, int error) {
            result->called = true;
            result->success = success;
            result->error = error;
        });
        EXPECT_TRUE(waitUntil([&] { return result->called; }));
        return *result;
    }
    // Fetches the engine layer on the processing queue, so the read cannot overlap with queued
    // work that replaces it. A texture load or deletion can change the engine layer, so call this
    // again after each one.
    std::shared_ptr<ravx::BaseLayer> engineLayer()
    {
        std::shared_ptr<ravx::BaseLayer> engine;
        parent->queue.addOperationAndWait([&] { engine = layer->cppLayer(); });
        return engine;
    }
    // Returns bare file names, not paths, so the list can be compared directly with history
    // texture names.
    QStringList resourceFiles() const
    {
        return QDir(parent->history->resourcesPath())
            .entryList({ QStringLiteral("*.ravxcompressedimagedata") }, QDir::Files);
    }

    QTemporaryDir dir;
    std::shared_ptr<TestParent> parent;
    std::shared_ptr<QXIPLayer> layer;
};

TEST_F(QXIPLayerTextureFileTest, RefusedTexturesLeaveTheLayerAsItWas)
{
    // The file exists and has an image suffix but holds plain text, so it gets past the
    // missing-file check and fails on its contents.
    QFile garbage(dir.filePath(QStringLiteral("garbage.png")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is no image at all");
    garbage.close();

    struct Case {
        const char* what;
        QString path;
        int error;
    };
    // A missing file gives kQXTextureErrorNone, so the error code alone does not mean success; the
    // flag must be read too. Each small image has one side of 400, which shows that a single short
    // side is enough to be refused. A height of 49 is too low, while the 60 used in the next test
    // is accepted.
    const Case cases[] = {
        { "missing", dir.filePath(QStringLiteral("missing.png")), QXIPLayer::kQXTextureErrorNone },
        { "unreadable", garbage.fileName(), QXIPLayer::kQXTextureErrorUnreadable },
        { "too narrow", png(QStringLiteral("narrow.png"), 40, 400), QXIPLayer::kQXTextureErrorTooSmall },
        { "too low", png(QStringLiteral("low.png"), 400, 49), QXIPLayer::kQXTextureErrorTooSmall },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each case a new document and layer, so nothing an earlier attempt did can hide a
        // change made by this one.
        SetUp();
        layer->setTextureScaleMode(QXTextureScaleModeFit, false);
        const QTransform placed = QTransform::fromTranslate(5, 7);
        layer->setAffineTransform(placed);
        // Drops the steps of the preparation above, leaving the list to the load alone.
        parent->history->steps.clear();
        NotificationRecorder added({ QXIPLayer::kQXLayerDidAddTextureNotification });

        const Result result = load(c.path);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.error, c.error);
        // Kind, file, scale mode and placement all as before the attempt.
        EXPECT_TRUE(layer->isAdjustmentLayer());
        EXPECT_TRUE(layer->textureURL().isEmpty());
        // The value to be kept is None, not the Fit asked for earlier, because a free transform
        // was set after it.
        EXPECT_EQ(layer->textureScaleMode(), quint64(QXTextureScaleModeNone));
        EXPECT_EQ(layer->affineTransform(), std::optional<QTransform>(placed));
        EXPECT_EQ(engineLayer()->kind(), ravx::LayerKindAdjustment);
        // A refused load still registers its one step, named after the file.
        EXPECT_EQ(parent->history->steps,
                  QStringList { QXIPLayer::kQXAddTextureActionFormat.arg(QFileInfo(c.path).fileName()) });
        EXPECT_TRUE(added.entries.isEmpty());
    }
}

TEST_F(QXIPLayerTextureFileTest, ATextureFromAFileIsCachedStretchedAndAnnounced)
{
    const QString path = png(QStringLiteral("texture.png"), 100, 60);
    NotificationRecorder added({ QXIPLayer::kQXLayerDidAddTextureNotification });
    const Result result = load(path);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.error, 0);
    EXPECT_FALSE(layer->isAdjustmentLayer());
    EXPECT_EQ(layer->textureURL(), path);
    // Stretch is the mode a newly loaded texture ends up with; the test never asks for it.
    EXPECT_EQ(layer->textureScaleMode(), quint64(QXTextureScaleModeStretch));
    // The cast gives null unless the engine now holds an image layer in place of the adjustment
    // layer.
    const auto engine = std::dynamic_pointer_cast<ravx::ImageLayer>(engineLayer());
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->sourceSize(), (ravx::_Size<int> { 100, 60 }));
    // The user's file was copied into the history, and that copy was read.
    EXPECT_TRUE(parent->history->cachedPathForTextureWithPath(path).has_value());
    // Stretched onto the 400 × 300 canvas.
    ASSERT_TRUE(layer->affineTransform());
    // 400 / 100 = 4 across and 300 / 60 = 5 down, so the two scales differ and the proportions are
    // not kept.
    EXPECT_NEAR(layer->affineTransform()->m11(), 4.0, 1e-4);
    EXPECT_NEAR(layer->affineTransform()->m22(), 5.0, 1e-4);
    EXPECT_TRUE(waitUntil([&] { return !added.entries.isEmpty(); }));
    ASSERT_FALSE(parent->willInfos.isEmpty());
    EXPECT_TRUE(parent->willInfos.last().second.value(QXIPLayer::kQXLayerDidChangeStateNeedProgress).toBool());

    // Deleting makes it an adjustment layer again and keeps the names.
    layer->deleteTextureSync(true);
    EXPECT_TRUE(layer->isAdjustmentLayer());
    EXPECT_EQ(engineLayer()->kind(), ravx::LayerKindAdjustment);
    EXPECT_EQ(layer->textureURL(), path);
    // The prefix is the name given to the layer in SetUp.
    EXPECT_TRUE(parent->history->steps.contains(QStringLiteral("Layer: Delete texture")));
}

TEST_F(QXIPLayerTextureFileTest, HistoryTextureFileIsMadeOnceAndRestoredByName)
{
    // Built from pixels in memory, this layer has no file behind it, so the first save has to
    // create one.
    const auto image = QXIPLayer::initWithImageData<QXIPImageLayer>(
        std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 64, 64 }, ravx::PixelRGB<float> { 0.25f, 0.5f, 0.75f }));
    ASSERT_TRUE(image);
    parent->addTopLayer(image);
    image->saveImageOrTexture();
    const QString name = image->historyTextureName();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(name.endsWith(QStringLiteral(".ravxcompressedimagedata")));
    EXPECT_EQ(image->textureURL(), QDir(parent->history->resourcesPath()).filePath(name));
    // The second save must reuse the file. A new one under another name would show up in the
    // folder listing below.
    image->saveImageOrTexture();
    EXPECT_EQ(image->historyTextureName(), name);
    EXPECT_EQ(resourceFiles(), QStringList { name });

    // Another layer restores the pixels from that file.
    layer->setHistoryTextureName(name);
    EXPECT_EQ(layer->historyTextureName(), name);
    EXPECT_FALSE(layer->isAdjustmentLayer());
    const auto engine = std::dynamic_pointer_cast<ravx::ImageLayer>(engineLayer());
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->sourceSize(), (ravx::_Size<int> { 64, 64 }));

    // The same name again loads nothing.
    const auto willBefore = parent->willInfos.size();
    layer->setHistoryTextureName(name);
    EXPECT_EQ(parent->willInfos.size(), willBefore);
    // Compares pointers: the same engine object must remain, not a new one with equal content.
    EXPECT_EQ(engineLayer(), engine);
    EXPECT_EQ(resourceFiles(), QStringList { name });
}

TEST_F(QXIPLayerTextureFileTest, AHistoryNameThatLeadsNowhereRemovesTheTexture)
{
    const QString path = png(QStringLiteral("texture.png"), 100, 60);
    ASSERT_TRUE(load(path).success);
    // A name leading out of the resources folder is never read; nor is a missing one.
    QFile outside(dir.filePath(QStringLiteral("outside.ravxcompressedimagedata")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // Three ways to miss: climbing out by a relative path, an absolute path, and a plain name with
    // no file behind it.
    for (const QString& name : { QStringLiteral("../") + QFileInfo(outside.fileName()).fileName(), outside.fileName(),
                                 QStringLiteral("gone.ravxcompressedimagedata") }) {
        SCOPED_TRACE(name.toStdString());
        // The previous name removed the texture, so it is loaded again; otherwise the next name
        // would have nothing to remove. The first pass still has the texture loaded above.
        if (layer->isAdjustmentLayer()) {
            ASSERT_TRUE(load(path).success);
        }
        layer->setHistoryTextureName(name);
        EXPECT_TRUE(layer->historyTextureName().isEmpty());
        // Unlike deleteTextureSync, which keeps the URL, a history name that cannot be followed
        // clears it.
        EXPECT_TRUE(layer->textureURL().isEmpty());
        EXPECT_TRUE(layer->isAdjustmentLayer());
        EXPECT_EQ(engineLayer()->kind(), ravx::LayerKindAdjustment);
    }
}

TEST_F(QXIPLayerTextureFileTest, OutsideDictionariesReachOnlyTheirOwnResources)
{
    QTemporaryDir package;
    const QString resources = package.filePath(QStringLiteral("Resources"));
    ASSERT_TRUE(QDir().mkpath(resources));
    QImage image(80, 80, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString inside = QDir(resources).filePath(QStringLiteral("paper.png"));
    ASSERT_TRUE(image.save(inside, "PNG"));
    const QString elsewhere = png(QStringLiteral("paper.png"), 80, 80); // same name, outside the package

    struct Case {
        const char* what;
        QString path;
        // Empty means the path is refused.
        std::optional<QString> resolved;
    };
    // The Windows path is cut down to its last part and found in the resources folder. That does
    // not extend to a native absolute path: the one elsewhere also ends in paper.png, yet it is
    // refused rather than swapped for the inside file. The folder itself exists but is no texture
    // file.
    const Case cases[] = {
        { "bare name", QStringLiteral("paper.png"), inside },
        { "absolute inside", inside, inside },
        { "Windows form", QStringLiteral("C:\\Users\\someone\\paper.png"), inside },
        { "absolute elsewhere", elsewhere, std::nullopt },
        { "climbing out", QStringLiteral("../") + QFileInfo(package.path()).fileName() + QStringLiteral("/x.png"),
          std::nullopt },
        { "relative escape", QStringLiteral("../../") + elsewhere, std::nullopt },
        { "missing", QStringLiteral("gone.png"), std::nullopt },
        { "the folder itself", resources, std::nullopt },
        { "empty", QString(), std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QXOutsideTexturePath::resolvedPath(c.path, resources), c.resolved);
    }

    // The layer treats a path leading elsewhere as a missing file and reads nothing.
    auto result = std::make_shared<Result>();
    layer->setTextureFromOutsidePath(elsewhere, resources, true, [result](bool success, int error) {
        *result = { true, success, error };
    });
    // Checked without waiting, since a refusal calls back before the method returns.
    EXPECT_TRUE(result->called);
    EXPECT_FALSE(result->success);
    EXPECT_EQ(result->error, QXIPLayer::kQXTextureErrorNone);
    EXPECT_TRUE(layer->isAdjustmentLayer());
    EXPECT_FALSE(parent->history->cachedPathForTextureWithPath(elsewhere).has_value());

    // Inside the package it loads.
    result->called = false;
    layer->setTextureFromOutsidePath(QStringLiteral("paper.png"), resources, true, [result](bool success, int error) {
        *result = { true, success, error };
    });
    ASSERT_TRUE(waitUntil([&] { return result->called; }));
    EXPECT_TRUE(result->success);
    // The layer stores the full resolved path, not the bare name it was given.
    EXPECT_EQ(layer->textureURL(), inside);
}
