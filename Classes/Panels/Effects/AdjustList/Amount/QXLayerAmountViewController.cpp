/*
 * Points one slider at whichever layer is current, and takes a new default at each handover.
 */
#include "Classes/Panels/Effects/AdjustList/Amount/QXLayerAmountViewController.h"

#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"

QXLayerAmountViewController::QXLayerAmountViewController(const std::shared_ptr<QXIPLayer>& layer, QWidget* parent)
    : QXLayerAmountSlider(kTitle, kQXImageLayerAmountDidChange, parent)
{
    setLayer(layer);
}

void QXLayerAmountViewController::setLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    // The flag lets the constructor's first call through even for null, which already equals the
    // stored layer.
    if (m_configured && layer == this->layer())
        return;
    storeLayer(layer);
    // Must precede configureSlider, which reads it: amount 0.35 gives 35.
    m_defaultValue = layer ? layer->amount() * kScale : kScale;
    configureSlider();
    m_configured = true;
}

double QXLayerAmountViewController::layerValue() const
{
    return layer()->amount();
}

void QXLayerAmountViewController::writeLayerValue(double fraction)
{
    layer()->setAmount(fraction);
}
