// The processor's side of the engine mirror: the engine's flat layer list kept equal to the
// layer tree (the initial layer's stretch when it is not in the list, then each top-level
// layer's, in pre-order).
#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXDispatch.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXRavxLayersValidation.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

void QXRavxProcessor::doRavxLayersValidation()
{
    const auto initial = initialLayer();
    if (!initial)
        return;
    // The snapshot is taken here, on the model's thread; passes queue up in order, so the
    // last one sees the last snapshot.
    const auto expected = QXRavxLayersValidation::expectedEngineLayers(initial, layers());
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    performOnImageProcessingQueue(
        [weak, expected] {
            const auto self = weak.lock();
            if (!self || QXRavxLayersValidation::repair(*self->cppProcessor(), expected))
                return;
            QXLOG(kRavxLayersValidationFailedMessage);
            // The queue's thread has no event loop of its own: the retry is scheduled on the main one.
            qxdispatch::asyncMain([weak] {
                if (const auto processor = weak.lock())
                    processor->scheduleRavxLayersValidation();
            });
        },
        false);
}

void QXRavxProcessor::scheduleRavxLayersValidation()
{
    // A newer request replaces a pending one.
    const quint64 generation = ++m_validationGeneration;
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    qxdispatch::afterMs(kRavxLayersValidationRetryMs, [weak, generation] {
        const auto self = weak.lock();
        if (self && self->m_validationGeneration == generation)
            self->doRavxLayersValidation();
    });
}
