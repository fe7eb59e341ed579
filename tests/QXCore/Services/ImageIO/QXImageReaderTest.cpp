/*
 * Tests reading images from disk: the flags a read is made with, RAW development, the EXIF
 * summary, cancelling, and the background work around a read. A fast read returns an image early
 * and completes its pixels later, and a read ahead starts before the image is asked for, so many
 * checks are about when the work happens as well as its result. Several tests use the shared
 * reader, while those that change switches, cancel or read ahead create their own and leave the
 * shared one alone. Timing is checked by running the event loop or by waiting for a state with a
 * limit.
 */
#include "QXCore/Services/ImageIO/QXImageReader.h"
#include "Frameworks/QXClasses/QXComputeUnitsManager.h"
#include "TestSupport.h"
#include "fixtures/Fixtures.h"
#include "ravx/processor/ImageProcessor.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <atomic>

namespace {
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}
} // namespace

TEST(QXImageReader, FlagWordsFollowTheSwitchesAndTheRead)
{
    const auto reader = QXImageReader::create();
    EXPECT_TRUE(reader->isUseNewOpenMethod());
    EXPECT_TRUE(reader->isApplyRawDevelop());
    EXPECT_TRUE(reader->isFineDenoise());
    EXPECT_TRUE(reader->isFastRawPreview());

    struct Case {
        bool newOpen, fineDenoise, rawDevelop, fast;
        int32_t flags;
    };
    // All six values contain 0x101E, and each condition adds one bit: new open 0x20, raw develop
    // 0x40, fine denoise 0x200 and fast 0x400. The last case is 0x101E + 0x200 + 0x40 + 0x400 =
    // 0x165E.
    const Case cases[] = {
        { true, true, true, false, 0x127E },
        { true, true, true, true, 0x167E },
        { false, true, false, false, 0x121E },
        { false, false, false, false, 0x101E },
        { true, false, false, true, 0x143E },
        { false, true, true, true, 0x165E },
    };
    for (const Case& c : cases) {
        // Two of the conditions are switches held by the reader and the other two are arguments of
        // each call. The reader's own develop and fast switches stay on throughout, so the rows
        // with false show that the arguments win.
        reader->setUseNewOpenMethod(c.newOpen);
        reader->setFineDenoise(c.fineDenoise);
        EXPECT_EQ(reader->readFlags(c.rawDevelop, c.fast), c.flags)
            << c.newOpen << c.fineDenoise << c.rawDevelop << c.fast;
    }
}

TEST(QXImageReader, RawDevelopSwitchOnlyActsWhereTheReadDoesNotSay)
{
    fixtures::TempFolder folder;
    const std::string dng = folder.file("warm.dng");
    fixtures::DngOptions options;
    // The card is 0.4 times this neutral, so dividing by it gives 0.4 in each channel. Red is
    // doubled, the largest change of the three, which is why the checks below look at red.
    options.asShotNeutral = { 0.5, 1.0, 0.8 };
    // A grey card under light that the camera sees as (0.5, 1, 0.8).
    ASSERT_TRUE(fixtures::writeDng(dng, 32, 32, fixtures::solid(0.2f, 0.4f, 0.32f), options));
    const auto reader = QXImageReader::create();
    reader->setFineDenoise(false); // keeps the test quick; the balance is what counts
    // A failed read is reported and then answered with a default pixel, so the test goes on to its
    // other checks without dereferencing a null image. Position (16, 16) is well inside the 32 by
    // 32 picture.
    auto centre = [](const ravx::ImagePtr& image) {
        EXPECT_TRUE(image);
        return image ? image->imageData({ 0, 0 }, { 0, 0, 0, 0 }, false)->at(16, 16)
                     : ravx::PixelRGB<float> {};
    };
    const auto developed = centre(reader->readImageWithPath(q(dng), true, false));
    const auto plain = centre(reader->readImageWithPath(q(dng), false, false));
    // If both reads gave the same red, the equalities below would hold whatever the switch did, so
    // the test stops here in that case.
    ASSERT_GT(std::abs(developed.r - plain.r), 0.05f);

    reader->setApplyRawDevelop(true);
    // The single bool of this shorter form is not the develop argument: it is false here, yet the
    // result is the developed one because the switch is on.
    EXPECT_EQ(centre(reader->readImageWithPath(q(dng), false)).r, developed.r);
    reader->setApplyRawDevelop(false);
    EXPECT_EQ(centre(reader->readImageWithPath(q(dng), false)).r, plain.r);
    // The explicit form ignores the switch.
    EXPECT_EQ(centre(reader->readImageWithPath(q(dng), true, false)).r, developed.r);
}

TEST(QXImageReader, ReadsFilesAndFailsEmpty)
{
    fixtures::TempFolder folder;
    const std::string jpeg = folder.file("a.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(jpeg, 40, 30, fixtures::gradient(40, 30)));
    const auto reader = QXImageReader::sharedReader();
    EXPECT_EQ(reader, QXImageReader::sharedReader());
    const auto image = reader->readImageWithPath(q(jpeg), false);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), ravx::_Size<int>(40, 30));
    EXPECT_FALSE(reader->readImageWithPath(q(folder.file("missing.jpg")), false));
    ASSERT_TRUE(fixtures::writeBytes(folder.file("junk.jpg"), fixtures::garbage(500, 3)));
    // The name promises a JPEG but the bytes are not one; the failure shows as a null image, as it
    // does for a missing file.
    EXPECT_FALSE(reader->readImageWithPath(q(folder.file("junk.jpg")), false));

    // The shared reader is registered with the manager as a compute unit. The list holds base
    // pointers, so the reader is converted before the search.
    const auto units = QXComputeUnitsManager::sharedManager().computeUnits();
    EXPECT_NE(
        std::find(units.begin(), units.end(), std::shared_ptr<QXComputeUnitProtocol>(reader)), units.end());
}

TEST(QXImageReader, ExifSummaryOfAFileAndOfNoMetadata)
{
    // A default summary holds zeros, unlike one made from a file without metadata, which holds -1
    // for the same ISO speed further down.
    EXPECT_EQ(QXExifInfo().isoSpeed(), 0);
    EXPECT_EQ(QXExifInfo().bitsPerSample(), 0);
    EXPECT_FALSE(QXExifInfo().isRaw());
    EXPECT_TRUE(QXExifInfo().cameraName().isNull());

    fixtures::TempFolder folder;
    const std::string jpeg = folder.file("shot.jpg");
    fixtures::Exif exif;
    exif.iso = 400;
    exif.fNumber = 5.6;
    exif.exposureTime = 0.01;
    exif.focalLength = 35;
    exif.make = "Zevtest";
    exif.model = "Z100";
    ASSERT_TRUE(fixtures::writeJpeg(jpeg, 40, 30, fixtures::gradient(40, 30), exif));
    const QXExifInfo info = QXImageReader::exifInfoFromQuorbeckExif(QXImageReader::readQuorbeckExif(q(jpeg)));
    EXPECT_EQ(info.isoSpeed(), 400);
    // The EXIF standard stores these as fractions, so they are compared with a tolerance, while
    // ISO and focal length come back exactly.
    EXPECT_NEAR(info.fNumber(), 5.6, 1e-5);
    EXPECT_NEAR(info.shutterSpeed(), 0.01, 1e-6);
    EXPECT_EQ(info.focaleLen(), 35);
    EXPECT_EQ(info.cameraName(), QStringLiteral("Zevtest"));
    EXPECT_EQ(info.cameraModel(), QStringLiteral("Z100"));
    EXPECT_EQ(info.extension(), QStringLiteral("jpg"));
    EXPECT_FALSE(info.isRaw());
    EXPECT_EQ(info.bitsPerSample(), 0);

    const QXExifInfo none
        = QXImageReader::exifInfoFromQuorbeckExif(QXImageReader::readQuorbeckExif(q(folder.file("no.jpg"))));
    // Here -1 marks an unknown number, so callers must not take it for a measured value. The texts
    // are empty and the flags false.
    EXPECT_EQ(none.isoSpeed(), -1);
    EXPECT_EQ(none.shutterSpeed(), -1);
    EXPECT_EQ(none.fNumber(), -1);
    EXPECT_EQ(none.focaleLen(), -1);
    EXPECT_EQ(none.ev(), -1);
    EXPECT_FALSE(none.isRaw());
    EXPECT_TRUE(none.cameraName().isEmpty());
    EXPECT_TRUE(none.cameraModel().isEmpty());
    EXPECT_FALSE(none.lcpAvailable());
}

TEST(QXImageReader, CancelWithCompletionCallsOnceWithTheReader)
{
    const auto reader = QXImageReader::create();
    // Atomics let the handler run on another thread than the one that polls the count.
    std::atomic<int> calls = 0;
    std::atomic<QXComputeUnitProtocol*> unit = nullptr;
    reader->cancelWithCompletionHandler([&](QXComputeUnitProtocol& u) {
        // The unit is stored before the count goes up, so once the count reads 1 the pointer is
        // already in place.
        unit = &u;
        ++calls;
    });
    EXPECT_TRUE(testsupport::waitUntil([&] { return calls.load() == 1; }));
    // The loop runs a little longer after the first call, so that a second one would have time to
    // show up in the count.
    testsupport::spinEventLoop(20);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(unit.load(), static_cast<QXComputeUnitProtocol*>(reader.get()));
}

TEST(QXImageReader, ABracketSpansTheShutterSpeedsOfItsFiles)
{
    fixtures::TempFolder folder;
    QStringList paths;
    for (const double seconds : { 1.0 / 1000, 1.0 / 250, 1.0 / 60 }) {
        // The count of paths so far numbers the files 0, 1 and 2, so the names are distinct and
        // the 1/250 exposure is the middle one.
        const std::string path = folder.file("bracket" + std::to_string(paths.size()) + ".jpg");
        ASSERT_TRUE(fixtures::writeJpeg(path, 8, 8, fixtures::solid(0.5f, 0.5f, 0.5f)));
        fixtures::Exif exif;
        exif.exposureTime = seconds;
        exif.fNumber = 8;
        exif.iso = 100;
        ASSERT_TRUE(fixtures::writeExif(path, exif));
        paths << QString::fromStdString(path);
    }
    const QXExifInfo info = QXImageReader::exifInfoForBracketWithPaths(paths);
    EXPECT_NEAR(info.minShutter(), 1.0 / 1000, 1e-6);
    EXPECT_NEAR(info.maxShutter(), 1.0 / 60, 1e-6);
    EXPECT_NEAR(info.shutterSpeed(), 1.0 / 250, 1e-6) << "the rest is the middle file's";
}

// A fast read of a large JPEG or of a RAW shows its early stage at once and is completed to the
// full pixels behind it; an export waits for the full pixels rather than using the early ones.
TEST(QXImageReader, AFastReadIsCompletedToItsFullPixels)
{
    fixtures::TempFolder folder;
    const std::string jpeg = folder.file("long.jpg"), dng = folder.file("mosaic.dng");
    // The long side makes the file large enough for an early stage, while 64 rows keep it quick to
    // write and decode.
    ASSERT_TRUE(fixtures::writeJpeg(jpeg, 4800, 64, fixtures::gradient(4800, 64)));
    ASSERT_TRUE(fixtures::writeDng(dng, 128, 96, fixtures::gradient(128, 96)));
    for (const auto& [file, size] : { std::pair { jpeg, ravx::_Size<int>(4800, 64) }, std::pair { dng, ravx::_Size<int>(128, 96) } }) {
        SCOPED_TRACE(file);
        const auto image = QXImageReader::sharedReader()->readImageWithPath(q(file), true, true);
        ASSERT_TRUE(image);
        // The image reports its full size from the start, even while its pixels may still be those
        // of the early stage.
        EXPECT_EQ(image->size(), size);

        ravx::ImageProcessor processor;
        processor.addLayer(std::make_shared<ravx::ImageLayer>(image));
        ravx::ImageProcessorSettings exportSettings;
        exportSettings.isExport = true;
        ASSERT_TRUE(processor.startProcessing(exportSettings));
        EXPECT_EQ(image->getLoadState(), ravx::ImageLoadStateFull) << "the export waited for the full pixels";
        EXPECT_FALSE(image->source()->isCompleting());

        // A full read has nothing to complete, and gives the same pixels.
        const auto full = QXImageReader::sharedReader()->readImageWithPath(q(file), true, false);
        ASSERT_TRUE(full);
        EXPECT_EQ(full->getLoadState(), ravx::ImageLoadStateFull);
        EXPECT_FALSE(full->source()->isCompleting());
        // Taken only after the export has waited, so this compares the completed pixels and not
        // the early ones.
        const auto a = image->source()->imageData(), b = full->source()->imageData();
        // The loop indexes both images by the first one's bounds, so the sizes must agree before
        // it runs.
        ASSERT_EQ(a->size(), size);
        ASSERT_EQ(b->size(), size);
        float worst = 0;
        for (int y = 0; y < a->height(); ++y)
            for (int x = 0; x < a->width(); ++x)
                worst = std::max({ worst, std::abs(a->at(x, y).r - b->at(x, y).r), std::abs(a->at(x, y).g - b->at(x, y).g),
                                   std::abs(a->at(x, y).b - b->at(x, y).b) });
        EXPECT_LT(worst, 1e-5f);
    }
}

// Under a completion hold the full decode waits: for the source's start, for someone waiting
// for the full pixels (an export), or, should nobody ask, for the reader's timeout.
TEST(QXImageReader, AHeldCompletionWaitsForItsStartAnExportOrTheTimeout)
{
    fixtures::TempFolder folder;
    const std::string jpeg = folder.file("long.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(jpeg, 4800, 64, fixtures::gradient(4800, 64)));
    enum Release { Start, Export, Timeout };
    for (const Release release : { Start, Export, Timeout }) {
        SCOPED_TRACE(int(release));
        ravx::ImagePtr image;
        {
            // The hold only has to cover the read. It is gone at the end of this block, yet the
            // completion of the image read under it stays held, as the next checks show.
            const QXImageReader::CompletionHold hold(true);
            image = QXImageReader::sharedReader()->readImageWithPath(q(jpeg), true, true);
        }
        ASSERT_TRUE(image);
        const auto source = image->source();
        EXPECT_TRUE(source->hasHeldCompletion());
        // This wait has to stay shorter than the reader's timeout, or the decode would start by
        // itself and the next check would fail.
        testsupport::spinEventLoop(300);
        EXPECT_NE(image->getLoadState(), ravx::ImageLoadStateFull) << "nothing started the full decode";
        EXPECT_TRUE(source->isCompleting()) << "an export would still wait for it";
        switch (release) {
        case Start:
            source->startHeldCompletion();
            break;
        case Export:
            // Blocks until the full pixels are there, so the state can be checked right away. The
            // other two ways only get the decode going, which is why the wait after the switch is
            // needed.
            source->waitForCompletion();
            EXPECT_EQ(image->getLoadState(), ravx::ImageLoadStateFull);
            break;
        case Timeout:
            // The 300 ms above have already passed, so the whole timeout is certainly over after
            // this; the decode then has up to ten seconds to finish.
            testsupport::spinEventLoop(QXImageReader::kHeldCompletionTimeoutMs);
            break;
        }
        EXPECT_TRUE(testsupport::waitUntil([&] { return image->getLoadState() == ravx::ImageLoadStateFull; }, 10000));
        EXPECT_FALSE(source->hasHeldCompletion());
    }
    // Without a hold the decode starts at once, as before.
    const auto image = QXImageReader::sharedReader()->readImageWithPath(q(jpeg), true, true);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->source()->hasHeldCompletion());
    EXPECT_TRUE(testsupport::waitUntil([&] { return image->getLoadState() == ravx::ImageLoadStateFull; }, 10000));
}

// A read ahead gives what a plain read gives, and only for its own file as it is now.
TEST(QXImageReader, AReadAheadServesOnlyItsOwnUnchangedFile)
{
    fixtures::TempFolder folder;
    const std::string a = folder.file("a.jpg"), b = folder.file("b.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(a, 40, 30, fixtures::gradient(40, 30)));
    ASSERT_TRUE(fixtures::writeJpeg(b, 24, 24, fixtures::solid(0.2f, 0.5f, 0.7f)));
    const auto reader = QXImageReader::create();
    // Returns a copy of the pixels, so results can be compared after their images are gone. A null
    // image is reported and gives empty data.
    const auto pixels = [](const ravx::ImagePtr& image) {
        EXPECT_TRUE(image);
        return image ? *image->imageData({ 0, 0 }, { 0, 0, 0, 0 }, false) : ravx::RGBImageData {};
    };
    const ravx::RGBImageData plainA = pixels(reader->readImageWithPath(q(a), false));

    reader->readAhead(q(a), false);
    // Nothing waits for the read ahead here, so the result must be right whether it has finished
    // or is still running.
    EXPECT_EQ(pixels(reader->readImageWithPath(q(a), false)), plainA);

    // Another file, or the same file with other flags, is read as always; the read ahead waits.
    reader->readAhead(q(a), false);
    // The sizes differ on purpose: 24 by 24 is b, so getting the 40 by 30 read ahead of a would
    // show at once.
    EXPECT_EQ(pixels(reader->readImageWithPath(q(b), false)).size(), ravx::_Size<int>(24, 24));
    EXPECT_EQ(pixels(reader->readImageWithPath(q(a), true)), plainA);
    EXPECT_EQ(pixels(reader->readImageWithPath(q(a), false)), plainA);

    // Rewritten after the read ahead read it: the new picture.
    reader->readAhead(q(a), false);
    // Without this wait the read ahead might open the file only after it is rewritten and find the
    // new picture, and the test would prove nothing about stale pixels.
    ASSERT_TRUE(testsupport::waitUntil([&] { return reader->readAheadIsDone(); }, 10000));
    ASSERT_TRUE(fixtures::writeJpeg(a, 30, 20, fixtures::solid(0.9f, 0.1f, 0.1f)));
    EXPECT_EQ(pixels(reader->readImageWithPath(q(a), false)).size(), ravx::_Size<int>(30, 20));

    // Forgotten, or cancelled: a plain read.
    reader->readAhead(q(b), false);
    reader->forgetReadAhead();
    EXPECT_EQ(pixels(reader->readImageWithPath(q(b), false)).size(), ravx::_Size<int>(24, 24));
    reader->readAhead(q(b), false);
    // Cancelling must not leave the reader unusable: the same object has to serve the next read in
    // full.
    reader->cancelAll();
    EXPECT_EQ(pixels(reader->readImageWithPath(q(b), false)).size(), ravx::_Size<int>(24, 24));
}
