/*
 * Binds the slider to a layer's effectsAmount once, in the constructor, where this class's
 * overrides can already be called.
 */
#include "Classes/Panels/Effects/AdjustList/Amount/QXLayerEffectsAmountViewController.h"

#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"

#include <algorithm>

QXLayerEffectsAmountViewController::QXLayerEffectsAmountViewController(
    const std::shared_ptr<QXIPLayer>& layer, QWidget* parent)
    : QXLayerAmountSlider(kTitle, kQXImageLayerEffectsAmountDidChange, parent)
{
    storeLayer(layer);
    configureSlider();
}

QSize QXLayerEffectsAmountViewController::sizeHint() const
{
    // Our slider draws its title above the track, so it needs more than the nominal 20 points.
    const QSize nominal = preferredContentSize();
    // The width stays 240, while the height grows with the base hint: 34 there gives 34, and an
    // invalid -1 gives 20.
    return { nominal.width(), std::max(nominal.height(), QXLayerAmountSlider::sizeHint().height()) };
}

double QXLayerEffectsAmountViewController::layerValue() const
{
    // Needs a layer; the base checks for one before calling.
    return layer()->effectsAmount();
}

void QXLayerEffectsAmountViewController::writeLayerValue(double fraction)
{
    layer()->setEffectsAmount(fraction);
}
