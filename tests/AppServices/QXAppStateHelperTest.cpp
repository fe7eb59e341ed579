/*
 * Checks how the panel visibility flags are answered from a property list on disk, from registered
 * user defaults and, failing both, as visible. Each test points the container at its own temporary
 * folder, so the plist is absent at the start and whatever one helper writes can be read back by
 * another.
 */
#include <gtest/gtest.h>

#include "Classes/Service/Services/QXAppStateHelper.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUserDefaults.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

class QXAppStateHelperTest : public ::testing::Test {
protected:
    void SetUp() override { qxfile::setContainerDirectory(container.path()); }
    void TearDown() override { qxfile::setContainerDirectory({}); }
    QTemporaryDir container { testsupport::containerFolderTemplate() };
};

TEST_F(QXAppStateHelperTest, FirstLaunchShowsPanelsAndStoresSingleViewOff)
{
    QXAppStateHelper panels;
    EXPECT_TRUE(panels.presetVisibilityValue());
    EXPECT_TRUE(panels.adjusterVisibilityValue());
    EXPECT_TRUE(panels.layersVisibilityValue());
    EXPECT_TRUE(panels.histogramVisibilityValue());
    EXPECT_TRUE(panels.imageInfoVisibilityValue());
    EXPECT_FALSE(QFile::exists(QXAppStateHelper::panelsPlistPath()));
    // This read is what creates the file: the five reads above leave no plist behind, while single
    // view mode stores its false answer as the only key.
    EXPECT_FALSE(panels.singleViewModeValue());
    const auto stored = QXPropertyList::readFile(QXAppStateHelper::panelsPlistPath());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->toMap(), (QVariantMap { { "kQXSingleViewModeKey", false } }));
}

TEST_F(QXAppStateHelperTest, UserDefaultAnswersUntilTheFileHoldsTheKey)
{
    QXUserDefaults::standard().registerDefaults({ { "QXPresetVisibilityKey", false } });
    QXAppStateHelper panels;
    EXPECT_FALSE(panels.presetVisibilityValue());
    panels.updatePresetVisibilityValue(true);
    EXPECT_TRUE(panels.presetVisibilityValue());

    QXAppStateHelper another; // a second document reads the latest file
    EXPECT_TRUE(another.presetVisibilityValue());
}

TEST_F(QXAppStateHelperTest, UnreadableFileReadsAsEmpty)
{
    QFile f(QXAppStateHelper::panelsPlistPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a plist");
    f.close();
    // The garbage counts as a file without keys, so the flag reads as true. The update then
    // replaces it with a list that a new helper can read.
    QXAppStateHelper panels;
    EXPECT_TRUE(panels.layersVisibilityValue());
    panels.updateLayersVisibilityValue(false);
    EXPECT_FALSE(QXAppStateHelper().layersVisibilityValue());
}
