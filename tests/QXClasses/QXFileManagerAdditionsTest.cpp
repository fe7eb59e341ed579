/*
 * Checks the listing of a folder's files as full paths, oldest modification first. Equal times are
 * ordered by name, and a missing folder gives an empty list.
 */
#include "Frameworks/QXClasses/QXFileManagerAdditions.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(QXFileManagerAdditions, FilesSortedByModificationDateOldestFirst)
{
    QTemporaryDir folder;
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    const struct {
        const char* name;
        // Seconds after the base time. Both ties have 10 and are created with b first, so creation
        // order cannot produce the expected a, b.
        int ageOffset;
    } entries[] = { { "newest", 30 }, { "oldest", 0 }, { "b-tie", 10 }, { "a-tie", 10 } };
    for (const auto& entry : entries) {
        QFile file(folder.filePath(entry.name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(base.addSecs(entry.ageOffset), QFileDevice::FileModificationTime));
    }
    // A hidden subfolder must not show up among the files.
    ASSERT_TRUE(QDir(folder.path()).mkdir(".hidden"));
    const QStringList expected { folder.filePath("oldest"), folder.filePath("a-tie"),
        folder.filePath("b-tie"), folder.filePath("newest") };
    EXPECT_EQ(filesSortedByModDateFromDir(folder.path()), expected);
    EXPECT_TRUE(filesSortedByModDateFromDir(folder.filePath("missing")).isEmpty());
}
