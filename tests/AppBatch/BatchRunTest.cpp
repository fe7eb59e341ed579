/*
 * Runs the batch controller over small image files made for the test and checks both what it
 * reports and what it leaves on disk. A test hands the controller its URLs and options, and a
 * prompt where names may clash, before run() starts it and waits for the completion. The callbacks
 * fill a RunRecord, which the tests compare with the files in the output folder. Expected pixels
 * come from singleExport(), which renders and encodes one file with a processor of its own.
 */
#include "BatchTestSupport.h"

#include "Classes/Batch/QXBatchHelper.h"
#include "Classes/Batch/QXBatchSettingsKeys.h"
#include "Classes/Batch/QXZevraneBatchProcessingController.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXImageColorSpace.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXZivezor18Processor.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"
#include "tests/common/TestSupport.h"

#include <exiv2/exiv2.hpp>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace {

using Controller = QXZevraneBatchProcessingController;
using Prompt = QXBatchNameClashPromptProtocol;

// What one run reported, in order.
struct RunRecord {
    // One entry per started item, as "a.jpg -> web_a_1.jpg", so source, output name and order are
    // checked together.
    QStringList starts;
    QList<qint64> ends;
    // Grows in step with `ends`: errors[i] belongs to the item ends[i], and an empty optional
    // means success.
    QList<std::optional<QXError>> errors;
    // A count, not a flag, so that a completion reported twice shows up as 2.
    int completions = 0;
    bool finished = false;
};

class BatchRunTest : public batchtest::BatchTest {
protected:
    // May be called repeatedly in one test: the path stays the same, and mkpath accepts a folder
    // that already exists.
    QString outputFolder()
    {
        const QString path = file(QStringLiteral("out"));
        QDir().mkpath(path);
        return path;
    }

    // Sets nothing but the destination. The tests rely on the remaining defaults: JPEG output, the
    // source's own base name, and a question when a name is taken.
    QXBatchOptions jpegOptionsInto(const QString& folder)
    {
        QXBatchOptions options = QXBatchOptions::newBatchOptions();
        options.setChooseFolder(true);
        options.setOutputFolderPath(folder);
        return options;
    }

    // Runs to the completion; `onEnd` may ask for a stop.
    RunRecord run(Controller& controller, std::function<void(qint64, bool*)> onEnd = {})
    {
        // Shared with the callbacks, so the record lives as long as any of them does, even one
        // called after this method has returned its copy.
        auto record = std::make_shared<RunRecord>();
        controller.processImagesWithImageStartProcessBlock(
            [record](const QString& source, const QString& output) {
                record->starts << QFileInfo(source).fileName() + QStringLiteral(" -> ") + QFileInfo(output).fileName();
            },
            [record, onEnd](const QList<QUrl>&, qint64 index, bool success, const std::optional<QXError>& error,
                            bool* stop) {
                // The success flag and the error must tell the same story for each item.
                EXPECT_EQ(success, !error.has_value());
                record->ends << index;
                record->errors << error;
                if (onEnd)
                    onEnd(index, stop);
            },
            [record](bool finished) {
                ++record->completions;
                record->finished = finished;
            });
        EXPECT_TRUE(testsupport::waitUntil([&] { return record->completions > 0; }, 60000));
        testsupport::spinEventLoop(50); // a second completion would arrive here
        return *record;
    }

    // Gives an empty string when the tag is absent, so an empty result can be used to check that a
    // tag was dropped.
    static QString exifValue(const QString& path, const char* key)
    {
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        const auto found = image->exifData().findKey(Exiv2::ExifKey(key));
        return found == image->exifData().end() ? QString() : QString::fromStdString(found->toString());
    }
};

QList<QUrl> urlsOf(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

// The document road's own export of one file at a size: render, then encode.
QImage singleExport(const QString& path, const QSizeF& size, qint64 colorSpace, const QVariantMap& properties)
{
    // A processor separate from the controller's, so the reference image owes nothing to the batch
    // run.
    auto processor = QXRavxProcessor::create<QXZivezor18Processor>();
    processor->setExportMode(true);
    bool loaded = false;
    // The callbacks write to locals by reference, so loading is waited for before the render
    // starts, and the render before its image is encoded.
    processor->loadImageFromURLs({path}, false, [&](auto, auto, auto, auto, auto, auto) { loaded = true; });
    EXPECT_TRUE(testsupport::waitUntil([&] { return loaded; }, 20000));
    QImage rendered;
    bool done = false;
    processor->processFullSizeImageWithColorspace(colorSpace, size, 8, true, true, true, true, true,
                                                  [&](std::shared_ptr<QXIPImage> image, auto, auto, auto, auto, auto) {
                                                      rendered = image ? image->image() : QImage();
                                                      done = true;
                                                  });
    EXPECT_TRUE(testsupport::waitUntil([&] { return done; }, 20000));
    // Encoded and decoded again so that the result has gone through JPEG loss just as the batch
    // output has; the raw render would not match it pixel for pixel.
    const auto bytes = QXImageDestination::encode(rendered, QXImageDestination::TypeJPEG, properties, path);
    return bytes ? QImage::fromData(*bytes) : QImage();
}

} // namespace

TEST_F(BatchRunTest, ExportsAFolderOfEveryKindByTheOptions)
{
    fixtures::Exif exif;
    exif.make = "Zevtest";
    exif.model = "Batch One";
    exif.orientation = 1;
    const QString jpeg = writeJpeg(QStringLiteral("a.jpg"), 96, 64, exif);
    {
        // The source gets a colour space tag here so that its absence from the output means
        // something. Without it, the check near the end would pass on a file that never had one.
        auto image = Exiv2::ImageFactory::open(jpeg.toStdString());
        image->readMetadata();
        image->exifData()["Exif.Photo.ColorSpace"] = uint16_t(1);
        image->writeMetadata();
    }
    const QStringList sources{jpeg, writePng(QStringLiteral("b.png"), 64, 96), writeTiff(QStringLiteral("c.tif"), 80, 60, 16),
                              writeDng(QStringLiteral("d.dng"), 64, 48)};
    const QString out = outputFolder();
    QXBatchOptions options = jpegOptionsInto(out);
    // With this fit type the long edge sets the size and the short one follows in proportion, in
    // either orientation.
    options.setSizeToFitType(1);
    options.setLongEdge(60);
    options.prefixNamingOptions().setStringValue(QStringLiteral("web_"));
    // The counter follows the text, so the item at index 0 ends in "_1" and the one at index 3 in
    // "_4".
    options.suffixNamingOptions().setStringValue(QStringLiteral("_"));
    options.suffixNamingOptions().setCounterEnabled(true);

    auto controller = Controller::create();
    controller->setImageUrls(urlsOf(sources));
    controller->setBatchOptions(options);
    const RunRecord record = run(*controller);

    EXPECT_EQ(record.completions, 1);
    EXPECT_TRUE(record.finished);
    EXPECT_EQ(record.ends, (QList<qint64>{0, 1, 2, 3}));
    // The counter runs across the whole list whatever the source format, and the source extension
    // gives way to the one of the output type.
    EXPECT_EQ(record.starts, (QStringList{"a.jpg -> web_a_1.jpg", "b.png -> web_b_2.jpg", "c.tif -> web_c_3.jpg",
                                          "d.dng -> web_d_4.jpg"}));
    for (const auto& error : record.errors)
        EXPECT_FALSE(error.has_value()) << error->localizedDescription().toStdString();

    // Each is the source scaled to a long edge of 60: 96×64 gives 60×40, 64×96 gives 40×60, and
    // both 80×60 and 64×48 give 60×45.
    const QSize expected[] = {{60, 40}, {40, 60}, {60, 45}, {60, 45}};
    for (int i = 0; i < 4; ++i) {
        const QString output = QDir(out).filePath(QStringLiteral("web_%1_%2.jpg").arg(QChar(u'a' + i)).arg(i + 1));
        QImageReader reader(output);
        // Asks for the format found in the file, since a name ending in .jpg proves nothing about
        // the content.
        EXPECT_EQ(reader.format(), QByteArray("jpeg")) << output.toStdString();
        EXPECT_EQ(reader.size(), expected[i]) << output.toStdString();
    }
    const QString first = QDir(out).filePath(QStringLiteral("web_a_1.jpg"));
    EXPECT_EQ(exifValue(first, "Exif.Image.Make"), QStringLiteral("Zevtest"));
    EXPECT_EQ(exifValue(first, "Exif.Image.Orientation"), QStringLiteral("1"));
    EXPECT_TRUE(exifValue(first, "Exif.Photo.ColorSpace").isEmpty());

    // Pixel for pixel what one export of the same file with the same settings gives.
    QVariantMap properties = QXImageUtils::imagePropertiesAtPath(jpeg).value();
    // The source's own properties plus the quality and depth of the run, so both encodings start
    // from the same input.
    properties.insert(qximageproperty::LossyCompressionQuality, options.compressionQuality());
    properties.insert(qximageproperty::Depth, qint64(8));
    const QImage single = singleExport(jpeg, QSizeF(60, 40), QXImageColorSpaceSRGB, properties);
    const QImage batched(first);
    ASSERT_FALSE(single.isNull());
    // Both sides are brought to one pixel format first; otherwise two equal pictures could differ
    // by format alone.
    EXPECT_EQ(single.convertToFormat(QImage::Format_RGB32), batched.convertToFormat(QImage::Format_RGB32));
}

// Each file is read while the one before it renders: every output is still what the file's
// own export gives, also for a file rewritten after its read began.
TEST_F(BatchRunTest, ReadingAheadGivesWhatEachFilesOwnExportGives)
{
    // Neighbouring files differ in shape, so an output made from the wrong file read ahead would
    // already have the wrong size.
    const QStringList sources{writeJpeg(QStringLiteral("a.jpg"), 96, 64), writeJpeg(QStringLiteral("b.jpg"), 80, 80),
                              writeJpeg(QStringLiteral("c.jpg"), 64, 96), writeJpeg(QStringLiteral("d.jpg"), 90, 60)};
    const QString out = outputFolder();
    QXBatchOptions options = jpegOptionsInto(out);
    options.setSizeToFitType(1);
    options.setLongEdge(60);
    auto controller = Controller::create();
    controller->setImageUrls(urlsOf(sources));
    controller->setBatchOptions(options);
    // c.jpg changes once b.jpg has started, after the run began reading it.
    const RunRecord record = run(*controller, [&](qint64 index, bool*) {
        // Rewritten in the end callback of b.jpg, so c.jpg is the next item. The new 48×72 has the
        // same 2:3 shape as the old 64×96 and still fits to 40×60, so the size cannot tell the two
        // apart; the pixels must.
        if (index == 1) {
            EXPECT_TRUE(fixtures::writeJpeg(sources[2].toStdString(), 48, 72, fixtures::solid(0.9f, 0.2f, 0.1f)));
        }
    });
    ASSERT_EQ(record.ends, (QList<qint64>{0, 1, 2, 3}));
    ASSERT_TRUE(record.finished);

    // Long edge 60 again: 96×64, 80×80, 64×96 and 90×60 in turn. The third also holds for the
    // rewritten c.jpg.
    const QSize sizes[] = {{60, 40}, {60, 60}, {40, 60}, {60, 40}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(sources[i].toStdString());
        // Read after the run, so for c.jpg both the properties and the reference export come from
        // the rewritten file.
        QVariantMap properties = QXImageUtils::imagePropertiesAtPath(sources[i]).value();
        properties.insert(qximageproperty::LossyCompressionQuality, options.compressionQuality());
        properties.insert(qximageproperty::Depth, qint64(8));
        const QImage single = singleExport(sources[i], QSizeF(sizes[i]), QXImageColorSpaceSRGB, properties);
        const QImage batched(QDir(out).filePath(QFileInfo(sources[i]).fileName()));
        ASSERT_FALSE(single.isNull());
        EXPECT_EQ(single.convertToFormat(QImage::Format_RGB32), batched.convertToFormat(QImage::Format_RGB32));
    }
}

TEST_F(BatchRunTest, AnEmptyRunCompletesAtOnce)
{
    // Neither URLs nor options are set. The run still has to report its completion, and as
    // finished, or a caller waiting for it would hang.
    auto controller = Controller::create();
    const RunRecord record = run(*controller);
    EXPECT_EQ(record.completions, 1);
    EXPECT_TRUE(record.finished);
    EXPECT_TRUE(record.starts.isEmpty());
    EXPECT_TRUE(record.ends.isEmpty());
}

// The blocks share one output folder, and what one leaves there is part of the next one's setup,
// so their order matters.
TEST_F(BatchRunTest, AsksAboutTakenNames)
{
    const QString source = writeJpeg(QStringLiteral("photo.jpg"), 60, 60);
    const QString second = writeJpeg(QStringLiteral("other.jpg"), 60, 60);
    const QString out = outputFolder();
    // Opening for writing empties an existing file, so this also resets a name that an earlier
    // block has replaced.
    const auto occupy = [&](const QString& name) {
        QFile file(QDir(out).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    };
    // False for a missing file as well as for one with other content.
    const auto isOld = [&](const QString& name) {
        QFile file(QDir(out).filePath(name));
        return file.open(QIODevice::ReadOnly) && file.readAll() == "old";
    };

    {
        SCOPED_TRACE("Keep both");
        occupy(QStringLiteral("photo.jpg"));
        // With "photo" and "photo 2" both taken, the search for a free number has to go on to 3.
        occupy(QStringLiteral("photo 2.jpg"));
        auto controller = Controller::create();
        auto prompt = std::make_shared<batchtest::ScriptedPrompt>(Prompt::Result{Prompt::KeepBoth, false});
        controller->setNameClashPrompt(prompt);
        controller->setImageUrls(urlsOf({source}));
        controller->setBatchOptions(jpegOptionsInto(out));
        const RunRecord record = run(*controller);
        EXPECT_TRUE(record.finished);
        // The prompt is asked once and gets the name without its extension; the clash with "photo
        // 2" is settled without a further question.
        EXPECT_EQ(prompt->names, QStringList{"photo"});
        EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("photo 3.jpg"))));
        EXPECT_TRUE(isOld(QStringLiteral("photo.jpg")) && isOld(QStringLiteral("photo 2.jpg")));
    }
    {
        SCOPED_TRACE("Replace, apply to all: one question per run");
        // photo.jpg is still the old file, as the block before kept both, so both items of this
        // run clash.
        occupy(QStringLiteral("other.jpg"));
        auto controller = Controller::create();
        auto prompt = std::make_shared<batchtest::ScriptedPrompt>(Prompt::Result{Prompt::Replace, true});
        controller->setNameClashPrompt(prompt);
        controller->setImageUrls(urlsOf({source, second}));
        controller->setBatchOptions(jpegOptionsInto(out));
        EXPECT_TRUE(run(*controller).finished);
        EXPECT_EQ(prompt->names.size(), 1);
        EXPECT_FALSE(isOld(QStringLiteral("photo.jpg")));
        EXPECT_FALSE(isOld(QStringLiteral("other.jpg")));
        // The same controller runs again over the files it has just written. "Apply to all" ends
        // with its run, so one more question comes, two in total.
        EXPECT_TRUE(run(*controller).finished);
        EXPECT_EQ(prompt->names.size(), 2);
    }
    {
        SCOPED_TRACE("Replace, not applied to all: each clash asks");
        // Both names need their old content back, as the block before replaced them.
        occupy(QStringLiteral("photo.jpg"));
        occupy(QStringLiteral("other.jpg"));
        auto controller = Controller::create();
        auto prompt = std::make_shared<batchtest::ScriptedPrompt>(Prompt::Result{Prompt::Replace, false});
        controller->setNameClashPrompt(prompt);
        controller->setImageUrls(urlsOf({source, second}));
        controller->setBatchOptions(jpegOptionsInto(out));
        EXPECT_TRUE(run(*controller).finished);
        EXPECT_EQ(prompt->names.join(u',').toStdString(), "photo,other");
        EXPECT_FALSE(isOld(QStringLiteral("photo.jpg")));
        EXPECT_FALSE(isOld(QStringLiteral("other.jpg")));
    }
    {
        SCOPED_TRACE("Stop");
        occupy(QStringLiteral("photo.jpg"));
        // Removed so that its absence afterwards shows that the second item was not exported.
        QFile::remove(QDir(out).filePath(QStringLiteral("other.jpg")));
        auto controller = Controller::create();
        auto prompt = std::make_shared<batchtest::ScriptedPrompt>(Prompt::Result{Prompt::Stop, true});
        controller->setNameClashPrompt(prompt);
        controller->setImageUrls(urlsOf({source, second}));
        controller->setBatchOptions(jpegOptionsInto(out));
        const RunRecord record = run(*controller);
        EXPECT_FALSE(record.finished);
        EXPECT_EQ(record.completions, 1);
        // An item stopped at the question reports no end, neither success nor error. The run still
        // completes once, as not finished.
        EXPECT_TRUE(record.ends.isEmpty());
        EXPECT_TRUE(isOld(QStringLiteral("photo.jpg")));
        EXPECT_FALSE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("other.jpg"))));
    }
    {
        SCOPED_TRACE("No question asked: replaced silently");
        occupy(QStringLiteral("photo.jpg"));
        auto controller = Controller::create();
        // Scripted to stop, so a question asked by mistake would leave the run unfinished as well
        // as put a name in the list.
        auto prompt = std::make_shared<batchtest::ScriptedPrompt>(Prompt::Result{Prompt::Stop, false});
        controller->setNameClashPrompt(prompt);
        QXBatchOptions options = jpegOptionsInto(out);
        options.setAskForPermission(false);
        controller->setImageUrls(urlsOf({source}));
        controller->setBatchOptions(options);
        EXPECT_TRUE(run(*controller).finished);
        EXPECT_TRUE(prompt->names.isEmpty());
        EXPECT_FALSE(isOld(QStringLiteral("photo.jpg")));
    }
}

TEST_F(BatchRunTest, AppliesSharpeningAndPresetsOnlyWhenAsked)
{
    EXPECT_EQ(Controller::colorSpaceForColorSpaceType(0), qint64(QXImageColorSpaceSRGB));
    EXPECT_EQ(Controller::colorSpaceForColorSpaceType(2), qint64(QXImageColorSpaceProPhoto));
    // Types outside the known ones, above or below, give 0 and not a default colour space.
    EXPECT_EQ(Controller::colorSpaceForColorSpaceType(3), 0);
    EXPECT_EQ(Controller::colorSpaceForColorSpaceType(-1), 0);

    const QString source = writeJpeg(QStringLiteral("photo.jpg"), 64, 64);
    // Level 0 is the control: the same settings, but no sharpening layer may appear.
    for (const qint64 level : {qint64(0), qint64(2)}) {
        SCOPED_TRACE(level);
        auto controller = Controller::create();
        QXBatchOptions options = jpegOptionsInto(outputFolder());
        // Both passes write the same photo.jpg, so the second would otherwise meet a taken name.
        options.setAskForPermission(false);
        QVariantMap settings = options.imageProcessingSettings();
        settings.insert(kQXZevraneBatchSettingsSharpeningLevel, level);
        // A preset that cannot be found must neither fail the item nor add a layer.
        settings.insert(kQXBatchSettingsPresetUUID, QStringLiteral("NO-SUCH-PRESET"));
        options.setImageProcessingSettings(settings);
        controller->setImageUrls(urlsOf({source}));
        controller->setBatchOptions(options);
        const RunRecord record = run(*controller);
        EXPECT_TRUE(record.finished);
        // value(0) gives an empty optional if nothing was recorded, where an index would run past
        // the end.
        EXPECT_FALSE(record.errors.value(0).has_value());
        // After a run that finishes, the controller still holds its processor; after a cancelled
        // one it does not.
        const auto processor = controller->imageProcessor();
        ASSERT_NE(processor, nullptr);
        // Loading the same file without batch settings gives the number of layers to compare with,
        // so the test does not depend on how many a plain load creates.
        const auto plain = QXRavxProcessor::create<QXZivezor18Processor>();
        bool loaded = false;
        plain->loadImageFromURLs({source}, false, [&](auto, auto, auto, auto, auto, auto) { loaded = true; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return loaded; }, 20000));
        // Sharpening adds exactly one layer. It is put last and made the active one.
        EXPECT_EQ(processor->layers().size(), plain->layers().size() + (level ? 1 : 0));
        if (level) {
            EXPECT_EQ(std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer()), processor->layers().last());
        }
    }
}

TEST_F(BatchRunTest, AnUnreadableFileEndsItsItemAndTheRunGoesOn)
{
    const QString broken = file(QStringLiteral("broken.jpg"));
    // Random bytes under an image name: the file exists and can be opened, but not decoded.
    ASSERT_TRUE(fixtures::writeBytes(broken.toStdString(), fixtures::garbage(2000, 7)));
    const QString good = writeJpeg(QStringLiteral("good.jpg"), 60, 60);
    auto controller = Controller::create();
    controller->setImageUrls(urlsOf({broken, good}));
    controller->setBatchOptions(jpegOptionsInto(outputFolder()));
    const RunRecord record = run(*controller);
    // "Finished" means that the run reached the end of its list, not that each item succeeded.
    EXPECT_TRUE(record.finished);
    // Must be an ASSERT, as the errors are read by index below.
    ASSERT_EQ(record.ends, (QList<qint64>{0, 1}));
    ASSERT_TRUE(record.errors[0].has_value());
    EXPECT_EQ(record.errors[0]->domain(), Controller::ErrorDomain);
    EXPECT_EQ(record.errors[0]->code(), Controller::ImageReadingError);
    EXPECT_EQ(record.errors[0]->localizedDescription(), Controller::kImageReadingErrorText);
    EXPECT_FALSE(record.errors[1].has_value());
    EXPECT_TRUE(QFileInfo::exists(QDir(outputFolder()).filePath(QStringLiteral("good.jpg"))));
}

TEST_F(BatchRunTest, CancellingMidRunCompletesOnceAndReleasesTheProcessors)
{
    // Five larger images, so that items are still waiting when the cancel arrives after the first.
    QStringList sources;
    for (int i = 0; i < 5; ++i)
        sources << writeJpeg(QStringLiteral("p%1.jpg").arg(i), 300, 200);
    auto controller = Controller::create();
    controller->setImageUrls(urlsOf(sources));
    controller->setBatchOptions(jpegOptionsInto(outputFolder()));
    // Weak, so that watching the processor does not keep it alive.
    std::weak_ptr<QXRavxProcessor> processor;
    int cancelBlocks = 0;
    controller->setCancelProcessBlock([&] { ++cancelBlocks; });
    const RunRecord record = run(*controller, [&](qint64 index, bool*) {
        if (index != 0)
            return;
        // From the main thread while the next item is on its way.
        qxdispatch::asyncMain([&] {
            // Taken before the cancel, since the controller gives up its processor on cancelling
            // and there would be nothing left to watch.
            processor = controller->imageProcessor();
            controller->cancelProcessing();
        });
    });
    EXPECT_EQ(record.completions, 1);
    EXPECT_FALSE(record.finished);
    EXPECT_EQ(cancelBlocks, 1);
    // At least one item must be left without an end, or the cancel came too late to prove
    // anything.
    EXPECT_LT(record.ends.size(), sources.size());
    EXPECT_EQ(controller->imageProcessor(), nullptr);
    // Polled for up to five seconds, as work under way may hold the processor a little longer than
    // the controller does.
    EXPECT_TRUE(testsupport::waitUntil([&] { return processor.expired(); }, 5000));
}

// The same cleaning as in the naming tests, checked here on disk, where a separator left in a name
// would choose another folder.
TEST_F(BatchRunTest, NamingTextNeverLeavesTheFolder)
{
    const QString source = writeJpeg(QStringLiteral("photo.jpg"), 60, 60);
    const QString out = outputFolder();
    QXBatchOptions options = jpegOptionsInto(out);
    options.prefixNamingOptions().setStringValue(QStringLiteral("a/../b"));
    // Taken as a path, this would climb out of the output folder and end in a file whose name ends
    // in "x.jpg".
    options.suffixNamingOptions().setStringValue(QStringLiteral("/../../x"));
    auto controller = Controller::create();
    controller->setImageUrls(urlsOf({source}));
    controller->setBatchOptions(options);
    EXPECT_TRUE(run(*controller).finished);
    const QStringList written = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    EXPECT_FALSE(written.first().contains(QStringLiteral("..")));
    // Looks in the parent folder for such a file. The pattern does not match photo.jpg.
    EXPECT_TRUE(QDir(QFileInfo(out).absolutePath()).entryList({QStringLiteral("*x.jpg")}, QDir::Files).isEmpty());
}

TEST_F(BatchRunTest, LinksInTheOutputFolderAreNeverWrittenThrough)
{
    const QString source = writeJpeg(QStringLiteral("photo.jpg"), 60, 60);
    const QString out = outputFolder();
    const QString elsewhere = QDir(QFileInfo(out).absolutePath()).filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // True only when all the bytes were accepted, so a setup that failed halfway stops the test at
    // its ASSERT.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto in = [&](const QString& name) { return QDir(out).filePath(name); };
    // A fresh controller for each answer. True when the run finished with one item ended; an error
    // on that item is reported here and fails the test.
    const auto runWith = [&](Prompt::Answer answer) {
        auto controller = Controller::create();
        controller->setNameClashPrompt(std::make_shared<batchtest::ScriptedPrompt>(Prompt::Result{answer, false}));
        controller->setImageUrls(urlsOf({source}));
        controller->setBatchOptions(jpegOptionsInto(out));
        const RunRecord record = run(*controller);
        for (const auto& error : record.errors)
            EXPECT_FALSE(error.has_value()) << error->localizedDescription().toStdString();
        return record.finished && record.errors.size() == 1;
    };

    // Keep both: a link to nothing outside, named "photo 2.jpg", is a taken name like any other.
    ASSERT_TRUE(write(in(QStringLiteral("photo.jpg")), "old"));
    // The link's target does not exist. A plain existence check follows links and would call
    // "photo 2.jpg" free; writing there would then create planted.jpg in the other folder.
    ASSERT_TRUE(QFile::link(QDir(elsewhere).filePath(QStringLiteral("planted.jpg")), in(QStringLiteral("photo 2.jpg"))));
    EXPECT_TRUE(runWith(Prompt::KeepBoth));
    EXPECT_TRUE(QFileInfo(in(QStringLiteral("photo 3.jpg"))).isFile());
    // The link itself must also survive, neither replaced nor removed.
    EXPECT_TRUE(QFileInfo(in(QStringLiteral("photo 2.jpg"))).isSymLink());
    EXPECT_EQ(read(in(QStringLiteral("photo.jpg"))), "old");
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would be
    // found.
    EXPECT_TRUE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << "nothing was written outside the output folder";

    // Replace over a link to another file of the folder: the link gives way, the file it named stays.
    ASSERT_TRUE(QFile::remove(in(QStringLiteral("photo.jpg"))));
    ASSERT_TRUE(write(in(QStringLiteral("keep.jpg")), "keep"));
    // The target now exists inside the output folder, so writing through the link would overwrite
    // keep.jpg.
    ASSERT_TRUE(QFile::link(in(QStringLiteral("keep.jpg")), in(QStringLiteral("photo.jpg"))));
    EXPECT_TRUE(runWith(Prompt::Replace));
    EXPECT_FALSE(QFileInfo(in(QStringLiteral("photo.jpg"))).isSymLink());
    // "keep" is 4 bytes long, so a larger file has to be the exported image.
    EXPECT_GT(QFileInfo(in(QStringLiteral("photo.jpg"))).size(), 4);
    EXPECT_EQ(read(in(QStringLiteral("keep.jpg"))), "keep");
}

// A JPEG 49 wide fails although its height is 60, while 50×50 passes, so 50 is the smallest width
// accepted. The 49×10 image passes under its .qrk extension. A missing file and a folder pass too:
// with no size to judge, the check does not refuse them.
TEST_F(BatchRunTest, ValidatesImageSizes)
{
    const struct {
        QString path;
        bool valid;
    } cases[] = {
        {writeJpeg(QStringLiteral("small.qrk"), 49, 10), true},
        {writeJpeg(QStringLiteral("narrow.jpg"), 49, 60), false},
        {writeJpeg(QStringLiteral("square.jpg"), 50, 50), true},
        {file(QStringLiteral("missing.jpg")), true},
        {QString::fromStdString(folder.path()), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QXBatchHelper::validateSizeForPath(c.path), c.valid) << c.path.toStdString();
}
