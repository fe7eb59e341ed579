/*
 * Builds the parent that mask tests run against: an engine processor with a gradient picture under
 * an adjustment layer, and a queue and history if asked for. makeParent joins the parts once the
 * parent exists, as the mask is created from a shared pointer to it. Engine masks are made and
 * copied on the queue when there is one, otherwise directly on the calling thread.
 */
#include "MaskTestSupport.h"

#include "TestSupport.h"
#include "ravx/processor/AdjustmentLayer.h"
#include "ravx/processor/ImageLayer.h"

#include <gtest/gtest.h>

namespace masktest {

void SavingDelegate::historyManagerSaveStateForHistoryWithUUID(
    QXHistoryManagerProtocol&, const QString& uuid, const QXHistoryStateCompletion& completion)
{
    // The weak pointer is empty until makeParent sets it and again once the mask is gone. The
    // capture is answered either way.
    if (const auto m = mask.lock())
        m->saveMask();
    if (completion)
        completion(QVariantMap { { kQXHistoryStateHashKey, uuid } });
}

void SavingDelegate::historyManagerRestoreStateForUUID(
    QXHistoryManagerProtocol&, const std::optional<QString>&, const QXHistoryStateCompletion& completion)
{
    // Nothing is restored, but the caller still gets its answer.
    if (completion)
        completion(std::nullopt);
}

TestMaskParent::TestMaskParent(ravx::_Size<int> canvasSize, bool withQueue, bool withHistory)
    : canvas(canvasSize)
{
    if (withQueue)
        queue = std::make_unique<QXOperationQueue>(QXOperationQueue::queueName(QStringLiteral("masktest")));
    if (withHistory) {
        history = std::make_shared<QXHistoryManager>();
        history->setDelegate(delegate);
    }
    auto pixels = std::make_shared<ravx::RGBImageData>(canvas);
    // Red grows to the right and green downwards, so positions can be told apart: on a 64 by 48
    // canvas the pixel (32, 24) is { 0.5, 0.5, 0.25 }.
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            pixels->at(x, y) = { float(x) / float(canvas.width), float(y) / float(canvas.height), 0.25f };
    engine = std::make_shared<ravx::ImageProcessor>();
    engine->addLayer(std::make_shared<ravx::ImageLayer>(std::shared_ptr<const ravx::RGBImageData>(pixels)));
    layer = std::make_shared<ravx::AdjustmentLayer>();
    engine->addLayer(layer);
    engine->setCanvasSize(canvas);
}

TestMaskParent::~TestMaskParent()
{
    // Queued work finishes while the mask and the engine still exist. The queue is then dropped by
    // hand, because member order alone would destroy the engine and layer before it.
    settle();
    mask.reset();
    queue.reset();
}

void TestMaskParent::settle()
{
    // Twice: work queued from main-thread answers of the first round runs in the second.
    for (int round = 0; round < 2; ++round) {
        if (queue)
            queue->waitUntilAllOperationsAreFinished();
        testsupport::spinEventLoop(5);
    }
}

void TestMaskParent::nextPass()
{
    if (history) {
        ASSERT_TRUE(testsupport::waitUntil([this] { return !history->disableHistoryRegistration(); }));
    }
}

QStringList TestMaskParent::stepNames() const
{
    QStringList names;
    // A step without an action name adds an empty string, so positions in the list still match the
    // history.
    if (history)
        for (const QXHistoryStep& step : history->historyDictsArray())
            names.append(step.actionName.value_or(QString()));
    return names;
}

std::shared_ptr<ravx::MaskImage> TestMaskParent::engineMask()
{
    settle();
    std::shared_ptr<ravx::MaskImage> copy;
    // The lambda writes to a local by reference, which works only because addOperationAndWait
    // blocks until it has run. Copying the raster lets the test read it while the queue carries
    // on.
    const auto take = [&] {
        if (const auto raster = layer->mask())
            copy = std::make_shared<ravx::MaskImage>(*raster);
    };
    if (queue)
        queue->addOperationAndWait(take);
    else
        take();
    return copy;
}

void TestMaskParent::createEngineMask(float value)
{
    const auto make = [&] { layer->createMaskWithSize(canvas, value); };
    if (queue)
        queue->addOperationAndWait(make);
    else
        make();
}

std::shared_ptr<TestMaskParent> makeParent(ravx::_Size<int> canvas, bool withQueue, bool withHistory)
{
    auto parent = std::make_shared<TestMaskParent>(canvas, withQueue, withHistory);
    parent->mask = QXLayerMask::create(parent);
    // Until this is set, saving a state writes no raster.
    parent->delegate->mask = parent->mask;
    return parent;
}

QStringList ids(const QVariantList& log)
{
    QStringList names;
    for (const QVariant& entry : log)
        names.append(entry.toMap().value(QXLayerMask::kIDKey).toString());
    return names;
}

} // namespace masktest
