/*
 * Builds a complete small document for the layer tests and offers short ways to read and drive it.
 * The constructor registers the services and commands, gives one history to both processor and
 * document, adds the layers and settles, so a test begins at rest. Tests then change the processor
 * or its layers, call settle and compare layers, active index or history level. The helpers beside
 * it make the source picture and pick up message boxes.
 */
#pragma once

// The layer panel's fixture: the application's own document and command layer over the real
// processor and history, with three layers on a small colourful picture, in the hand mode.

#include "Classes/Commands/QXCommandsRegistration.h"
#include "tests/common/MouseSupport.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Layers/QXLayerListViewController.h"
#include "Classes/Layers/QXLayerMenuController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/QXCoreInjectorService.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "ravx/processor/ImageLayer.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QColor>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <memory>

namespace layerstest {

// Hue runs along x and brightness falls along y, so neighbouring areas differ in colour. At 96 by
// 64, the pixel (48, 32) has hue 48 / 96 = 0.5 and value 0.95 - 0.5 * 32 / 64 = 0.7. Hue stays
// below 1, as x ends at width - 1.
inline std::shared_ptr<QXIPImageLayer> pictureLayer(int width = 96, int height = 64)
{
    auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { width, height });
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QColor c = QColor::fromHsvF(float(x) / float(width), 0.7f, 0.95f - 0.5f * float(y) / float(height));
            data->at(x, y) = ravx::PixelRGB<float> { float(c.redF()), float(c.greenF()), float(c.blueF()) };
        }
    return std::make_shared<QXIPImageLayer>(std::make_shared<ravx::ImageLayer>(ravx::Image::create(data)));
}

struct LayersDocument {
    LayersDocument()
    {
        // Resource path, service locator and registrations are set up before the document is
        // created.
        QXBundle::appBundle().setResourcePath(testsupport::sourceDir() + QStringLiteral("/Resources"));
        QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
        qxcommands::registerCommandClasses();
        QXLayerListViewController::registerWithLocator(QXInjectorService::shared());
        history = std::make_shared<QXHistoryManager>();
        processor = QXRavxProcessor::create();
        processor->setHistoryManager(history);
        processor->setInitialLayer(pictureLayer());
        processor->createLayer();
        // Inserted at 1 and then at 2, each on top of the layers so far, so the last in the list
        // is the top layer.
        processor->createLayerAtIndex(1);
        processor->createLayerAtIndex(2);
        processor->setActiveLayer(processor->layers().last(), true);
        document = QXDocument::create();
        document->setHistoryManager(history);
        document->setImageProcessor(processor);
        state = document->appState();
        window.resize(400, 300);
        window.show();
        state->currentWindow = &window;
        state->transitStartWithRelease(2);
        settle();
        // Read after settling, so steps registered by the setup lie at or below this level.
        startLevel = level();
    }
    ~LayersDocument()
    {
        testsupport::spinEventLoop(10);
        document->close();
    }

    // Lets the history's deferred work and the processor's notifications run.
    void settle()
    {
        // Waits for the history to accept registrations again. The result is dropped, so a wait
        // that runs out shows up in the test's own expectations, not here.
        testsupport::waitUntil([this] { return !history->disableHistoryRegistration(); });
        testsupport::spinEventLoop(30);
    }
    quint64 level() const { return history->currentLevelOfHistory(); }
    // An empty string stands for a level without an action name.
    QString lastStep() const { return history->unlocalizedActionNameOfLevel(level()).value_or(QString()); }
    std::shared_ptr<QXIPLayer> layer(int index) const { return processor->layers().at(index); }
    qint64 activeIndex() const { return processor->indexOfLayer(processor->activeLayer().get()); }
    QXLayerMenuController* menus() { return QXLayerMenuController::layerMenuControllerForDocument(document); }

    std::shared_ptr<QXHistoryManager> history;
    std::shared_ptr<QXRavxProcessor> processor;
    std::shared_ptr<QXDocument> document;
    std::shared_ptr<QXAppStateService> state;
    QWidget window;
    quint64 startLevel = 0;
};

using testsupport::doubleClick;

// The visible message box's text, after closing it; empty when none showed.
inline QString takeAlert(int timeoutMs = 5000)
{
    QString text;
    testsupport::waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                // The text is copied before done() closes the box, as the box may not outlive its
                // closing.
                text = box->text();
                box->done(0);
                return true;
            }
        // False keeps the wait polling until a box shows or the timeout passes; text then stays
        // empty.
        return false;
    }, timeoutMs);
    return text;
}

} // namespace layerstest
