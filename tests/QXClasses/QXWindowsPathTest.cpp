/*
 * Checks how Windows paths are recognised and how the last component is taken from Windows and
 * other paths. A drive letter and colon followed by either slash, or two leading backslashes, mark
 * a Windows path.
 */
#include "Frameworks/QXClasses/QXWindowsPath.h"

#include <gtest/gtest.h>

TEST(QXWindowsPath, Table)
{
    struct Case {
        const char* path;
        bool windows;
        const char* lastComponent;
    };
    // A trailing separator is ignored, so the folder name "ann" is returned, while a bare root has
    // no component and gives an empty string. "C:file.jpg" lacks the separator after the colon, so
    // it is not recognised and comes back whole.
    const Case cases[] = {
        { "C:\\Users\\ann\\tex.ravxcompressedimagedata", true, "tex.ravxcompressedimagedata" },
        { "d:/photos/a.jpg", true, "a.jpg" },
        { "C:\\Users\\ann\\", true, "ann" },
        { "\\\\server\\share\\lut.cube", true, "lut.cube" },
        { "C:\\", true, "" },
        { "\\\\", true, "" },
        { "C:file.jpg", false, "C:file.jpg" },
        { "/home/ann/a.jpg", false, "a.jpg" },
        { "relative\\mixed/name.png", false, "name.png" },
        { "", false, "" },
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(isWinPath(path), c.windows) << c.path;
        EXPECT_EQ(lastWinPathComponent(path), QString::fromUtf8(c.lastComponent)) << c.path;
    }
}
