/*
 * Checks how a host's argument list becomes plug-in mode, owner, image paths and preset path, and
 * how results travel back through the preset file. A manager collects project data in memory,
 * applyPluginMode() writes it with the preset's name and id, and a new manager given the same path
 * reads it again. Cancelling ends the program through a replaceable hook and leaves no preset
 * file.
 */
#include "Frameworks/QXServices/QXSPluginModeManager.h"

#include <gtest/gtest.h>

TEST(QXSPluginModeManager, HostArguments)
{
    // The host filter plug-in's form.
    const QXSPluginModeManager photoshop(
        { "Zevrane 2018", "/tmp/host.tiff", "-QXPresetPath", "/tmp/p.qtp", "-QXPluginOriginalImageName",
            "Beach.psd", "-QXShouldProcessAutomatically", "-QXElementsPluginOwner", "-QXPluginMode" });
    EXPECT_TRUE(photoshop.isPluginMode());
    EXPECT_EQ(photoshop.pluginOwner(), QXSPluginModeManager::PhotoshopElements);
    // The first argument is the program name, so image paths start after it.
    EXPECT_EQ(photoshop.imagePath(), "/tmp/host.tiff");
    EXPECT_EQ(photoshop.presetPath(), "/tmp/p.qtp");
    EXPECT_EQ(photoshop.originalImageName(), "Beach.psd");
    EXPECT_TRUE(photoshop.isProcessAutomatically());
    EXPECT_FALSE(photoshop.psSmartObjectDataExists());
    EXPECT_EQ(photoshop.savePath(), QString()); // no such file

    // The launcher's form: several images, or the preset export.
    const QXSPluginModeManager lightroom(
        { "app", "/a.dng", "/b.dng", "-QXLightroomPluginOwner", "-QXPluginMode" });
    EXPECT_EQ(lightroom.pluginOwner(), QXSPluginModeManager::Lightroom);
    EXPECT_EQ(lightroom.imagePaths(), (QStringList { "/a.dng", "/b.dng" }));
    // The path after the export flag is that flag's value, which is why the image list stays
    // empty.
    const QXSPluginModeManager exporting(
        { "app", "-QXExportPresets", "/tmp/groups.plist", "-QXLightroomPluginOwner", "-QXPluginMode" });
    EXPECT_EQ(exporting.exportPresetsPath(), "/tmp/groups.plist");
    EXPECT_TRUE(exporting.imagePaths().isEmpty());

    // A plain start; a value flag at the very end takes nothing.
    const QXSPluginModeManager plain({ "app", "-NSDocumentRevisionsDebugMode", "/x.jpg", "-QXPresetPath" });
    EXPECT_FALSE(plain.isPluginMode());
    EXPECT_EQ(plain.imagePath(), "/x.jpg");
    EXPECT_TRUE(plain.presetPath().isEmpty());
    // An empty list lacks even the program name and must still be accepted.
    EXPECT_FALSE(QXSPluginModeManager({}).isPluginMode());
}

#include "Platform/QXPropertyList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>

namespace {
// Building a second manager with the same preset path plays the host starting the program again.
QXSPluginModeManager photoshopWith(const QString& image, const QString& preset)
{
    return QXSPluginModeManager({ "app", image, "-QXPresetPath", preset, "-QXPhotoshopPluginOwner", "-QXPluginMode" });
}
// Replaces the old content; the file is flushed and closed when the helper returns, so it can be
// read right away.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

TEST(QXSPluginModeManager, SavePathAndHdrPaths)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("host.tiff");
    writeBytes(image, "x");
    // The link points at a file that is itself accepted, so its refusal comes from being a link.
    ASSERT_TRUE(QFile::link(image, dir.filePath("link.tiff")));
    QDir(dir.path()).mkdir("folder.tiff");

    struct Case {
        QString path;
        bool accepted;
    };
    // Only an existing regular file gives a save path. The folder carries an image suffix to show
    // that the name alone does not decide.
    for (const Case& c : { Case { image, true }, Case { dir.filePath("link.tiff"), false },
             Case { dir.filePath("folder.tiff"), false }, Case { dir.filePath("missing.tiff"), false } }) {
        const QXSPluginModeManager manager({ "app", c.path, "-QXPluginMode" });
        EXPECT_EQ(manager.savePath().isEmpty(), !c.accepted) << c.path.toStdString();
        // A single image leaves nothing for this list, which starts at the second one.
        EXPECT_TRUE(manager.HDRPaths().isEmpty());
    }
    const QXSPluginModeManager brackets({ "app", "/a.tif", "/b.tif", "/c.tif", "-QXLightroomPluginOwner", "-QXPluginMode" });
    // Of three images the first is left out, and the other two keep their order.
    EXPECT_EQ(brackets.HDRPaths(), (QStringList { "/b.tif", "/c.tif" }));
    EXPECT_TRUE(brackets.lightroomExtrasResPath().isEmpty());
}

TEST(QXSPluginModeManager, PresetFileReadAndWritten)
{
    QTemporaryDir dir;
    const QString preset = dir.filePath("p.qtp");

    // First run: no file yet; Apply writes name, id and the stored project.
    QXSPluginModeManager first = photoshopWith(dir.filePath("host.tiff"), preset);
    EXPECT_TRUE(first.isValidConditionsForPSSmartObject());
    EXPECT_FALSE(first.psSmartObjectDataExists());
    // The length is given because the data is binary: 4 leading bytes and 7 for "project" make 11.
    // Nothing reaches the disk until applyPluginMode().
    first.storeSmartPressetData(QByteArray("PK\x03\x04project", 11));
    ASSERT_TRUE(first.applyPluginMode("Golden", "A-1"));

    // Replay: the host handed the same file back.
    const QXSPluginModeManager replay = photoshopWith(dir.filePath("host.tiff"), preset);
    EXPECT_EQ(replay.presetName(), "Golden");
    EXPECT_EQ(replay.presetID(), "A-1");
    EXPECT_TRUE(replay.psSmartObjectDataExists());
    EXPECT_EQ(replay.smartPressetData(), QByteArray("PK\x03\x04project", 11));

    // Without project data; wrong-typed entries are dropped.
    ASSERT_TRUE(QXPropertyList::writeFile(preset, QVariantMap { { "presetName", "Mono" }, { "presetID", 7 } }));
    // The id is a number where a string is expected, so it alone is dropped and the name survives.
    const QXSPluginModeManager plain = photoshopWith(dir.filePath("host.tiff"), preset);
    EXPECT_EQ(plain.presetName(), "Mono");
    EXPECT_TRUE(plain.presetID().isEmpty());
    EXPECT_FALSE(plain.psSmartObjectDataExists());

    // Malformed, and oversized (sparse, never read): ignored.
    writeBytes(preset, "<?xml version=\"1.0\"?><plist><dict><key>presetName");
    EXPECT_TRUE(photoshopWith(dir.filePath("host.tiff"), preset).presetName().isEmpty());
    ASSERT_TRUE(QXPropertyList::writeFile(preset, QVariantMap { { "presetName", "Big" } }));
    QFile big(preset);
    // Stretches a valid list to one byte past the limit, so the name written just before must not
    // come back.
    ASSERT_TRUE(big.resize(QXSPluginModeManager::kMaximumPresetFileSize + 1));
    EXPECT_TRUE(photoshopWith(dir.filePath("host.tiff"), preset).presetName().isEmpty());

    // Lightroom never keeps a project; no preset path, nothing written.
    QXSPluginModeManager lightroom({ "app", "/a.tif", "-QXLightroomPluginOwner", "-QXPluginMode" });
    EXPECT_FALSE(lightroom.isValidConditionsForPSSmartObject());
    // Having no preset path counts as success, since there is nothing to write.
    EXPECT_TRUE(lightroom.applyPluginMode("x", "y"));
    // A preset path that cannot be written: reported.
    QXSPluginModeManager unwritable = photoshopWith("/a.tif", dir.filePath("no/such/folder/p.qtp"));
    // Missing parent folders are not created, so the write fails and the result is false.
    EXPECT_FALSE(unwritable.applyPluginMode("x", "y"));
}

TEST(QXSPluginModeManager, CancelWritesNothingAndEnds)
{
    QTemporaryDir dir;
    const QString preset = dir.filePath("p.qtp");
    int ended = 0;
    // The hook replaces the real ending, which would take the test process with it, and counts the
    // calls.
    QXSPluginModeManager::setTerminatorForTesting([&] { ++ended; });
    QXSPluginModeManager manager = photoshopWith(dir.filePath("host.tiff"), preset);
    manager.storeSmartPressetData("data");
    manager.cancelEditImage();
    // The hook is static and holds a reference to the local counter, so it is removed before the
    // test returns.
    QXSPluginModeManager::setTerminatorForTesting({});
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(QFile::exists(preset));
}

TEST(QXSPluginModeManager, DisplayNameFollowsTheHost)
{
    struct Case {
        QStringList arguments;
        QString title, originalImageName;
    };
    // For the first two owners the original name gets the suffix .tiff, so "Photo.psd" becomes
    // "Photo.tiff" in both fields. Lightroom without an original name takes the image path
    // instead, but only for a TIFF, in either letter case: "IMG.TIF" gives "IMG.tiff", while
    // "IMG.jpg" keeps the given title. With an original name, Lightroom passes it on unchanged and
    // keeps the title. Outside plug-in mode the original name is ignored.
    const Case cases[] = {
        { { "app", "/t/x.tiff", "-QXPluginOriginalImageName", "Photo.psd", "-QXPhotoshopPluginOwner", "-QXPluginMode" },
            "Photo.tiff", "Photo.tiff" },
        { { "app", "/t/x.tiff", "-QXPluginOriginalImageName", "IMG_1.CR2", "-QXElementsPluginOwner", "-QXPluginMode" },
            "IMG_1.tiff", "IMG_1.tiff" },
        { { "app", "/t/IMG.TIF", "-QXLightroomPluginOwner", "-QXPluginMode" }, "IMG.tiff", "IMG.tiff" },
        { { "app", "/t/IMG.jpg", "-QXLightroomPluginOwner", "-QXPluginMode" }, "shown.jpg", "" },
        { { "app", "/t/IMG.TIF", "-QXPluginOriginalImageName", "Host", "-QXLightroomPluginOwner", "-QXPluginMode" },
            "shown.jpg", "Host" },
        { { "app", "/t/IMG.TIF", "-QXPluginOriginalImageName", "Photo.psd" }, "shown.jpg", "" },
    };
    for (const Case& c : cases) {
        // "shown.jpg" is the title that stays when no host rule applies. The result is copied
        // because the manager is a temporary that ends with this statement.
        const auto named = QXSPluginModeManager(c.arguments).displayNameForName("shown.jpg");
        EXPECT_EQ(named.title, c.title) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(named.originalImageName, c.originalImageName) << c.arguments.join(' ').toStdString();
    }
}
