// Which object serves each mode. The tools' and masks' canvas parts live beside the canvas (its
// tests drive them with stand-in controls), and are registered here by the area they belong to.
#include "Classes/Canvas/Modes/Masks/QXBrushCanvasMode.h"
#include "Classes/Canvas/Modes/Masks/QXMaskControlCanvasMode.h"
#include "Classes/Canvas/Modes/QXCanvasModeRegistry.h"
#include "Classes/Canvas/Modes/Tools/QXCloneCanvasMode.h"
#include "Classes/Canvas/Modes/Tools/QXCropCanvasMode.h"
#include "Classes/Canvas/Modes/Tools/QXDenoiseCanvasMode.h"
#include "Classes/Canvas/Modes/Tools/QXEraseCanvasMode.h"
#include "Classes/Canvas/Modes/Tools/QXDodgeBurnCanvasMode.h"
#include "Classes/Canvas/Modes/Tools/QXFilterToolCanvasModes.h"
#include "Classes/Canvas/Modes/Tools/QXSunRaysCanvasMode.h"
#include "Classes/Canvas/Modes/Tools/QXTransformCanvasMode.h"
#include "Classes/Canvas/Modes/Tools/QXToningCanvasMode.h"
#include "Classes/Service/Services/QXModes.h"

#include <mutex>

namespace qxcanvasmodes {

namespace {

// The factory captures nothing, so one registered function can build a separate Mode for each
// canvas it is called with; the caller becomes the sole owner of the result. Mode must be
// constructible from the canvas reference and derive from QXCanvasMode.
template <class Mode> Factory make()
{
    return [](QXPreviewViewController& canvas) { return std::make_unique<Mode>(canvas); };
}

void registerMaskModes()
{
    registerMode({ QXModeBrush }, make<QXBrushCanvasMode>());
    // Two modes in one registration share one object per canvas: makeModes() stores the same
    // pointer under both keys, so whatever state the object keeps carries over between them.
    registerMode({ QXModeGradient, QXModeRadial }, make<QXMaskControlCanvasMode>());
}

void registerToolModes()
{
    registerMode({ QXModeClone }, make<QXCloneCanvasMode>());
    registerMode({ QXModeCrop }, make<QXCropCanvasMode>());
    registerMode({ QXModeErase }, make<QXEraseCanvasMode>());
    registerMode({ QXModeDenoise }, make<QXDenoiseCanvasMode>());
    registerMode({ QXModeTransform }, make<QXTransformCanvasMode>());
    registerMode({ QXModeDodgeBurn }, make<QXDodgeBurnCanvasMode>());
    registerMode({ QXModeBiColor, QXModeAdjGradient }, make<QXToningCanvasMode>());
    registerMode({ QXModeSunLightRays }, make<QXSunRaysCanvasMode>());
    registerMode({ QXModeVingette }, make<QXVignetteCanvasMode>());
    registerMode({ QXModePipette }, make<QXPipetteCanvasMode>());
    registerMode({ QXModeFilterLensCorrection, QXModeFilterTransform }, make<QXLensFilterCanvasMode>());
}

} // namespace

void registerCanvasModes()
{
    // Later calls do nothing. Without the flag a second pass would register everything again, and
    // since registerMode() gives a mode to the latest registration, it would push out any
    // replacement made in between.
    static std::once_flag once;
    std::call_once(once, [] {
        // The order matters only if both groups name the same mode: the tool's object would then
        // serve it.
        registerMaskModes();
        registerToolModes();
    });
}

} // namespace qxcanvasmodes
