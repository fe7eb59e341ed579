#pragma once

#include "Classes/Application/Controllers/QXZevDocumentController.h"
#include "Classes/Document/QXDocument.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace mainviewtest {

// A real document controller over a container of the test's own; documents open in
// real windows on the offscreen platform.
class MainViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The untitled document of the start screen (mode 100).
    std::shared_ptr<QXDocument> openStartScreen();
    // The picture at `path` opened through the start screen's document, as a user opens a file;
    // null when it did not load (an alert it raised is closed).
    std::shared_ptr<QXDocument> openFile(const QString& path);
    // A document with a small gradient JPEG loaded (mode 2); null when it did not load.
    std::shared_ptr<QXDocument> openImage(int width = 320, int height = 200);
    QString writeJpeg(const QString& name, int width = 320, int height = 200) const;
    // Resources beside the shipped ones, with a sample folder holding `samples` (name → bytes).
    void useSampleFolder(const std::map<QString, QByteArray>& samples);

    std::unique_ptr<QXZevDocumentController> controller;
    QTemporaryDir container { testsupport::containerFolderTemplate() };
    QTemporaryDir folder;
    QTemporaryDir resources;
    QString originalResources;
    // The settings as the test found them: put back at its end, so the next test starts where
    // this one did (the shared settings live as long as the program).
    QVariantMap settingsBefore;
};

// The document rendered for export at its own size in sRGB, 8 bits; null after 15 s.
QImage exportedImage(const std::shared_ptr<QXDocument>& document);
// Saves the document as a project package at `package` and opens it again in a window of its
// own, loaded; null, with the reason reported as a failure, when any of that fails.
std::shared_ptr<QXDocument> saveAndReopen(QXZevDocumentController& controller, const std::shared_ptr<QXDocument>& document,
                                          const QString& package);
// Closes any visible message box; true when there was one.
bool dismissAlert();
// build/<preset>/screenshots/<name>.
QString screenshotPath(const QString& name);

} // namespace mainviewtest
