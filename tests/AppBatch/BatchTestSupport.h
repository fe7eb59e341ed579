#pragma once

#include "Classes/Batch/QXBatchNameClashPrompt.h"
#include "tests/ravx/fixtures/Fixtures.h"
#include "tests/common/TestSupport.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace batchtest {

// A private container and the core locator for each test, and small image files.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString file(const QString& name) const { return QString::fromStdString(folder.file(name.toStdString())); }
    QString writeJpeg(const QString& name, int width, int height, const fixtures::Exif& exif = {});
    QString writePng(const QString& name, int width, int height);
    QString writeTiff(const QString& name, int width, int height, int depth = 8);
    QString writeDng(const QString& name, int width, int height);
    // A 4-channel separated TIFF.
    QString writeCmykTiff(const QString& name, int width, int height);

    fixtures::TempFolder folder;
    QTemporaryDir container { testsupport::containerFolderTemplate() };
};

// Answers the name-clash question from a script and counts the questions.
class ScriptedPrompt : public QXBatchNameClashPromptProtocol {
public:
    explicit ScriptedPrompt(Result result) : result(result) {}
    Result askAboutExistingName(const QString& name) override
    {
        names << name;
        return result;
    }
    Result result;
    QStringList names;
};

} // namespace batchtest
