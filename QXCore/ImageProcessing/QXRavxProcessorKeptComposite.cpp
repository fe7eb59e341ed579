/*
 * Passes a composite tied to the active layer out of the engine and back into it, computing the
 * region and settings the same way both times; both calls wait for the processing queue, which is
 * why the lambdas may capture locals by reference.
 */
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

QXRavxProcessor::KeptComposite QXRavxProcessor::keptCompositeBelowActiveLayer(const QXIPProcessParams& params)
{
    const auto active = activeIPLayer();
    const auto layer = active ? active->cppLayer() : nullptr;
    KeptComposite composite;
    if (!layer)
        return composite;
    performOnImageProcessingQueue(
        [&] {
            const ravx::_Rect<float> roi = engineRoi(params);
            // An empty region skips the engine, so the caller gets the same empty composite as
            // when no layer is active.
            if (!roi.isEmpty())
                composite = m_cppProcessor->keptCompositeBelow(
                    layer, engineSettings(params, roi, m_lowResMode, m_exportMode, m_quickPreviewMode));
        },
        true);
    return composite;
}

bool QXRavxProcessor::keepCompositeBelowActiveLayer(const QXIPProcessParams& params, KeptComposite composite)
{
    const auto active = activeIPLayer();
    const auto layer = active ? active->cppLayer() : nullptr;
    bool kept = false;
    // A null composite is refused here, before queue time is spent on it.
    if (!layer || !composite)
        return kept;
    performOnImageProcessingQueue(
        [&] {
            const ravx::_Rect<float> roi = engineRoi(params);
            if (!roi.isEmpty())
                kept = m_cppProcessor->keepCompositeBelow(
                    layer, engineSettings(params, roi, m_lowResMode, m_exportMode, m_quickPreviewMode),
                    std::move(composite));
        },
        true);
    return kept;
}
