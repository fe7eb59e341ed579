// The editing window as a user waits for it, through the real document controller, window,
// main view and canvas on the offscreen platform:
//   UI/OpenToFirstPreview  a 24 MP JPEG from the open command (the file handed to the document
//                          controller) until the canvas has shown its first preview and painted it
#include "MainViewBenchWindow.h"

#include "Classes/Service/Services/QXPreviewProtocol.h"

#include <benchmark/benchmark.h>

namespace {

using mainviewbench::spin;
using mainviewbench::waitFor;

QXPreviewViewController* canvasOf(const std::shared_ptr<QXDocument>& document)
{
    auto* view = dynamic_cast<QXMainViewController*>(document->mainViewController());
    return view ? dynamic_cast<QXPreviewViewController*>(view->previewHandler()) : nullptr;
}

void BM_OpenToFirstPreview(benchmark::State& state)
{
    const QString path = QString::fromStdString(bench::in24Jpeg());
    QXOnboardingViewController::setSavedSettings({ { QXOnboardingViewController::kOnboardingAlreadyShownKey, true } });
    QXZevDocumentController controller;
    controller.setPluginMode(false);
    controller.setQuitApplication([] { });
    for (auto _ : state) {
        const auto startScreen = controller.openUntitledDocumentAndDisplay(true, nullptr);
        spin(100);
        bool shown = false;
        QElapsedTimer timer;
        timer.start();
        controller.openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true, {});
        const bool painted = waitFor([&] {
            const auto document = controller.currentMainModel();
            QXPreviewViewController* canvas = document && document->documentLoaded() ? canvasOf(document) : nullptr;
            if (!canvas)
                return false;
            if (!shown && canvas->counters().lowResShown + canvas->counters().fullShown > 0) {
                shown = true;
                canvas->previewShown = {};
                const quint64 frames = canvas->imageView()->paintedFrameCount();
                // The frame after the preview arrived is the one the user sees.
                return waitFor([&] { return canvas->imageView()->paintedFrameCount() > frames; });
            }
            return shown;
        });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!painted)
            state.SkipWithError("no preview was painted");
        for (const auto& document : std::vector(controller.documents()))
            document->close();
        spin(200);
        Q_UNUSED(startScreen);
    }
}
BENCHMARK(BM_OpenToFirstPreview)->Name("UI/OpenToFirstPreview")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(5);

} // namespace
