#pragma once

// The 24 MP JPEG opened through the real document, processor and canvas controller in a window
// whose fitted preview is 1700 px long; after the load's own refreshes the canvas's delays run
// on a hand-stepped clock. Shared by the benchmarks that time the canvas from an edit to its
// painted frame.
#include "Classes/Canvas/Preview/QXCanvasRegistration.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/Document/Periphery/QXDocumentPeripheryRegistration.h"
#include "Classes/Document/QXZevDocument.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Platform/QXFileManager.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/QXCoreInjectorService.h"
#include "tests/AppCanvas/PreviewManualClock.h"

#include "BenchInputs.h"
#include "BenchWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace canvasbench {

struct DocumentCanvas {
    QTemporaryDir container;
    previewtest::ManualClock clock;
    std::shared_ptr<QXDocument> document;
    std::shared_ptr<QXPreviewProtocol> preview;
    QXPreviewViewController* controller = nullptr;
    std::unique_ptr<QWidget> window;
    bool shown = false;

    static bool waitFor(const std::function<bool()>& done, int ms) { return bench::waitFor(done, ms); }

    DocumentCanvas()
    {
        QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
        qxfile::setContainerDirectory(container.path());
        QXIPEffectsProvider::sharedEffectsProvider();
        qxcommands::registerCommandClasses();
        qxdocumentperiphery::registerPeripheryClasses();
        qxcanvas::registerCanvasClasses(QXInjectorService::shared());
        document = QXDocument::create<QXZevDocument>();
        window = std::make_unique<QWidget>();
        window->resize(1780, 1213);
        preview = QXInjectorService::shared().makeInstanceByProtocol<QXPreviewProtocol>(document);
        controller = dynamic_cast<QXPreviewViewController*>(preview.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(controller->view());
        window->show();
        document->setURL(QUrl::fromLocalFile(QString::fromStdString(bench::in24Jpeg())));
        document->addWindowController(window.get());
        waitFor([&] { return document->documentLoaded(); }, 120000);
        // The document places its window by the stored frame: size it for a 1700-px preview again.
        window->resize(1780, 1213);
        controller->imageView()->fitToScreenAnimated(false);
        // The load's own refreshes and backgrounds on the real clock, then time by hand.
        QElapsedTimer quiet;
        quiet.start();
        waitFor([&] { return quiet.elapsed() > 3000; }, 4000);
        QXPreviewClock::setShared(&clock);
        controller->previewShown = [this](bool) { shown = true; };
    }

    // The standard stack's light filter (added when the workspace has none).
    std::shared_ptr<QXIPLayer> lightFilter()
    {
        const auto top = document->imageProcessor()->activeIPLayer();
        for (const auto& layer : top->layers())
            if (layer->identifier() == QStringLiteral("LightAdjustmentLayer"))
                return layer;
        auto light = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(QStringLiteral("LightAdjustmentLayer"), top);
        top->addLayer(light);
        return light;
    }

    // Waits until `changed` holds, then for the frame that paints it.
    bool changedAndPainted(const std::function<bool()>& changed)
    {
        if (!waitFor(changed, 5000))
            return false;
        const quint64 painted = controller->imageView()->paintedFrameCount();
        return waitFor([&] { return controller->imageView()->paintedFrameCount() != painted; }, 2000);
    }

    // Waits for a preview of the refresh pipeline and the frame that paints it.
    bool shownAndPainted()
    {
        return changedAndPainted([&] { return shown; });
    }
};

} // namespace canvasbench
