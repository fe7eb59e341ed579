/*
 * Brings up the save notice, the save panel and the window of rejected files, and writes a picture
 * of each to disk. A shot passes when it could be saved; the pictures are not compared with
 * anything.
 */
#include "DocumentTestSupport.h"

#include "Classes/Document/Saving/QXExportDocumentAccessoryController.h"
#include "Classes/Document/Validation/QXContentValidationService.h"
#include "Platform/QXUserDefaults.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>

using namespace documenttest;

namespace {

// build/<preset>/screenshots, beside bin/.
QString screenshotPath(const QString& name)
{
    // Built from the folder of the test program, so the result does not depend on where the tests
    // are started.
    const QString folder = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

bool saveShot(QWidget* widget, const QString& name)
{
    widget->adjustSize();
    // Lets pending layout and paint events run before the widget is drawn.
    testsupport::spinEventLoop(50);
    return widget->grab().save(screenshotPath(name));
}

class DocumentScreenshots : public DocumentTest { };

} // namespace

TEST_F(DocumentScreenshots, SavePanelNoticeAndResultsWindow)
{
    // The notice appears only while this key is unset.
    QXUserDefaults::standard().remove(QXDocument::kQXSaveWarningWasShowKey);
    auto document = openImage(writeJpeg(QStringLiteral("shot.jpg"), 160, 120));
    ASSERT_TRUE(waitForLoad(document));

    document->saveDocumentAs();
    ASSERT_TRUE(document->saveNotice());
    EXPECT_TRUE(saveShot(document->saveNotice(), QStringLiteral("document_save_notice.png")));
    clickMessageBoxButton(document->saveNotice(), QStringLiteral("Continue"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->savePanel(); }));
    auto* accessory = document->documentAccessoryController();
    // The size arrives after the panel opens, so the shot waits for it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return accessory->reportedSize().has_value(); }));
    document->savePanel()->resize(820, 560);
    EXPECT_TRUE(saveShot(document->savePanel(), QStringLiteral("document_save_panel.png")));
    document->savePanel()->reject();

    QXContentValidationService service;
    // None of these files was written, so each check fails and adds to the results.
    for (const QString& name : { QStringLiteral("first.jpg"), QStringLiteral("second.jpg"), QStringLiteral("third.jpg") })
        service.isContentValidAtURL(QUrl::fromLocalFile(file(name)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return service.resultsWindow() != nullptr; }, 3000));
    EXPECT_TRUE(saveShot(service.resultsWindow(), QStringLiteral("document_file_open_results.png")));
    service.resultsWindow()->closeWindow();
}
