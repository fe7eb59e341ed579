#pragma once

// A small document for the effect-panel tests and the gallery: the real processor over a
// small colourful picture, the real history manager and app state, and a dispatcher that
// records marks, answers as the command layer does (a refused mark consumed without effect,
// a mark without a handler unconsumed) and resets filters as the document does.

#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Panels/Effects/EffectPanel/QXEffectViewModel.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "QXCore/QXCoreInjectorService.h"
#include "ravx/processor/ImageLayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <cmath>
#include <functional>
#include <memory>

namespace effectpanelstest {

inline QString sourceDir()
{
    return QStringLiteral(ZEVRANE_SOURCE_DIR);
}

// A picture whose hue turns across it and whose brightness falls down it, so every colour
// filter changes some pixels.
inline std::shared_ptr<QXIPImageLayer> colourfulPictureLayer(int width = 96, int height = 64)
{
    auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { width, height });
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QColor c
                = QColor::fromHsvF(float(x) / float(width), 0.7f, 0.95f - 0.5f * float(y) / float(height));
            data->at(x, y) = ravx::PixelRGB<float> { float(c.redF()), float(c.greenF()), float(c.blueF()) };
        }
    return std::make_shared<QXIPImageLayer>(std::make_shared<ravx::ImageLayer>(ravx::Image::create(data)));
}

inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class RecordingReaction : public QXUIReactionProtocol {
public:
    bool reactionMark(qint64 mark) override { return reactionMarkWithObject(mark, {}); }
    bool reactionMarkWithObject(qint64 mark, const QVariant& object) override
    {
        marks << mark;
        if (refuse && refuse(mark))
            return true;
        if (mark != 150)
            return false;
        if (const auto layer
            = std::dynamic_pointer_cast<QXIPLayer>(object.value<std::shared_ptr<QXLayerProtocol>>()))
            layer->resetEffectsAndBlendMode();
        return true;
    }
    QList<qint64> marks;
    std::function<bool(qint64)> refuse;
};

class TestDocument : public QObject, public QXEffectPanelsMainModel {
public:
    explicit TestDocument(std::shared_ptr<QXIPImageLayer> picture = colourfulPictureLayer())
    {
        // As the application does first: its locator stands on the core's (taken at first use only).
        QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
        QXBundle::appBundle().setResourcePath(sourceDir() + QStringLiteral("/Resources"));
        history = std::make_shared<QXHistoryManager>();
        processor = QXRavxProcessor::create();
        processor->setHistoryManager(history);
        processor->setInitialLayer(std::move(picture));
        if (!processor->useInitialLayerAsFirst())
            processor->createLayer();
        processor->setActiveLayer(processor->layers().last(), true);
        state = std::make_shared<QXAppStateService>();
        settle();
    }

    // Lets the history's deferred work and the processor's notifications run.
    void settle()
    {
        waitFor([this] { return !history->disableHistoryRegistration(); });
        QCoreApplication::processEvents();
    }

    std::shared_ptr<QXIPLayer> activeLayer() const
    {
        return std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer());
    }

    // A catalogue filter added to the active layer.
    std::shared_ptr<QXIPLayer> addFilter(const QString& identifier)
    {
        const auto top = activeLayer();
        const auto filter
            = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(identifier, top);
        top->addLayer(filter);
        settle();
        return filter;
    }

    quint64 level() const { return history->currentLevelOfHistory(); }

    // The rendered low-resolution preview.
    QImage preview()
    {
        QImage image;
        bool done = false;
        processor->processLowResWithCompletionHandler([&](auto preview, auto, auto, auto, QSizeF, QRectF) {
            if (preview)
                image = preview->image();
            done = true;
        });
        waitFor([&] { return done; });
        return image;
    }

    // QXEffectPanelsMainModel
    QObject* documentObject() override { return this; }
    std::shared_ptr<QXAppStateService> appState() override { return state; }
    std::shared_ptr<QXRavxProcessor> imageProcessor() const override { return processor; }
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() override { return history; }
    std::shared_ptr<QXUIReactionProtocol> reaction() override { return commands; }

    std::shared_ptr<QXHistoryManager> history;
    std::shared_ptr<QXRavxProcessor> processor;
    std::shared_ptr<QXAppStateService> state;
    std::shared_ptr<RecordingReaction> commands = std::make_shared<RecordingReaction>();
};

// The effect of `filter` with `identifier`.
inline std::shared_ptr<QXIPEffect> effectOf(
    const std::shared_ptr<QXIPLayer>& filter, const QString& identifier)
{
    for (const auto& effect : filter->effects())
        if (effect->identifier() == identifier)
            return effect;
    return nullptr;
}

// The models an effect panel stands on, made in the order the filter row makes them.
struct EffectBinding {
    std::shared_ptr<QXFilterModel> filterModel;
    std::shared_ptr<QXEffectViewModel> viewModel;
};

inline EffectBinding bindEffect(TestDocument& doc, const std::shared_ptr<QXIPLayer>& filter,
    const std::shared_ptr<QXIPEffect>& effect, std::shared_ptr<QXFilterModel> filterModel = nullptr)
{
    if (!filterModel) {
        filterModel = std::make_shared<QXFilterModel>();
        filterModel->setMainModel(&doc);
        filterModel->setLayer(filter);
    }
    auto viewModel = std::make_shared<QXEffectViewModel>(&doc);
    viewModel->setEffect(effect);
    viewModel->setLayer(filter);
    viewModel->setFilterModel(filterModel);
    return { filterModel, viewModel };
}

} // namespace effectpanelstest
