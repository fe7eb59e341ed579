/*
 * Gives canvas tests a real document on a generated JPEG, shown by the canvas controller in a
 * window, with time moved by hand. SetUp fills the shared registries and installs the manual
 * clock; openDocument then builds document, window and controller and waits for the load. TearDown
 * takes these down and puts the clock, container directory and load-failure hook back to empty.
 * lightFilter and exposure go through the open document's processor, so they need openDocument to
 * have run first.
 */
#include "tests/AppCanvas/PreviewTestSupport.h"

#include "Classes/Canvas/Preview/QXCanvasRegistration.h"
#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/Document/Periphery/QXDocumentPeripheryRegistration.h"
#include "Classes/Document/QXZevDocument.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Platform/QXFileManager.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/QXCoreInjectorService.h"
#include "tests/common/TestSupport.h"

#include <QVBoxLayout>

namespace previewtest {

void PreviewTest::SetUp()
{
    QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
    qxfile::setContainerDirectory(container.path());
    QXBundle::appBundle().setResourcePath(testsupport::sourceDir() + QStringLiteral("/Resources"));
    QXIPEffectsProvider::sharedEffectsProvider();
    qxcommands::registerCommandClasses();
    qxdocumentperiphery::registerPeripheryClasses();
    qxcanvas::registerCanvasClasses(QXInjectorService::shared());
    QXDocument::setLoadFailureEnding([](QXDocument&) { });
    QXPreviewClock::setShared(&clock);
}

void PreviewTest::TearDown()
{
    preview.reset();
    window.reset();
    if (document)
        document->close();
    document.reset();
    testsupport::spinEventLoop(20);
    // The clock is a member of this fixture, so the shared pointer to it must be cleared before
    // the fixture is destroyed.
    QXPreviewClock::setShared(nullptr);
    QXDocument::setLoadFailureEnding({});
    qxfile::setContainerDirectory({});
}

QString PreviewTest::writeJpeg(const QString& name, int width, int height, const fixtures::Exif& exif)
{
    const QString path = QString::fromStdString(folder.file(name.toStdString()));
    EXPECT_TRUE(fixtures::writeJpeg(path.toStdString(), width, height, pictureToOpen ? pictureToOpen : fixtures::gradient(width, height), exif));
    return path;
}

std::shared_ptr<QXDocument> PreviewTest::openDocument(int width, int height, const fixtures::Exif& exif)
{
    document = QXDocument::create<QXZevDocument>();
    window = std::make_unique<QWidget>();
    window->resize(640, 440);
    preview = QXInjectorService::shared().makeInstanceByProtocol<QXPreviewProtocol>(document);
    // The locator hands back the protocol type, while tests need the concrete class. This raw
    // pointer owns nothing; preview keeps the object alive.
    controller = dynamic_cast<QXPreviewViewController*>(preview.get());
    EXPECT_TRUE(controller);
    if (!controller)
        return document;
    controller->previewShown = previewShownDuringOpen;
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller->view());
    window->show();
    document->setURL(QUrl::fromLocalFile(writeJpeg(QStringLiteral("picture.jpg"), width, height, exif)));
    document->addWindowController(window.get());
    // A timeout does not stop here: the check after it records the failure and the test goes on.
    testsupport::waitUntil([&] { return document->documentLoaded(); }, 15000);
    EXPECT_TRUE(document->documentLoaded());
    // The workspace's changes make low-resolution passes; their full pass follows 0.2 s later.
    step(0.3);
    return document;
}

void PreviewTest::settle()
{
    const auto processor = document ? document->imageProcessor() : nullptr;
    // Three quiet turns in a row are needed, and a busy one starts the count again: quiet, quiet,
    // busy, then three quiet makes six turns. Without a document there is no processor to ask, so
    // three turns end it.
    for (int quiet = 0; quiet < 3;) {
        testsupport::spinEventLoop(30);
        const bool busy = processor && processor->isProcessing();
        quiet = busy ? 0 : quiet + 1;
    }
}

void PreviewTest::step(double seconds)
{
    settle();
    clock.advance(seconds);
    settle();
}

std::shared_ptr<QXIPLayer> PreviewTest::lightFilter()
{
    const auto processor = document->imageProcessor();
    const auto top = processor->activeIPLayer();
    // An existing layer is used again, so repeated calls do not stack up adjustments.
    for (const auto& layer : top->layers())
        if (layer->identifier() == QStringLiteral("LightAdjustmentLayer"))
            return layer;
    const auto filter = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(
        QStringLiteral("LightAdjustmentLayer"), top);
    top->addLayer(filter);
    settle();
    return filter;
}

// Asking for the effect also adds the light layer when it is absent. Null means the layer holds no
// exposure effect.
std::shared_ptr<QXIPEffect> PreviewTest::exposure()
{
    for (const auto& effect : lightFilter()->effects())
        if (effect->identifier() == QStringLiteral("RAVXExposureEffect"))
            return effect;
    return nullptr;
}

} // namespace previewtest
