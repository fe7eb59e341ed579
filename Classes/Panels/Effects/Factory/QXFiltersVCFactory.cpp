#include "Classes/Panels/Effects/Factory/QXFiltersVCFactory.h"

#include "Classes/Panels/Effects/EffectPanel/QXEffectViewController.h"
#include "Classes/Panels/Effects/Factory/QXReusableFiltersVCRepository.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXImageEffectID.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include <QHash>

namespace {

QHash<QString, QXFiltersVCFactory::Maker>& makers()
{
    static QHash<QString, QXFiltersVCFactory::Maker> registered;
    return registered;
}

} // namespace

const QMap<QString, QString>& QXFiltersVCFactory::controllersMap()
{
    static const QMap<QString, QString> map {
        { QStringLiteral("RAVXCurveEffect"), QStringLiteral("QXCurveEffectViewController") },
        { QStringLiteral("RAVXSplitToningEffect"), QStringLiteral("QXSplitToningEffectViewController") },
        { QStringLiteral("RAVXBiColorEffect"), QStringLiteral("QXBiColorToningViewController") },
        { QXImageEffectID::textureOverlay(), QStringLiteral("QXTextureEffectViewController") },
        { QStringLiteral("RAVXBWChannelsEffect"), QStringLiteral("QXBWHeaderViewController") },
        { QStringLiteral("RAVXWhiteBalanceEffect"), QStringLiteral("QXColorTemperatureEffectViewController") },
        { QStringLiteral("RAVXRawWhiteBalanceEffect"), QStringLiteral("QXColorTemperatureEffectViewController") },
        { QStringLiteral("RAVXAdjustableGraduatedEffect"), QStringLiteral("QXAdjustableGradientEffectViewController") },
        { QStringLiteral("RAVXToolGraduatedNaturalDensityEffect"),
          QStringLiteral("QXAdjustableGradientEffectViewController") },
        { QStringLiteral("RAVXVignetteEffect"), QStringLiteral("QXVignetteEffectViewController") },
        { QStringLiteral("RAVXLUTMappingEffect"), QStringLiteral("QXLUTMappingEffectViewController") },
        { QStringLiteral("RAVXSunLightRaysEffect"), QStringLiteral("QXSunLightRaysEffectViewController") },
        { QStringLiteral("RAVXSkinSoftenerEffect"), QStringLiteral("QXSkinSoftenerEffectViewController") },
        { QStringLiteral("RAVXPhotoFilterEffect"), QStringLiteral("QXPhotoFilterViewController") },
        { QStringLiteral("DevelopAdjustmentLayer"), QStringLiteral("QXRawDevelopViewController") },
        { QStringLiteral("DodgeBurnAdjustmentLayer"), QStringLiteral("QXDodgeBurnViewController") },
        { QStringLiteral("RAVXSkyEnhancerEffect"), QStringLiteral("QXSkyEnhancerEffectViewController") },
    };
    return map;
}

void QXFiltersVCFactory::registerControllerMaker(const QString& identifier, Maker maker)
{
    makers().insert(identifier, std::move(maker));
}

bool QXFiltersVCFactory::hasRegisteredMaker(const QString& identifier)
{
    return makers().contains(identifier);
}

QXViewController* QXFiltersVCFactory::filterVCForIdentifier(const QString& identifier,
                                                           const std::shared_ptr<QXEffectViewModel>& viewModel,
                                                           const QString& ownerIdentifier)
{
    QXViewController* controller = QXReusableFiltersVCRepository::popCachedFilterVCForIdentifier(identifier);
    if (!controller) {
        const auto maker = makers().value(identifier);
        controller = maker ? maker() : nullptr;
        if (!controller)
            controller = new QXEffectViewController();
    }
    // The black-and-white header has no view model.
    if (auto* effectPanel = dynamic_cast<QXEffectViewController*>(controller))
        effectPanel->setViewModel(viewModel);
    QXReusableFiltersVCRepository::activateFilterVC(controller, identifier, ownerIdentifier);
    return controller;
}

void QXFiltersVCFactory::deactivateFilterViewControllersForOwnerIdentifier(const QString& ownerIdentifier)
{
    QXReusableFiltersVCRepository::deactivateFitersVCForOwnerIdentifier(ownerIdentifier);
}

bool QXFiltersVCFactory::currentLayerNeedsSpecialController(const QString& filterIdentifier)
{
    return filterIdentifier == QStringLiteral("DevelopAdjustmentLayer")
        || filterIdentifier == QStringLiteral("DodgeBurnAdjustmentLayer");
}

QList<std::shared_ptr<QXIPEffect>> QXFiltersVCFactory::childsForLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    QList<std::shared_ptr<QXIPEffect>> effects;
    if (!layer)
        return effects;
    for (const auto& effect : layer->effects())
        effects << effect;
    for (const auto& sublayer : layer->layers())
        effects << childsForLayer(std::dynamic_pointer_cast<QXIPLayer>(sublayer));
    return effects;
}

double QXFiltersVCFactory::topMarginForEffectIdentifiers(const QList<QString>& identifiers, double current)
{
    static const QList<QString> flush {
        QXImageEffectID::textureOverlay(),         QStringLiteral("RAVXBiColorEffect"),
        QStringLiteral("RAVXBWChannelsEffect"),    QStringLiteral("RAVXSplitToningEffect"),
        QStringLiteral("RAVXAdjustableGraduatedEffect"), QStringLiteral("RAVXToolGraduatedNaturalDensityEffect"),
    };
    for (const QString& identifier : identifiers) {
        if (flush.contains(identifier))
            return 0;
        if (identifier == QXImageEffectID::developCommon())
            return 15;
        current = 16;
    }
    return current;
}
