#pragma once

#include "tests/AppMainView/MainViewTestHelpers.h"
#include "tests/AppMainView/MainViewTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include "Classes/Application/MainView/RightPanel/QXOptionSegmentViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXModes.h"
#include "Classes/Service/Settings/QXDenoiseSettings.h"
#include "Classes/Tools/Denoise/QXDenoiseModeViewController.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QDir>
#include <QImage>

#include <cmath>
#include <cstdint>

namespace denoisetest {

// A smooth picture with a fixed grain of ±`grain` (0…1 units), the same on every run.
inline fixtures::Pattern noisy(int width, int height, float grain = 0.04f)
{
    return [width, height, grain](int x, int y) {
        uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        const float n = (float(h % 2001) / 1000.0f - 1.0f) * grain;
        const float r = 0.3f + 0.4f * float(x) / float(width);
        const float g = 0.3f + 0.3f * float(y) / float(height);
        const auto clamp = [](float v) { return std::min(1.0f, std::max(0.0f, v)); };
        return ravx::PixelRGB<float> { clamp(r + n), clamp(g + n), clamp(0.45f + n) };
    };
}

// Mean absolute difference of each pixel's green from the mean of its four neighbours.
inline double grainOf(const QImage& image)
{
    double sum = 0;
    int count = 0;
    for (int y = 1; y + 1 < image.height(); ++y)
        for (int x = 1; x + 1 < image.width(); ++x) {
            const auto g = [&](int px, int py) { return double(qGreen(image.pixel(px, py))); };
            sum += std::abs(g(x, y) - (g(x - 1, y) + g(x + 1, y) + g(x, y - 1) + g(x, y + 1)) / 4);
            ++count;
        }
    return count ? sum / count : 0;
}

// A noisy JPEG with an ISO in its EXIF, loaded in the real window, settled in hand mode.
class DenoiseToolsTest : public mainviewtest::MainViewTest {
protected:
    std::shared_ptr<QXDocument> openNoisy(int iso = 3200, int width = 400, int height = 300)
    {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("noisy.jpg"));
        fixtures::Exif exif;
        exif.iso = iso;
        if (!fixtures::writeJpeg(path.toStdString(), width, height, noisy(width, height), exif))
            return nullptr;
        const auto document = openFile(path);
        if (!document || !mainviewtest::waitForMode(*document->appState(), QXModeHand, 10000))
            return nullptr;
        testsupport::spinEventLoop(50);
        return document;
    }

    // Denoise mode entered and its first preset applied.
    QXDenoiseModeViewController* enterDenoise(const std::shared_ptr<QXDocument>& document)
    {
        auto& state = *document->appState();
        state.transitStartWithRelease(QXModeDenoise);
        if (!mainviewtest::waitForMode(state, QXModeDenoise, 15000))
            return nullptr;
        QXDenoiseModeViewController* bar = nullptr;
        testsupport::waitUntil([&] {
            bar = denoiseBar(document);
            return bar && bar->tuned();
        }, 10000);
        return bar && bar->tuned() ? bar : nullptr;
    }

    static QXDenoiseModeViewController* denoiseBar(const std::shared_ptr<QXDocument>& document)
    {
        auto* view = mainviewtest::mainViewOf(document);
        auto* bar = view ? dynamic_cast<QXOptionSegmentViewController*>(view->optionHandler()) : nullptr;
        return bar ? dynamic_cast<QXDenoiseModeViewController*>(bar->currentContainer()) : nullptr;
    }

    static void settle(const std::shared_ptr<QXDocument>& document)
    {
        const auto history = document->historyManager();
        // Undo and redo wait for the working copy's render: a step is taken only once it is in.
        testsupport::waitUntil([&] {
            return !history->disableHistoryRegistration() && !history->applyingHistoryLevel()
                && history->userInteractionsEnabled();
        }, 10000);
        testsupport::spinEventLoop(100);
    }
};

} // namespace denoisetest
