/*
 * Registers the mask tools' bar controllers and canvas controls by class name, then adds the
 * locator entries that lead from a control protocol to such a name. It also hands the brush
 * settings their cursor maker. The work is done once per process, however often the function is
 * called.
 */
#include "Classes/Masks/QXMasksRegistration.h"

#include "Classes/Canvas/ImageView/Cursors/QXCanvasCursors.h"
#include "Classes/Masks/Brush/QXDrawingModeController.h"
#include "Classes/Masks/Gradient/QXGradientControlView.h"
#include "Classes/Masks/Gradient/QXRadialGradientControlView.h"
#include "Classes/Masks/Gradient/QXRadialGradientModeController.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "Classes/Service/Settings/QXBaseSettings.h"

#include <mutex>

namespace qxmasks {

void registerMaskClasses()
{
    static std::once_flag once;
    // Concurrent callers wait until the first has finished. If the body throws, the flag stays
    // unset and the next call runs it again from the start.
    std::call_once(once, [] {
        // The string is the class's key. A locator entry names a class by this string alone, so
        // the two spellings must match, as they do for QXGradientControlView below.
        QXProperClass::registerClass<QXDrawingModeController, QXContainerProtocol, QXContentProtocol>(
            QStringLiteral("QXDrawingModeController"));
        QXProperClass::registerClass<QXGradientModeController, QXContainerProtocol, QXContentProtocol>(
            QStringLiteral("QXGradientModeController"));
        QXProperClass::registerClass<QXRadialGradientModeController, QXContainerProtocol, QXContentProtocol>(
            QStringLiteral("QXRadialGradientModeController"));
        // The canvas asks the locator for its mask controls.
        QXProperClass::registerClass<QXGradientControlView, QXGradientControlProtocol>(QStringLiteral("QXGradientControlView"));
        QXProperClass::registerClass<QXRadialGradientControlView, QXRadialGradientControlProtocol>(
            QStringLiteral("QXRadialGradientControlView"));
        auto& locator = QXInjectorService::shared();
        // The graduated style when the tools have registered it; the plain control otherwise.
        locator.addEntry<QXGradientControlProtocol>(QXInjectorService::Table::DeepLayer, QStringLiteral("QXGraduatedNDControlView"));
        locator.addEntry<QXGradientControlProtocol>(QXInjectorService::Table::DeepLayer, QStringLiteral("QXGradientControlView"));
        locator.addEntry<QXRadialGradientControlProtocol>(
            QXInjectorService::Table::DeepLayer, QStringLiteral("QXRadialGradientControlView"));
        // Passed as a callback, so the settings can ask for a cursor without calling the canvas
        // cursor code directly.
        QXBaseSettings::setBrushCursorMaker([](double diameter, double softness, bool erase, bool arrows) {
            return qxcursors::brushCursorWithDiameter(diameter, softness, erase, arrows);
        });
    });
}

} // namespace qxmasks
