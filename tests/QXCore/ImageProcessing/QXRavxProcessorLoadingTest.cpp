/*
 * Loads real files into a processor and checks what is installed: from a list of paths with a
 * completion, synchronously, fitted to a size, and as a new canvas image under an existing stack.
 * Each test writes a gradient image to a temporary folder, starts the load and, where there is a
 * completion, waits for the flag it sets. Missing paths and unreadable bytes cover failure, where
 * the completion still runs but brings no image or reports false.
 */
#include "Platform/QXDispatch.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXZivezor18Processor.h"
#include "TestSupport.h"
#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <QTransform>

namespace {

// Collects what a load delivers. The completion captures this object's address, so the object must
// stay where it is until the load has finished.
struct Loaded {
    bool done = false, onMain = false;
    std::shared_ptr<QXIPImage> preview, thumbnail;
    QXRavxProcessor::Completion completion()
    {
        return [this](auto preview, auto thumbnail, auto, auto, QSizeF, QRectF) {
            onMain = qxdispatch::isMainThread();
            // The lambda's parameters have the same names as the fields and hide them, hence the
            // explicit this. The flag is set last, so whoever sees it finds the other fields
            // filled.
            this->preview = preview;
            this->thumbnail = thumbnail;
            done = true;
        };
    }
};

enum class Kind { Jpeg, Tiff16, Dng };

// Writes one gradient image in the chosen format and returns its path. The checks are EXPECT and
// not ASSERT because a fatal assertion cannot be used in a function that returns a value.
std::string writeFixture(const fixtures::TempFolder& folder, Kind kind, int width, int height)
{
    const auto pattern = fixtures::gradient(width, height);
    switch (kind) {
    case Kind::Jpeg: {
        const std::string path = folder.file("a.jpg");
        EXPECT_TRUE(fixtures::writeJpeg(path, width, height, pattern));
        return path;
    }
    case Kind::Tiff16: {
        const std::string path = folder.file("a.tif");
        EXPECT_TRUE(fixtures::writeTiff(path, width, height, pattern, 16));
        return path;
    }
    case Kind::Dng: {
        const std::string path = folder.file("a.dng");
        EXPECT_TRUE(fixtures::writeDng(path, width, height, pattern));
        return path;
    }
    }
    // Not reached for the three kinds above; it gives the function a return value on every path.
    return {};
}

// The file format is the parameter, so each format shows up as a test of its own.
class LoadingTest : public testing::TestWithParam<Kind> {};

} // namespace

TEST_P(LoadingTest, AsynchronousLoadInstallsOnTheMainThreadWithPreviewAndThumbnail)
{
    fixtures::TempFolder folder;
    const QString path = QString::fromStdString(writeFixture(folder, GetParam(), 48, 32));
    // RAW development is slow: the RAW file is loaded into the current editor only.
    const std::vector<bool> variants = GetParam() == Kind::Dng ? std::vector<bool> { true } : std::vector<bool> { false, true };
    for (const bool first : variants) {
        // True stands for the current editor, which lists the initial layer, and false for the
        // base class, which keeps it out of the list. The checks further down branch on the same
        // flag.
        const std::shared_ptr<QXRavxProcessor> processor
            = first ? std::shared_ptr<QXRavxProcessor>(QXRavxProcessor::create<QXZivezor18Processor>())
                    : QXRavxProcessor::create();
        // Fresh for each round, so a flag left from the first processor cannot end the second wait
        // early. The second path in the call does not exist, and the load must succeed all the
        // same.
        Loaded loaded;
        // Finishing off the main thread is asked for; installation still happens on it.
        processor->loadImageFromURLs({ path, QStringLiteral("/no/such/second.jpg") }, false, false, loaded.completion());
        ASSERT_TRUE(testsupport::waitUntil([&] { return loaded.done; }, 10000));
        EXPECT_TRUE(loaded.onMain);
        ASSERT_TRUE(loaded.preview);
        ASSERT_TRUE(loaded.thumbnail);
        ASSERT_TRUE(processor->isLoaded());
        EXPECT_EQ(processor->initialLayer()->name(), processor->initialLayerDefaultName());
        // A RAW file may be developed at a reduced size: the canvas is what was read.
        if (GetParam() == Kind::Dng)
            EXPECT_FALSE(processor->canvasSize().isEmpty());
        else
            EXPECT_EQ(processor->canvasSize(), QSizeF(48, 32));
        // Once the completion has run, no layer may be left in the loading state.
        EXPECT_EQ(processor->loadingLayer(), nullptr);
        if (first) {
            // The initial layer leads the list and is the active one.
            ASSERT_EQ(processor->layers().size(), 1);
            EXPECT_EQ(processor->activeIPLayer(), processor->initialLayer());
        } else {
            // A first user layer above the image, which stays outside the list.
            ASSERT_EQ(processor->layers().size(), 1);
            EXPECT_NE(processor->activeIPLayer(), processor->initialLayer());
            EXPECT_EQ(processor->indexOfLayer(processor->initialLayer()), -1);
        }
        // Compares pointers, so the processor must hand out the very preview it delivered and not
        // an equal one made anew.
        EXPECT_EQ(processor->originalLowResImage(), loaded.preview); // cached
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, LoadingTest, testing::Values(Kind::Jpeg, Kind::Tiff16, Kind::Dng));

// The file exists and has an image extension but holds garbage, so the failure comes from reading
// its content and not from a missing path. The completion still has to run, on the main thread,
// with a null preview.
TEST(LoadingFailure, AnUnreadableFileDeliversNothingOnTheMainThread)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("bad.jpg");
    ASSERT_TRUE(fixtures::writeBytes(path, fixtures::garbage(500, 7)));
    const auto processor = QXRavxProcessor::create();
    Loaded loaded;
    processor->loadImageFromURL(QString::fromStdString(path), loaded.completion());
    ASSERT_TRUE(testsupport::waitUntil([&] { return loaded.done; }, 10000));
    EXPECT_TRUE(loaded.onMain);
    EXPECT_FALSE(loaded.preview);
    EXPECT_FALSE(processor->isLoaded());
    EXPECT_TRUE(processor->layers().isEmpty());
}

// Puts a 160 by 120 image in place of an 80 by 60 one. The canvas doubles in both directions, so
// the initial layer's translation of 10, 5 has to become 20, 10 to keep its relative place.
TEST(CanvasReplacement, KeepsTheStackAndRescalesTheTransform)
{
    fixtures::TempFolder folder;
    const std::string small = folder.file("small.jpg"), large = folder.file("large.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(small, 80, 60, fixtures::gradient(80, 60)));
    ASSERT_TRUE(fixtures::writeJpeg(large, 160, 120, fixtures::gradient(160, 120)));
    const auto processor = QXRavxProcessor::create<QXZivezor18Processor>();
    Loaded loaded;
    processor->loadImageFromURL(QString::fromStdString(small), loaded.completion());
    ASSERT_TRUE(testsupport::waitUntil([&] { return loaded.done; }, 10000));
    const auto user = processor->createLayer();
    ASSERT_TRUE(user);
    processor->initialLayer()->setAffineTransform(QTransform::fromTranslate(10, 5));

    // Optional, so that a completion that has not run yet can be told from one that reported
    // false.
    std::optional<bool> result;
    processor->applyNewCanvasImageFromURL(QStringLiteral("/no/such/file.jpg"), [&](bool ok) { result = ok; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }, 10000));
    EXPECT_FALSE(*result);
    // Taken after the failed attempt, which must have left both layers in place, and compared
    // below to show that the successful one installs a new layer object.
    const auto before = processor->initialLayer();
    EXPECT_EQ(processor->layers().size(), 2);

    // Without the reset the next wait would end at once on the result of the failed attempt.
    result.reset();
    processor->applyNewCanvasImageFromURL(QString::fromStdString(large), [&](bool ok) { result = ok; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }, 10000));
    EXPECT_TRUE(*result);
    EXPECT_NE(processor->initialLayer(), before);
    ASSERT_EQ(processor->layers().size(), 2);
    EXPECT_EQ(processor->layers()[0], processor->initialLayer());
    // The user layer is the same object as before the swap, so only the entry at the bottom was
    // exchanged.
    EXPECT_EQ(processor->layers()[1], user);
    EXPECT_EQ(processor->canvasSize(), QSizeF(160, 120));
    const auto transform = processor->initialLayer()->affineTransform();
    ASSERT_TRUE(transform);
    EXPECT_DOUBLE_EQ(transform->dx(), 20);
    EXPECT_DOUBLE_EQ(transform->dy(), 10);
}

TEST(SynchronousLoad, TheLayerBecomesActiveNamedAndOutsideTheList)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("a.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(path, 80, 60, fixtures::gradient(80, 60)));
    const auto processor = QXRavxProcessor::create();
    // A missing file gives a null layer and must leave the processor without an active one.
    EXPECT_FALSE(processor->loadImageFromURL(QStringLiteral("/no/such/file.jpg")));
    EXPECT_FALSE(processor->activeLayer());
    const auto layer = processor->loadImageFromURL(QString::fromStdString(path));
    ASSERT_TRUE(layer);
    // The two pointers may have different static types. Casting to const void* yields the address
    // of the complete object, so the comparison holds even if the base subobjects lie at different
    // offsets.
    EXPECT_EQ(dynamic_cast<const void*>(processor->activeLayer().get()), dynamic_cast<const void*>(layer.get()));
    EXPECT_EQ(layer->name(), processor->initialLayerDefaultName());
    // Unlike the load with a completion, which leaves one user layer in the list, the synchronous
    // one adds none.
    EXPECT_TRUE(processor->layers().isEmpty());
}

TEST(OriginalFitting, FittedOrWholeOriginal)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("a.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(path, 80, 60, fixtures::gradient(80, 60)));
    const auto processor = QXRavxProcessor::create();
    Loaded loaded;
    processor->loadImageFromURL(QString::fromStdString(path), loaded.completion());
    ASSERT_TRUE(testsupport::waitUntil([&] { return loaded.done; }, 10000));
    // The box is larger than the 80 by 60 image, and the image is not scaled up to fill it.
    const auto whole = processor->imageFittingSize(QSizeF(200, 200));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), QSizeF(80, 60));
    // The width allows a factor of 40/80, the height 60/60. The smaller one, 0.5, applies to both
    // sides and gives 40 by 30.
    const auto half = processor->imageFittingSize(QSizeF(40, 60));
    ASSERT_TRUE(half);
    EXPECT_EQ(half->size(), QSizeF(40, 30));
}

TEST(LoadingFitted, InstallsOnTheMainThreadAndFitsTheOriginal)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("a.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(path, 80, 60, fixtures::gradient(80, 60)));
    const auto processor = QXRavxProcessor::create();
    bool done = false, onMain = false;
    std::shared_ptr<QXIPImage> image;
    processor->loadImageAtURL(QString::fromStdString(path), QSizeF(40, 40), [&](std::shared_ptr<QXIPImage> result) {
        onMain = qxdispatch::isMainThread();
        image = result;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, 10000));
    EXPECT_TRUE(onMain);
    ASSERT_TRUE(image);
    // A 40 by 40 box allows 0.5 for the width and about 0.67 for the height, so the width decides
    // and the result is 40 by 30.
    EXPECT_EQ(image->size(), QSizeF(40, 30));
    EXPECT_TRUE(processor->isLoaded());

    done = false;
    // The variable still holds the image of the first load, so the null found at the end shows
    // that the completion was handed a null image.
    processor->loadImageAtURL(QStringLiteral("/no/such/file.jpg"), QSizeF(40, 40), [&](std::shared_ptr<QXIPImage> result) {
        image = result;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, 10000));
    EXPECT_FALSE(image);
}
