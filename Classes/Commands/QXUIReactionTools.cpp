// The brush steps and the crop arithmetic of the reaction dispatcher.
#include "Classes/Commands/QXCommandObjects.h"
#include "Classes/Commands/QXUIReaction.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Classes/Service/Settings/QXCropModeSettings.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace qxcommands;

// ---------------------------------------------------------------- brush steps

void QXUIReaction::reactionChangeBrushSize(quint64 mode, double step)
{
    const auto state = appState();
    if (!state)
        return;
    // The mode is the caller's and is not read from the app state here. The brush takes the step
    // as it comes, while the other tools pass it through wholeStep first.
    switch (mode) {
    case QXModeBrush: state->brushSettings().changeBrushRadiusWithStep(step); break;
    case QXModeClone: state->cloneAndStampSettings().changeCloneBrushRadiusWithStep(wholeStep(step)); break;
    case QXModeErase: state->eraseSettings().changeEraseBrushRadiusWithStep(wholeStep(step)); break;
    case QXModeDodgeBurn:
        // Unlike the other tools' settings, these come as a pointer that can be null, so the step
        // is dropped when there are none.
        if (const auto dodgeBurn = state->dodgeBurnSettings())
            dodgeBurn->changeBrushRadiusWithStep(wholeStep(step));
        break;
    default: break;
    }
}

void QXUIReaction::reactionChangeBrushSoftnes(quint64 mode, double step)
{
    const auto state = appState();
    if (!state)
        return;
    switch (mode) {
    case QXModeBrush: state->brushSettings().changeSoftnessWithStep(step); break;
    case QXModeClone: state->cloneAndStampSettings().changeCloneSoftnessWithStep(wholeStep(step)); break;
    case QXModeDodgeBurn:
        if (const auto dodgeBurn = state->dodgeBurnSettings())
            dodgeBurn->changeSoftnessWithStep(wholeStep(step));
        break;
    default: break; // erase has no softness
    }
}

void QXUIReaction::reactionQXUIIdChangeBrushOpacityWithStep(double step)
{
    if (const auto state = appState())
        state->brushSettings().changeOpacityWithStep(step);
}

void QXUIReaction::reactionQXUIIdBrushReset(quint64 mode)
{
    const auto state = appState();
    if (!state)
        return;
    switch (mode) {
    case QXModeBrush: state->brushSettings().resetSettings(); break;
    case QXModeClone: state->cloneAndStampSettings().resetSettings(); break;
    case QXModeErase: state->eraseSettings().resetSettings(); break;
    default: break;
    }
}

void QXUIReaction::reactionQXUIIdDodgeBurnLightenDarken(quint64)
{
    const auto state = appState();
    const auto dodgeBurn = state ? state->dodgeBurnSettings() : nullptr;
    if (!dodgeBurn)
        return;
    // The else matters: with two separate ifs, a state of 1 would become 2 and go straight back to
    // 1. A state other than 1 or 2 is left as it is.
    if (dodgeBurn->state() == 1)
        dodgeBurn->setState(2);
    else if (dodgeBurn->state() == 2)
        dodgeBurn->setState(1);
}

// ---------------------------------------------------------------- crop

QRectF QXUIReaction::constrainedCropRect(const QRectF& rect, const QSizeF& canvasSize)
{
    // A negative canvas side counts as 0. This keeps each lower bound below from passing its upper
    // one, which std::clamp does not allow.
    const double canvasWidth = std::max(0.0, canvasSize.width());
    const double canvasHeight = std::max(0.0, canvasSize.height());
    // The lower bound shrinks with the canvas. On a canvas 200 wide a width of 20 becomes 50; on
    // one 30 wide both bounds are 30, so the width is 30.
    const double width = std::clamp(rect.width(), std::min(kMinimumCropSide, canvasWidth), canvasWidth);
    const double height = std::clamp(rect.height(), std::min(kMinimumCropSide, canvasHeight), canvasHeight);
    // The size has to be settled first, since it sets how far the origin may go. With a canvas 200
    // wide and a width of 80, an x of 150 is pulled back to 120.
    const double x = std::clamp(rect.x(), 0.0, canvasWidth - width);
    const double y = std::clamp(rect.y(), 0.0, canvasHeight - height);
    return { x, y, width, height };
}

double QXUIReaction::constrainedCropRotation(double radians)
{
    // An infinite angle would turn into NaN in std::remainder, and std::clamp would let NaN
    // through.
    if (!std::isfinite(radians))
        return 0;
    constexpr double pi = std::numbers::pi;
    // Wrapping comes before clamping, so an angle of 2π − 0.1 counts as −0.1 and is not cut to the
    // positive limit.
    double angle = std::remainder(radians, 2 * pi); // [−π, π]
    // Both ways of writing a half turn become +π, so they end at the same, positive limit.
    if (angle <= -pi)
        angle += 2 * pi;
    return std::clamp(angle, -kMaximumCropRotation, kMaximumCropRotation);
}

// The template's body is in this file, so code that calls it with its own lambda has to be here
// too.
template <class Edit> void QXUIReaction::editCropDescription(Edit edit)
{
    const auto state = appState();
    if (!state)
        return;
    auto& settings = state->cropModeSettings();
    // No crop session, nothing to change.
    if (!settings.cropDescription())
        return;
    // The edit works on a copy, and the settings get the result in one piece through
    // updateCropDescription once the edit is done.
    QXTCropDescription description = *settings.cropDescription();
    edit(description);
    settings.updateCropDescription(description);
}

void QXUIReaction::reactionCropRectChange(const QRectF& deltas)
{
    const auto images = processor();
    if (!images)
        return;
    const QSizeF canvas = images->canvasSize();
    editCropDescription([&](QXTCropDescription& description) {
        const QRectF rect = description.cropRect();
        // The deltas are added part by part. Deltas of (10, 0, −10, 0) turn (100, 100, 200, 150)
        // into (110, 100, 190, 150): the left edge moves in and the right edge stays at 300.
        const QRectF moved(rect.x() + deltas.x(), rect.y() + deltas.y(), rect.width() + deltas.width(),
                           rect.height() + deltas.height());
        // The whole rectangle stays on the canvas, never below the crop tool's minimum.
        description.setCropRect(constrainedCropRect(moved, canvas));
    });
}

void QXUIReaction::reactionCropRotateChange(double step)
{
    const auto state = appState();
    if (!state || !state->cropModeSettings().cropDescription())
        return;
    // The step starts from the constrained angle. With a stored angle of 1.0, a step of −0.1 gives
    // about 0.685; starting from 1.0 it would give 0.9, be cut to 0.785 and lose the step.
    const double current = constrainedCropRotation(state->cropModeSettings().cropDescription()->rotation());
    reactionSetCropRotationAngle(current + step);
}

void QXUIReaction::reactionSetCropRotationAngle(double radians)
{
    editCropDescription([&](QXTCropDescription& description) { description.setRotation(constrainedCropRotation(radians)); });
}

void QXUIReaction::reactionCropAspectRatio(const QSizeF& ratio)
{
    editCropDescription([&](QXTCropDescription& description) { description.setAspectRatio(ratio); });
}

void QXUIReaction::reactionResetCropSize()
{
    const auto images = processor();
    if (!images)
        return;
    const QSizeF canvas = images->canvasSize();
    editCropDescription([&](QXTCropDescription& description) {
        description.setImageSize(canvas);
        // At full canvas size the only origin that fits is (0, 0), so the old top left corner is
        // clamped away.
        description.setCropRect(constrainedCropRect({ description.cropRect().topLeft(), canvas }, canvas));
    });
}
