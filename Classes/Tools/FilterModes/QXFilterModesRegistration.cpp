/*
 * Enters the bar builders, canvas controls and effect panels of the filter modes into three shared
 * registries. QXProperClass ties a class and its protocol to a name, QXInjectorService ties a
 * protocol to such a name, and QXFiltersVCFactory ties an effect identifier to a function that
 * makes its panel. The names are what join the tables, so each locator row here repeats the string
 * its class was registered under.
 */
#include "Classes/Tools/FilterModes/QXFilterModesRegistration.h"

#include "Classes/Canvas/Tools/QXGradientControlProtocol.h"
#include "Classes/Canvas/Tools/QXFocusBlurControllerProtocol.h"
#include "Classes/Canvas/Tools/QXPipetLensControllerProtocol.h"
#include "Classes/Canvas/Tools/QXSunLightRaysControlProtocol.h"
#include "Classes/Canvas/Tools/QXTopBottomControlProtocol.h"
#include "Classes/Panels/Effects/Factory/QXFiltersVCFactory.h"
#include "Classes/Panels/Effects/Special/QXAdjustableGradientEffectViewController.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXModeComponentBuilderProtocol.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "Classes/Tools/FilterModes/QXBaseModeComponentBuilder.h"
#include "Classes/Tools/FocusBlur/QXFocusBlurController.h"
#include "Classes/Tools/Gradient/QXGraduatedNDControlView.h"
#include "Classes/Tools/Gradient/QXTopBottomControlViewController.h"
#include "Classes/Tools/Pipette/QXPipetLensController.h"
#include "Classes/Tools/SunRays/QXSunLightRaysControlView.h"
#include "Classes/Tools/SunRays/QXSunLightRaysEffectViewController.h"
#include "Classes/Tools/Vignette/QXVignetteEffectViewController.h"

#include <mutex>

namespace qxfiltermodes {

void registerFilterModeClasses()
{
    static std::once_flag once;
    // call_once also holds back a second thread until the first has finished, so no caller returns
    // with the tables half filled. If the lambda throws, the flag stays unset and the next call
    // runs it again from the top.
    std::call_once(once, [] {
        // The four builders share one protocol, so the protocol alone can't pick one and the name
        // has to. They get no locator row here.
        QXProperClass::registerClass<QXBaseModeComponentBuilder, QXModeComponentBuilderProtocol>(
            QStringLiteral("QXBaseModeComponentBuilder"));
        QXProperClass::registerClass<QXVignetteModeComponentBuilder, QXModeComponentBuilderProtocol>(
            QStringLiteral("QXVignetteModeComponentBuilder"));
        QXProperClass::registerClass<QXSunLightRaysModeComponentBuilder, QXModeComponentBuilderProtocol>(
            QStringLiteral("QXSunLightRaysModeComponentBuilder"));
        QXProperClass::registerClass<QXTopBottomTuningModeComponentBuilder, QXModeComponentBuilderProtocol>(
            QStringLiteral("QXTopBottomTuningModeComponentBuilder"));

        // The canvas's controls, by protocol.
        auto& locator = QXInjectorService::shared();
        QXProperClass::registerClass<QXTopBottomControlViewController, QXTopBottomControlProtocol>(
            QStringLiteral("QXTopBottomControlViewController"));
        // A row holds the class name as text, not the type. Change the string here and in the
        // registration together, or the row names a class that isn't registered.
        locator.addEntry<QXTopBottomControlProtocol>(
            QXInjectorService::Table::DeepLayer, QStringLiteral("QXTopBottomControlViewController"));
        // The gradient mask mode's control (the masks area's row names it first).
        QXProperClass::registerClass<QXGraduatedNDControlView, QXGradientControlProtocol>(
            QStringLiteral("QXGraduatedNDControlView"));
        // Class first, then row, as for the other controls; the graduated control above has a
        // class entry only.
        QXProperClass::registerClass<QXSunLightRaysControlView, QXSunLightRaysControlProtocol>(
            QStringLiteral("QXSunLightRaysControlView"));
        locator.addEntry<QXSunLightRaysControlProtocol>(
            QXInjectorService::Table::DeepLayer, QStringLiteral("QXSunLightRaysControlView"));
        QXProperClass::registerClass<QXPipetLensController, QXPipetLensControllerProtocol>(
            QStringLiteral("QXPipetLensController"));
        locator.addEntry<QXPipetLensControllerProtocol>(
            QXInjectorService::Table::DeepLayer, QStringLiteral("QXPipetLensController"));
        QXProperClass::registerClass<QXFocusBlurController, QXFocusBlurControllerProtocol>(
            QStringLiteral("QXFocusBlurController"));
        locator.addEntry<QXFocusBlurControllerProtocol>(
            QXInjectorService::Table::DeepLayer, QStringLiteral("QXFocusBlurController"));

        // The panels whose operation button enters these modes.
        QXFiltersVCFactory::registerControllerMaker(
            QStringLiteral("RAVXVignetteEffect"), [] { return new QXVignetteEffectViewController; });
        // The maker returns a new panel on every call and keeps no pointer to it. This entry and
        // the vignette's are made without a check, while the loop below leaves a maker that is
        // already registered for a gradient identifier in place.
        QXFiltersVCFactory::registerControllerMaker(
            QStringLiteral("RAVXSunLightRaysEffect"), [] { return new QXSunLightRaysEffectViewController; });
        // The gradients' panel lives with the panels; nothing else gives the factory its maker.
        for (const QString& identifier : { QStringLiteral("RAVXAdjustableGraduatedEffect"),
                                          QStringLiteral("RAVXToolGraduatedNaturalDensityEffect") })
            if (!QXFiltersVCFactory::hasRegisteredMaker(identifier))
                QXFiltersVCFactory::registerControllerMaker(identifier, [] { return new QXAdjustableGradientEffectViewController; });
    });
}

} // namespace qxfiltermodes
