#pragma once

#include "Classes/Application/Controllers/QXZevDocumentController.h"
#include "Classes/Document/QXDocument.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

class QXAppStateService;
class QXMainViewController;
class QXWindow;

namespace mainviewtest {

// A synthetic gradient JPEG in `folder` (red rises left to right, green top to bottom).
QString writeGradientJpeg(const QString& folder, const QString& name, int width = 320, int height = 200);
// Screenshots go to the build folder's screenshots/.
QString screenshotPath(const QString& name);
// Runs the loop until the app state stands in `mode` (not in transit); false after the timeout.
bool waitForMode(QXAppStateService& state, quint64 mode, int timeoutMs = 5000);

// The real document controller over real documents, one window each.
class DocumentWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The untitled start-screen document with its window shown.
    std::shared_ptr<QXDocument> openStartScreen();
    // A gradient JPEG opened (into the start-screen document) and loaded in mode 2.
    std::shared_ptr<QXDocument> openImage(int width = 320, int height = 200);
    static QXMainViewController* mainViewOf(const std::shared_ptr<QXDocument>& document);
    static QXWindow* windowOf(const std::shared_ptr<QXDocument>& document);

    std::unique_ptr<QXZevDocumentController> controller;
    QTemporaryDir folder;
};

} // namespace mainviewtest
