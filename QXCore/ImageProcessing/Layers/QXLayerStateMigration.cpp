#include "QXCore/ImageProcessing/Layers/QXLayerState.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFirst.h"
#include "QXCore/ImageProcessing/QXLayerHostProtocol.h"

// The older HDR documents kept the lens correction as a layer of its own inside the first
// sublayer and their filters as a group of fourteen; today the develop layer carries the
// lens correction and the filters stand directly under the layer.

namespace {

const QString kOldLensCorrectionLayerIdentifier = QStringLiteral("LensCorrectionAdjustmentLayer");
constexpr qsizetype kOldFiltersCount = 14;

} // namespace

bool QXLayerState::migrateForLayer(QXIPLayer& layer)
{
    const QXLayerHostProtocol* host = layer.currentProcessor();
    if (!host || !host->isHDRDocument())
        return false;

    std::shared_ptr<QXIPLayer> lensLayer;
    if (!m_subLayersStates.isEmpty() && m_subLayersStates.first()
        && !m_subLayersStates.first()->subLayersStates().isEmpty()) {
        const auto oldLens = m_subLayersStates.first()->subLayersStates().first();
        if (oldLens && oldLens->layerIdentifier() == kOldLensCorrectionLayerIdentifier) {
            lensLayer = QXIPLayerFactory::layerWithLayerType(0);
            lensLayer->setState(oldLens);
        }
    }
    std::shared_ptr<QXLayerState> filters;
    if (m_subLayersStates.size() == 2 && m_subLayersStates.at(1)
        && m_subLayersStates.at(1)->subLayersStates().size() == kOldFiltersCount)
        filters = m_subLayersStates.at(1);
    if (!lensLayer || !filters)
        return false;

    if (dynamic_cast<QXIPLayerFirst*>(&layer)) {
        if (const auto develop = layer.developLayer())
            develop->applyParamsFromLayer(*lensLayer);
        // The filters' snapshot no longer has the old shape, so it applies normally.
        layer.setState(filters);
        return true;
    }
    if (dynamic_cast<QXIPImageLayer*>(&layer)) {
        const auto self = layer.shared_from_this();
        const auto develop
            = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(QXIPLayer::kQXDevelopLayerIdentifier, self);
        if (!develop)
            return false;
        develop->applyParamsFromLayer(*lensLayer);
        auto rewritten = std::make_shared<QXLayerState>(*this);
        QList<std::shared_ptr<QXLayerState>> subStates { QXLayerState::initWithLayer(*develop) };
        subStates.append(filters->subLayersStates());
        rewritten->subLayersStates() = subStates;
        layer.setState(rewritten);
        return true;
    }
    return false;
}
