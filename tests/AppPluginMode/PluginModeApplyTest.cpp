/*
 * Exercises the end of a plug-in session, where the edited image replaces the file a host handed
 * over, a preset file may be written, and the editor ends. A manager built from command-line
 * arguments supplies the path, the owner and the preset path. Some tests give applyImage a small
 * picture and get the outcome at once; others give applyPlugin a document and wait on the event
 * loop. Ending the process is replaced by a counter and the TIFF packer by a logging script, so a
 * success, a failure and a cancel can be told apart.
 */
#include "FileSizeLimit.h"

#include "Classes/Document/QXZevDocument.h"
#include "Classes/Export/QXExportHelper.h"
#include "Classes/PluginMode/QXPluginModeApply.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "QXCore/Services/ImageIO/QXImageSource.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetService.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "tests/AppDocument/DocumentTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>

namespace {

using Apply = QXPluginModeApply;
using PM = QXSPluginModeManager;

class PluginModeApplyTest : public documenttest::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The hook is static and captures this fixture, so TearDown has to clear it before the
        // fixture is destroyed.
        PM::setTerminatorForTesting([this] { ++terminated; });
        // A packer that only records how it was called.
        packerLog = file(QStringLiteral("packer.log"));
        const QString packer = file(QStringLiteral("packer.sh"));
        QFile script(packer);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Appends one line of arguments per run. The log comes into being with the first call, so
        // a missing log means the packer was not run.
        script.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(packerLog).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QXExportHelper::setTiffPackerPathForTesting(packer);
    }
    void TearDown() override
    {
        PM::setTerminatorForTesting({});
        QXExportHelper::setTiffPackerPathForTesting({});
        DocumentTest::TearDown();
    }
    // The host's file, as a host hands it over.
    QString hostFile(const QString& name)
    {
        // The content is deliberately no image: reading an image from this path later proves the
        // file was replaced, and finding these bytes proves it was not. EXPECT is used because
        // ASSERT cannot return from a function with a result.
        const QString path = file(name);
        QFile host(path);
        EXPECT_TRUE(host.open(QIODevice::WriteOnly));
        host.write("host bytes");
        return path;
    }
    QString packerCalls() const
    {
        QFile log(packerLog);
        // Trimming removes the newline echo adds, so a single call compares equal to its bare
        // arguments.
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).trimmed() : QString();
    }
    static QImage picture()
    {
        QImage image(40, 30, QImage::Format_RGB888);
        image.fill(QColor(200, 40, 90));
        return image;
    }

    int terminated = 0;
    QString packerLog;
};

// Source properties of a TIFF with compression 8, which is Deflate in the TIFF format.
QVariantMap deflateTiff()
{
    return { { qximageproperty::TIFFDictionary, QVariantMap { { qximageproperty::TIFFCompression, 8 } } } };
}

TEST_F(PluginModeApplyTest, TypeDepthAndPackerFollowTheSource)
{
    struct Case {
        const char* owner;
        QString extension;
        QVariantMap properties;
        QString type; // as read back
        bool packed;
    };
    // The packer runs when three things meet: Lightroom as owner, TIFF as the written type and a
    // Deflate source. The second row changes just the owner and the PNG row just the type. The
    // later TIFF rows have no source compression, so they are not packed either. Extensions are
    // matched without regard to case or a leading dot, and an unknown or empty one gives TIFF.
    const Case cases[] = {
        { "-QXLightroomPluginOwner", "tif", deflateTiff(), "public.tiff", true },
        { "-QXPhotoshopPluginOwner", "tif", deflateTiff(), "public.tiff", false },
        { "-QXLightroomPluginOwner", "JPG", {}, "public.jpeg", false },
        { "-QXLightroomPluginOwner", ".jpg", {}, "public.jpeg", false },
        { "-QXLightroomPluginOwner", "png", deflateTiff(), "public.png", false },
        { "-QXLightroomPluginOwner", "xyz", {}, "public.tiff", false },
        { "-QXLightroomPluginOwner", QString(), {}, "public.tiff", false },
        // Known but not writable: the second try writes TIFF.
        { "-QXLightroomPluginOwner", "dng", {}, "public.tiff", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.owner) + " " + c.extension.toStdString());
        const QString path = hostFile(QStringLiteral("host.img"));
        // The script appends, so a line left from a packed case would otherwise count for this
        // one.
        QFile::remove(packerLog);
        terminated = 0;
        PM manager({ "app", path, c.owner, "-QXPluginMode" });
        int alerts = 0;
        EXPECT_EQ(Apply::applyImage(picture(), c.extension, c.properties, {}, [&] { ++alerts; }, manager),
            Apply::Outcome::Applied);
        const auto written = QXImageSource::createWithPath(path);
        ASSERT_TRUE(written);
        // The file is called host.img throughout, so the type has to come from its content.
        EXPECT_EQ(written->typeIdentifier(), c.type);
        const QVariantMap properties = written->properties().value_or(QVariantMap());
        EXPECT_EQ(properties.value(qximageproperty::PixelWidth).toInt(), 40);
        EXPECT_EQ(properties.value(qximageproperty::PixelHeight).toInt(), 30);
        EXPECT_EQ(packerCalls(), c.packed ? QStringLiteral("-z ") + path : QString());
        EXPECT_EQ(alerts, 0);
        EXPECT_EQ(terminated, 1);
    }
    // Stray punctuation around the extension is dropped: ..tiff! is looked up as tiff.
    EXPECT_EQ(Apply::typeForFileExtension(QStringLiteral("..tiff!")), QStringLiteral("public.tiff"));
}

TEST_F(PluginModeApplyTest, FailedWriteKeepsTheHostFileAndPluginMode)
{
    const QString path = hostFile(QStringLiteral("host.tiff"));
    const QString preset = file(QStringLiteral("p.qtp"));
    // A preset path is given so that the failed write can show the preset file is not made before
    // the image is in place.
    PM manager({ "app", path, "-QXPresetPath", preset, "-QXPhotoshopPluginOwner", "-QXPluginMode" });
    int alerts = 0;

    // No space for the result (a file-size limit stands in for a full disk).
    auto outcome = Apply::Outcome::Applied;
    {
        // 64 bytes cannot hold even a TIFF's tag directory, at 12 bytes a tag. The limit covers
        // the whole process and ends with this block, so the later retry can write.
        const FileSizeLimit full(64);
        outcome = Apply::applyImage(picture(), "tif", {}, {}, [&] { ++alerts; }, manager, "P", "ID");
    }
    EXPECT_EQ(outcome, Apply::Outcome::Failed);
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(terminated, 0);
    EXPECT_FALSE(QFile::exists(preset));
    QFile host(path);
    ASSERT_TRUE(host.open(QIODevice::ReadOnly));
    EXPECT_EQ(host.readAll(), QByteArray("host bytes"));
    // No partial result beside it either.
    EXPECT_EQ(QDir(file(QString())).entryList(QDir::Files | QDir::Hidden), (QStringList { "host.tiff", "packer.sh" }));
    host.close();

    // A link, or nothing handed over: logged only, nothing written, nothing said.
    ASSERT_TRUE(QFile::link(path, file(QStringLiteral("link.tiff"))));
    // The link leads to a perfectly ordinary file; it is refused because the given path is itself
    // a link. The alert count stays at the 1 from the failed write.
    for (const QString& given : { file(QStringLiteral("link.tiff")), QString() }) {
        PM refused({ "app", given, "-QXPluginMode" });
        EXPECT_EQ(Apply::applyImage(picture(), "tif", {}, {}, [&] { ++alerts; }, refused), Apply::Outcome::NoSavePath);
    }
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(terminated, 0);

    // Written after all: the preset file holds the applied preset, then the editor ends.
    EXPECT_EQ(Apply::applyImage(picture(), "tif", {}, {}, [&] { ++alerts; }, manager, "P", "ID"), Apply::Outcome::Applied);
    EXPECT_EQ(terminated, 1);
    const QVariantMap written = QXPropertyList::readFile(preset).value_or(QVariant()).toMap();
    EXPECT_EQ(written.value("presetName").toString(), "P");
    EXPECT_EQ(written.value("presetID").toString(), "ID");
}

// Two runs over one document share the termination counter, which is not reset between them: the
// first waits for 1, the second for 2.
TEST_F(PluginModeApplyTest, ApplyRendersTheDocumentOverTheHostFile)
{
    const QString source = writeJpeg(QStringLiteral("source.jpg"), 120, 80);
    const auto document = openImage(source);
    ASSERT_TRUE(waitForLoad(document));
    const QString path = hostFile(QStringLiteral("host.tiff"));
    const QString preset = file(QStringLiteral("p.qtp"));

    // Lightroom: the source is a JPEG, so the result is one; no project is kept.
    {
        PM lightroom({ "app", path, "-QXLightroomPluginOwner", "-QXPluginMode" });
        QXButton apply;
        // Returns before the image is written and disables the button at once, which blocks a
        // second click meanwhile. The button and the manager are declared in this block so that
        // they outlive the wait below.
        Apply::applyPlugin(*document, &apply, lightroom, QXImageColorSpaceSRGB, 8);
        EXPECT_FALSE(apply.isEnabled());
        ASSERT_TRUE(testsupport::waitUntil([&] { return terminated == 1; }, 20000));
        const auto written = QXImageSource::createWithPath(path);
        ASSERT_TRUE(written);
        // The host's file is named .tiff, yet the result is a JPEG: the type follows the
        // document's source and not the target's name.
        EXPECT_EQ(written->typeIdentifier(), QStringLiteral("public.jpeg"));
        // The limit of 1000 is above both sides, so the image comes back at its full 120 by 80.
        const QImage result = written->thumbnail(1000, false);
        ASSERT_EQ(result.size(), QSize(120, 80));
        const QImage original(source);
        // The gradient came back where it was.
        for (const QPoint p : { QPoint(5, 5), QPoint(60, 40), QPoint(110, 70) })
            EXPECT_NEAR(qGray(result.pixel(p)), qGray(original.pixel(p)), 12);
    }
    // Photoshop with a preset path: the project goes into the preset file, and the applied
    // preset by name and id.
    {
        // The first run left a JPEG here, so the placeholder bytes are put back.
        hostFile(QStringLiteral("host.tiff"));
        const auto presets = QXPresetService::allPresets();
        ASSERT_FALSE(presets.isEmpty());
        const auto layer = std::dynamic_pointer_cast<QXIPLayer>(document->imageProcessor()->activeLayer());
        ASSERT_TRUE(layer);
        // The preset's name and id in the written file are taken from the active layer, so it
        // needs a preset before applying.
        layer->setPresetUUID(presets.first()->uuid());
        PM photoshop({ "app", path, "-QXPresetPath", preset, "-QXPhotoshopPluginOwner", "-QXPluginMode" });
        // The button is optional; null is passed when there is none to disable.
        Apply::applyPlugin(*document, nullptr, photoshop, QXImageColorSpaceSRGB, 16);
        ASSERT_TRUE(testsupport::waitUntil([&] { return terminated == 2; }, 20000));
        const QVariantMap written = QXPropertyList::readFile(preset).value_or(QVariant()).toMap();
        // PK is how a zip archive begins; the project is stored as one inside the property list.
        EXPECT_TRUE(written.value("projectData").toByteArray().startsWith("PK"));
        EXPECT_EQ(written.value("presetID").toString(), presets.first()->uuid());
        EXPECT_EQ(written.value("presetName").toString(), presets.first()->name());
        // A second manager with the same arguments stands for the host opening the file again, and
        // it must find the project just written.
        const PM replay({ "app", path, "-QXPresetPath", preset, "-QXPhotoshopPluginOwner", "-QXPluginMode" });
        EXPECT_TRUE(replay.psSmartObjectDataExists());
    }
}

TEST_F(PluginModeApplyTest, NothingRenderedSaysSoAndApplyStaysUsable)
{
    // A document that never loaded renders nothing.
    const auto document = openImage(file(QStringLiteral("missing.jpg")));
    const QString path = hostFile(QStringLiteral("host.tiff"));
    PM manager({ "app", path, "-QXLightroomPluginOwner", "-QXPluginMode" });
    QXButton apply;
    Apply::applyPlugin(*document, &apply, manager, QXImageColorSpaceSRGB, 16);
    // The failure is reported through the event loop after applyPlugin has returned, so the
    // message box has to be waited for.
    ASSERT_TRUE(testsupport::waitUntil([] { return documenttest::visibleMessageBox() != nullptr; }));
    EXPECT_EQ(documenttest::visibleMessageBox()->text(), QStringLiteral("Image cannot be saved"));
    EXPECT_TRUE(documenttest::clickMessageBoxButton(documenttest::visibleMessageBox(), QStringLiteral("OK")));
    // Enabled again once the message is dismissed, so the user can try once more; the session has
    // not ended.
    EXPECT_TRUE(apply.isEnabled());
    EXPECT_EQ(terminated, 0);
    QFile host(path);
    ASSERT_TRUE(host.open(QIODevice::ReadOnly));
    EXPECT_EQ(host.readAll(), QByteArray("host bytes"));

    QXButton cancel;
    // Cancelling ends the editor through the same counter and needs no successful write first.
    Apply::cancelPlugin(&cancel, manager);
    EXPECT_FALSE(cancel.isEnabled());
    EXPECT_EQ(terminated, 1);
}

} // namespace

namespace {

// Makes the round trip without a preset file: the project is serialized to bytes in memory and
// read into a new document together with the host's image.
TEST_F(PluginModeApplyTest, TheKeptProjectComesBackWithTheHostsImage)
{
    const auto document = openImage(writeJpeg(QStringLiteral("source.jpg"), 120, 80));
    ASSERT_TRUE(waitForLoad(document));
    const QByteArray project = QXPluginModeApply::serializedProject(*document);
    ASSERT_TRUE(project.startsWith("PK"));

    // Same size as the source the project was made from, but a separate file, as a host would
    // supply it.
    const QString hostImage = writeJpeg(QStringLiteral("host.jpg"), 120, 80);
    const auto replay = QXDocument::create<QXZevDocument>();
    EXPECT_TRUE(QXPluginModeApply::readSerializedProject(*replay, project, hostImage));
    // Data that is no project (or a zip with a hostile name) is refused, so the image opens instead.
    const auto broken = QXDocument::create<QXZevDocument>();
    // These bytes begin with a real zip signature, so checking the first letters is not enough;
    // the archive itself has to fail to open. Empty data is refused in the same way.
    EXPECT_FALSE(QXPluginModeApply::readSerializedProject(*broken, QByteArray("PK\x03\x04 not a zip"), hostImage));
    EXPECT_FALSE(QXPluginModeApply::readSerializedProject(*broken, QByteArray(), hostImage));
}

} // namespace
