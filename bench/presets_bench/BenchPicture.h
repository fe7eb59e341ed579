/*
 * Picture does all its work in the constructor: it computes a colour gradient, makes it the
 * initial layer of a new processor, and then turns the event loop until the history accepts
 * registrations. The history and processor are shared pointers, so either may outlive the struct.
 */
#pragma once

// What the presets benchmarks share: waiting on the event loop, and a 1700 × 1133 picture (the
// preview's size) on a processor with its own history, its top layer active.

#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "ravx/processor/ImageLayer.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "bench/support/BenchWait.h"

#include <functional>

namespace presetsbench {

inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000)
{
    return bench::waitFor(done, timeoutMs);
}

struct Picture {
    Picture()
    {
        const int width = 1700, height = 1133;
        auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { width, height });
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Hue grows from left to right, reaching 0.5 at x 850, and brightness falls from
                // 0.9 in the top row to about 0.4 in the bottom one.
                const QColor c = QColor::fromHsvF(float(x) / float(width), 0.6f, 0.9f - 0.5f * float(y) / float(height));
                data->at(x, y) = ravx::PixelRGB<float> { float(c.redF()), float(c.greenF()), float(c.blueF()) };
            }
        history = std::make_shared<QXHistoryManager>();
        processor = QXRavxProcessor::create();
        processor->setHistoryManager(history);
        processor->setInitialLayer(
            std::make_shared<QXIPImageLayer>(std::make_shared<ravx::ImageLayer>(ravx::Image::create(data))));
        // When the initial layer is not taken as the first one, a layer is created, as last()
        // below needs a non-empty list.
        if (!processor->useInitialLayerAsFirst())
            processor->createLayer();
        processor->setActiveLayer(processor->layers().last(), true);
        // The result is ignored, so after a timeout construction still finishes.
        waitFor([this] { return !history->disableHistoryRegistration(); });
    }
    std::shared_ptr<QXHistoryManager> history;
    std::shared_ptr<QXRavxProcessor> processor;
};

} // namespace presetsbench
