/*
 * Gives each test a fresh document controller and puts back the program-wide state it touches: the
 * container folder, the user settings, the resource path and the ending for failed loads. SetUp
 * records the old values before changing them, and TearDown closes the documents before it
 * restores anything. The helpers that open, reopen and export run the event loop until a condition
 * holds or a time limit passes, then check the outcome themselves. An alert raised during a load
 * is closed by the wait, so it ends the wait early.
 */
#include "MainViewTestSupport.h"

#include "Classes/Application/MainView/StartScreen/QXOnboardingViewController.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXUserDefaults.h"
#include "fixtures/Fixtures.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QUrl>

namespace mainviewtest {

void MainViewTest::SetUp()
{
    static const bool styled = (QXApplicationAppearance::apply(), true); // the application's dark look, once
    Q_UNUSED(styled);
    qxfile::setContainerDirectory(container.path());
    // The copy is taken before the three window keys are removed below, so TearDown can bring
    // those back too.
    auto& defaults = QXUserDefaults::standard();
    for (const QString& key : defaults.keys())
        settingsBefore.insert(key, defaults.value(key));
    for (const QString& key : { QXWindow::kQXCachedWindowSizeKey, QXWindow::kQXWindowSizeBeforeCloseKey, QXWindow::kQXFirstLaunchKey })
        QXUserDefaults::standard().remove(key);
    originalResources = QXBundle::appBundle().resourcePath();
    // The callbacks for a failed load and for quitting do nothing, so a test can go through either
    // case and still check the result afterwards.
    QXDocument::setLoadFailureEnding([](QXDocument&) { });
    controller = std::make_unique<QXZevDocumentController>();
    controller->setPluginMode(false);
    controller->setQuitApplication([] { });
}

void MainViewTest::TearDown()
{
    dismissAlert();
    // The loop runs over a copy because closing a document may change the controller's own list.
    // The copy also keeps each document alive until its close() has returned.
    for (const auto& document : std::vector(controller->documents()))
        document->close();
    // Events queued by the closing get their turn while the controller still exists; it is
    // destroyed only after that.
    testsupport::spinEventLoop(20);
    controller.reset();
    QXBundle::appBundle().setResourcePath(originalResources);
    QXDocument::setLoadFailureEnding({});
    qxfile::setContainerDirectory({});
    auto& defaults = QXUserDefaults::standard();
    // Restoring takes two passes. This one removes keys the test added; the next writes the
    // recorded values back, which covers keys that were changed as well as those removed.
    for (const QString& key : defaults.keys())
        if (!settingsBefore.contains(key))
            defaults.remove(key);
    for (auto it = settingsBefore.cbegin(); it != settingsBefore.cend(); ++it)
        defaults.setValue(it.key(), it.value());
}

std::shared_ptr<QXDocument> MainViewTest::openStartScreen()
{
    // Not a first run unless the test wrote settings of its own: the main view takes a
    // first run into onboarding.
    if (!QFile::exists(QXOnboardingViewController::settingsPlistPath()))
        QXOnboardingViewController::setSavedSettings({ { QXOnboardingViewController::kOnboardingAlreadyShownKey, true } });
    return controller->openUntitledDocumentAndDisplay(true, nullptr);
}

QString MainViewTest::writeJpeg(const QString& name, int width, int height) const
{
    const QString path = QDir(folder.path()).filePath(name);
    // EXPECT reports a failed write but does not return, so the path is handed back either way.
    // ASSERT would not compile here, as it needs a function returning void.
    EXPECT_TRUE(fixtures::writeJpeg(path.toStdString(), width, height, fixtures::gradient(width, height)));
    return path;
}

std::shared_ptr<QXDocument> MainViewTest::openFile(const QString& path)
{
    const auto document = openStartScreen();
    if (!document)
        return nullptr;
    controller->applicationOpenFiles({ path });
    // The order in the condition matters: dismissAlert closes a box as a side effect and is
    // reached only while the document is not loaded. The wait can end by loading, by an alert or
    // by timeout, so the next line asks again.
    testsupport::waitUntil([&] { return document->documentLoaded() || dismissAlert(); }, 15000);
    return document->documentLoaded() ? document : nullptr;
}

std::shared_ptr<QXDocument> MainViewTest::openImage(int width, int height)
{
    return openFile(writeJpeg(QStringLiteral("image.jpg"), width, height));
}

void MainViewTest::useSampleFolder(const std::map<QString, QByteArray>& samples)
{
    // Links every shipped entry except the sample folder, which is built new, so the rest of the
    // resources stays reachable under the new path.
    const QDir shipped(originalResources);
    for (const QString& entry : shipped.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry != QStringLiteral("Sample Image"))
            QFile::link(shipped.filePath(entry), QDir(resources.path()).filePath(entry));
    const QDir own(resources.path());
    own.mkpath(QStringLiteral("Sample Image"));
    for (const auto& [name, bytes] : samples) {
        QFile file(own.filePath(QStringLiteral("Sample Image/") + name));
        // A failure here leaves the function before the resource path is switched, so the bundle
        // never points at a half-filled folder.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QXBundle::appBundle().setResourcePath(resources.path());
}

std::shared_ptr<QXDocument> saveAndReopen(QXZevDocumentController& controller, const std::shared_ptr<QXDocument>& document,
                                          const QString& package)
{
    QXError error;
    if (!document->writeToURL(QUrl::fromLocalFile(package), QXDocument::kQXProjectDocumentType, &error)) {
        ADD_FAILURE() << "not saved: " << error.localizedDescription().toStdString();
        return nullptr;
    }
    // Counted before the open request: the saved document stays open, so the project has arrived
    // once the count exceeds this, for example 2 after 1. The last entry is then taken as the new
    // one.
    const auto opened = controller.documents().size();
    controller.applicationOpenFiles({ package });
    if (!testsupport::waitUntil([&] { return controller.documents().size() > opened; }, 10000)) {
        ADD_FAILURE() << "the project did not open";
        return nullptr;
    }
    const auto reopened = controller.documents().back();
    testsupport::waitUntil([&] { return reopened->documentLoaded() || dismissAlert(); }, 15000);
    if (!reopened->documentLoaded()) {
        ADD_FAILURE() << "the project did not load";
        return nullptr;
    }
    return reopened;
}

bool dismissAlert()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            // One call closes one box, so several open alerts need several calls.
            box->close();
            return true;
        }
    return false;
}

QImage exportedImage(const std::shared_ptr<QXDocument>& document)
{
    QImage image;
    bool done = false;
    // The image arrives through a callback, so the loop runs until `done` is set. The separate
    // flag lets a null result end the wait as well. Converting to RGB32 gives callers one pixel
    // format to compare, whatever the renderer delivers.
    document->generateImageForExport(
        [&](QImage result) {
            image = result.convertToFormat(QImage::Format_RGB32);
            done = true;
        },
        QSizeF(), QXImageColorSpaceSRGB, 8);
    testsupport::waitUntil([&] { return done; }, 15000);
    return image;
}

QString screenshotPath(const QString& name)
{
    return QDir(testsupport::screenshotFolder()).filePath(name);
}

} // namespace mainviewtest
