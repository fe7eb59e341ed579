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
    EXPECT_EQ(photoshop.imagePath(), "/tmp/host.tiff");
    EXPECT_EQ(photoshop.presetPath(), "/tmp/p.qtp");
    EXPECT_EQ(photoshop.originalImageName(), "Beach.psd");
    EXPECT_TRUE(photoshop.isProcessAutomatically());
    EXPECT_FALSE(photoshop.psSmartObjectDataExists());

    // The launcher's form: several images, or the preset export.
    const QXSPluginModeManager lightroom(
        { "app", "/a.dng", "/b.dng", "-QXLightroomPluginOwner", "-QXPluginMode" });
    EXPECT_EQ(lightroom.pluginOwner(), QXSPluginModeManager::Lightroom);
    EXPECT_EQ(lightroom.imagePaths(), (QStringList { "/a.dng", "/b.dng" }));
    const QXSPluginModeManager exporting(
        { "app", "-QXExportPresets", "/tmp/groups.plist", "-QXLightroomPluginOwner", "-QXPluginMode" });
    EXPECT_EQ(exporting.exportPresetsPath(), "/tmp/groups.plist");
    EXPECT_TRUE(exporting.imagePaths().isEmpty());

    // A plain start; a value flag at the very end takes nothing.
    const QXSPluginModeManager plain({ "app", "-NSDocumentRevisionsDebugMode", "/x.jpg", "-QXPresetPath" });
    EXPECT_FALSE(plain.isPluginMode());
    EXPECT_EQ(plain.imagePath(), "/x.jpg");
    EXPECT_TRUE(plain.presetPath().isEmpty());
    EXPECT_FALSE(QXSPluginModeManager({}).isPluginMode());
}
