// Denoise mode as a user waits for it, through the real window on the offscreen platform, on a
// 24 MP JPEG:
//   UI/DenoiseAmount  the amount slider moved, until the canvas has shown the working copy's new
//                     preview and painted it
//   UI/DenoiseApply   Done, until the "Denoise Layer" is in the document and the mode is left
#include "Classes/Application/Controllers/QXZevDocumentController.h"
#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Application/MainView/RightPanel/QXOptionSegmentViewController.h"
#include "Classes/Application/MainView/StartScreen/QXOnboardingViewController.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXModes.h"
#include "Classes/Tools/Denoise/QXDenoiseModeViewController.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "BenchInputs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

template <class Done> bool waitFor(Done done, int ms = 60000)
{
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

struct DenoiseWindow {
    QXZevDocumentController controller;
    std::shared_ptr<QXDocument> document;

    DenoiseWindow()
    {
        QXOnboardingViewController::setSavedSettings({ { QXOnboardingViewController::kOnboardingAlreadyShownKey, true } });
        controller.setPluginMode(false);
        controller.setQuitApplication([] { });
        controller.openUntitledDocumentAndDisplay(true, nullptr);
        controller.openDocumentWithContentsOfURL(QUrl::fromLocalFile(QString::fromStdString(bench::in24Jpeg())), true, {});
        waitFor([&] {
            document = controller.currentMainModel();
            return document && document->documentLoaded() && document->appState()->currentMode() == QXModeHand;
        });
        if (auto* window = mainView() ? mainView()->window() : nullptr)
            window->resize(1780, 1213);
        waitFor([] { return false; }, 2000);
    }

    QXMainViewController* mainView() const
    {
        return document ? dynamic_cast<QXMainViewController*>(document->mainViewController()) : nullptr;
    }
    QXPreviewViewController* canvas() const
    {
        return mainView() ? dynamic_cast<QXPreviewViewController*>(mainView()->previewHandler()) : nullptr;
    }
    QXDenoiseModeViewController* bar() const
    {
        auto* option = mainView() ? dynamic_cast<QXOptionSegmentViewController*>(mainView()->optionHandler()) : nullptr;
        return option ? dynamic_cast<QXDenoiseModeViewController*>(option->currentContainer()) : nullptr;
    }
    QXDenoiseModeViewController* enter()
    {
        document->appState()->transitStartWithRelease(QXModeDenoise);
        QXDenoiseModeViewController* shown = nullptr;
        waitFor([&] { return (shown = bar()) && shown->tuned(); });
        waitFor([] { return false; }, 1500);
        return shown;
    }
};

DenoiseWindow& window()
{
    static DenoiseWindow instance;
    return instance;
}

void BM_DenoiseAmount(benchmark::State& state)
{
    DenoiseWindow& w = window();
    QXDenoiseModeViewController* bar = w.enter();
    QXPreviewViewController* canvas = w.canvas();
    if (!bar || !canvas) {
        state.SkipWithError("denoise mode not entered");
        return;
    }
    int value = 50;
    for (auto _ : state) {
        value = value == 50 ? 70 : 50;
        const auto before = canvas->counters().lowResShown + canvas->counters().fullShown;
        QElapsedTimer timer;
        timer.start();
        bar->amountDidChange(value);
        const bool shown = waitFor([&] { return canvas->counters().lowResShown + canvas->counters().fullShown > before; }, 5000);
        const quint64 frames = canvas->imageView()->paintedFrameCount();
        const bool painted = shown && waitFor([&] { return canvas->imageView()->paintedFrameCount() > frames; }, 2000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!painted) {
            state.SkipWithError("no preview was painted");
            break;
        }
        // The full-quality pass after it is not what the slider waits for.
        waitFor([] { return false; }, 300);
    }
    bar->cancelButtonClick();
    waitFor([&] { return w.document->appState()->currentMode() == QXModeHand; });
}
BENCHMARK(BM_DenoiseAmount)->Name("UI/DenoiseAmount")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_DenoiseApply(benchmark::State& state)
{
    DenoiseWindow& w = window();
    for (auto _ : state) {
        QXDenoiseModeViewController* bar = w.enter();
        if (!bar) {
            state.SkipWithError("denoise mode not entered");
            break;
        }
        const auto layers = w.document->imageProcessor()->layers().size();
        QElapsedTimer timer;
        timer.start();
        bar->btnDonePressed();
        const bool done = waitFor([&] {
            return w.document->appState()->currentMode() == QXModeHand && w.document->imageProcessor()->layers().size() > layers;
        }, 120000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!done) {
            state.SkipWithError("the denoise layer never came");
            break;
        }
        waitFor([] { return false; }, 1000);
    }
}
BENCHMARK(BM_DenoiseApply)->Name("UI/DenoiseApply")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
