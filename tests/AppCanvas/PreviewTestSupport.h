#pragma once

#include "tests/AppCanvas/PreviewManualClock.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Document/QXDocument.h"
#include "tests/ravx/fixtures/Fixtures.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QXIPLayer;
class QXIPEffect;

namespace previewtest {

// A document opened from a small synthetic JPEG the way the document controller opens one,
// with the canvas controller made through the locator and shown in a window.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString writeJpeg(const QString& name, int width, int height, const fixtures::Exif& exif = {});
    // Opens, waits for the load and for the first full-quality picture on the canvas.
    std::shared_ptr<QXDocument> openDocument(int width = 240, int height = 160, const fixtures::Exif& exif = {});
    // Turns the event loop until no render or state change is on its way.
    void settle();
    // Waits for the processors' answers, then steps the clock and waits again.
    void step(double seconds);
    std::shared_ptr<QXIPLayer> lightFilter();
    std::shared_ptr<QXIPEffect> exposure();

    // The picture openDocument writes (none: a gradient).
    fixtures::Pattern pictureToOpen;
    // Given to the canvas before openDocument loads, to watch its first pictures.
    std::function<void(bool lowRes)> previewShownDuringOpen;

    fixtures::TempFolder folder;
    QTemporaryDir container { testsupport::containerFolderTemplate() };
    ManualClock clock;
    std::unique_ptr<QWidget> window;
    std::shared_ptr<QXDocument> document;
    std::shared_ptr<QXPreviewProtocol> preview;
    QXPreviewViewController* controller = nullptr;
};

} // namespace previewtest
