/*
 * Checks that a container identifier becomes a folder created under XDG_DATA_HOME, and that one
 * shaped like a path falls back to the default folder.
 */
#include <gtest/gtest.h>

#include "Platform/QXFileManager.h"

#include <QDir>
#include <QTemporaryDir>

TEST(QXFileManagerContainer, IdentifierNamesTheFolderUnderTheDataHome)
{
    QTemporaryDir home;
    const QByteArray savedContainer = qgetenv("ZEVRANE_CONTAINER");
    qunsetenv("ZEVRANE_CONTAINER");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qxfile::configureWithContainerIdentifier("group.com.zevrane.Zevrane2018");
    EXPECT_EQ(qxfile::containerDirectory(), home.path() + "/group.com.zevrane.Zevrane2018");
    EXPECT_TRUE(QDir(home.path() + "/group.com.zevrane.Zevrane2018").exists());
    qxfile::configureWithContainerIdentifier("../escape");
    EXPECT_EQ(qxfile::containerDirectory(), home.path() + "/Zevrane2018") << "a path is not an identifier";
    // The identifier is state shared by the whole process, so it is cleared before later tests
    // run.
    qxfile::configureWithContainerIdentifier({});
    qputenv("ZEVRANE_CONTAINER", savedContainer);
}
