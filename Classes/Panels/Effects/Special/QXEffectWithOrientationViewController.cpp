/*
 * Answers whether the orientation button may be used from two lookups, the layer that owns the
 * panel's effect and the document's active layer, which are then compared.
 */
#include "Classes/Panels/Effects/Special/QXEffectWithOrientationViewController.h"

#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

QXEffectWithOrientationViewController::QXEffectWithOrientationViewController(QWidget* parent)
    : QXCustomEffectViewController(parent)
{ }

bool QXEffectWithOrientationViewController::isOrientationControlButtonEnabledForMode(quint64 mode) const
{
    if (mode != 1 && mode != 2)
        return false;
    // A missing object anywhere in either chain turns the rest of it into null, so the return
    // below yields false; an effect whose parent is no layer ends the same way.
    const auto model = viewModel();
    const auto effect = model ? model->effect() : nullptr;
    const auto parent = effect ? std::dynamic_pointer_cast<QXIPLayer>(effect->parent()) : nullptr;
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto processor = document ? document->imageProcessor() : nullptr;
    const auto active = processor ? processor->activeIPLayer() : nullptr;
    return parent && active && active->isEqualToLayerOrItsAncestors(parent);
}
