/*
 * Sets up the shared state that document tests run in and opens images in documents with a window.
 * openImage() does not wait, so waitForLoad() has to follow before a test uses the content; when
 * it returns false, visibleMessageBox() may give the alert to answer. The settings are global,
 * which is why TearDown() closes documents before it resets them.
 */
#include "DocumentTestSupport.h"

#include "Classes/Document/QXZevDocument.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Platform/QXFileManager.h"
#include "QXCore/QXCoreInjectorService.h"
#include "tests/common/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>

namespace documenttest {

void DocumentTest::SetUp()
{
    QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
    qxfile::setContainerDirectory(container.path());
    QXDocument::setLoadFailureEnding([](QXDocument&) { });
}

void DocumentTest::TearDown()
{
    if (QMessageBox* box = visibleMessageBox())
        box->close();
    for (const auto& document : QXDocument::openDocuments())
        document->close();
    // Closing may leave events queued; they run here, while the container directory is still set.
    testsupport::spinEventLoop(20);
    QXDocument::setLoadFailureEnding({});
    qxfile::setContainerDirectory({});
}

QString DocumentTest::writeJpeg(const QString& name, int width, int height)
{
    const QString path = file(name);
    EXPECT_TRUE(fixtures::writeJpeg(path.toStdString(), width, height, fixtures::gradient(width, height)));
    return path;
}

std::shared_ptr<QXDocument> DocumentTest::openImage(const QString& path)
{
    std::shared_ptr<QXDocument> document = QXDocument::create<QXZevDocument>();
    document->setURL(QUrl::fromLocalFile(path));
    // The fixture owns the windows, as the document is given only a plain pointer.
    windows.push_back(std::make_unique<QWidget>());
    document->addWindowController(windows.back().get());
    return document;
}

bool DocumentTest::waitForLoad(const std::shared_ptr<QXDocument>& document)
{
    // An alert ends the wait as well, so a failed load returns false without using up the 15
    // seconds.
    testsupport::waitUntil([&] { return document->documentLoaded() || visibleMessageBox(); }, 15000);
    return document->documentLoaded();
}

QMessageBox* visibleMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

bool clickMessageBoxButton(QMessageBox* box, const QString& title)
{
    if (!box)
        return false;
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            button->click();
            return true;
        }
    }
    return false;
}

} // namespace documenttest
