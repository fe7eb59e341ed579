/*
 * Keeps a radius, strength and softness for each brush state and turns canvas samples into strokes
 * on the mask of the overlay's last sublayer. Choosing a state loads its remembered values through
 * the ordinary setters, which clamp, store and announce them. A stroke runs begin, points, end,
 * and the begin sample makes the mask ready for the others. The overlay's enabled flag doubles as
 * a marker: off means the mask is still neutral, and the next begin sets up the look again.
 */
#include "QXDodgeBurnSettings.h"

#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"

#include <algorithm>

// The callback captures this object, which is why the class cannot be copied. The observer is the
// last member declared, so it is destroyed first, while the values its callback may use still
// exist.
QXDodgeBurnSettings::QXDodgeBurnSettings()
    : m_presetObserver(QXIPLayer::kQXLayerPresetDidSet, nullptr,
                       [this](const QXNotification& notification) { presetDidSet(notification); })
{
}

QXDodgeBurnSettings::~QXDodgeBurnSettings() = default;

void QXDodgeBurnSettings::setState(int state)
{
    // The state changes before the setters run because they write into the slot of m_state. Going
    // from 1 to 2 with a burn radius of 80, setBrushRadius(80) then lands in slot 2; in the other
    // order it would overwrite the dodge radius.
    if (state != m_state) {
        m_state = state;
        setStrength(strengthForState(state));
        setBrushRadius(radiusForState(state));
        setSoftness(softnessForState(state));
    }
    auto& center = QXNotificationCenter::defaultCenter();
    center.post(QXDodgeBurnStateDidChangeNotification, this);
    center.post(QXCursorDidChangeNotification, this);
}

void QXDodgeBurnSettings::setBrushRadius(double radius)
{
    if (radius == m_brushRadius)
        return;
    // A state outside 0 to 2 asks for radius 0, which becomes 5 here and is not remembered in any
    // slot.
    m_brushRadius = std::clamp(radius, 5.0, 200.0);
    if (m_state >= 0 && m_state <= 2)
        m_radiuses[m_state] = m_brushRadius;
    QXNotificationCenter::defaultCenter().post(QXCursorDidChangeNotification, this);
}

void QXDodgeBurnSettings::setStrength(double strength)
{
    if (strength == m_strength)
        return;
    m_strength = std::clamp(strength, 1.0, 100.0);
    // Erase has no strength of its own: strengthForState gives 100 for it, so a value set in state
    // 0 is not remembered.
    if (m_state == 1 || m_state == 2)
        m_strengths[m_state] = m_strength;
    QXNotificationCenter::defaultCenter().post(QXDodgeBurnStrengthDidChangeNotification, this);
}

void QXDodgeBurnSettings::setSoftness(double softness)
{
    if (softness == m_softness)
        return;
    m_softness = std::clamp(softness, 0.0, 100.0);
    if (m_state >= 0 && m_state <= 2)
        m_softnesses[m_state] = m_softness;
    QXNotificationCenter::defaultCenter().post(QXCursorDidChangeNotification, this);
}

void QXDodgeBurnSettings::changeBrushRadiusWithStep(qint64 step)
{
    setBrushRadius(steppedValue(m_brushRadius, double(step), 6, 5, 200));
}

void QXDodgeBurnSettings::changeStrengthWithStep(qint64 step)
{
    if (m_state == 1 || m_state == 2)
        setStrength(steppedValue(m_strength, double(step), 5, 1, 100));
}

void QXDodgeBurnSettings::changeSoftnessWithStep(qint64 step)
{
    setSoftness(steppedValue(m_softness, double(step), 10, 0, 100));
}

double QXDodgeBurnSettings::strengthForState(int state) const
{
    return state == 1 || state == 2 ? m_strengths[state] : 100;
}

double QXDodgeBurnSettings::radiusForState(int state) const
{
    return state >= 0 && state <= 2 ? m_radiuses[state] : 0;
}

double QXDodgeBurnSettings::softnessForState(int state) const
{
    return state >= 0 && state <= 2 ? m_softnesses[state] : 0;
}

std::optional<quint64> QXDodgeBurnSettings::brushModeForState(int state)
{
    switch (state) {
    case 0: return 2;
    case 1: return 1;
    case 2: return 0;
    default: return std::nullopt;
    }
}

int QXDodgeBurnSettings::cursorTypeForState(int state)
{
    // The numbers differ from those of brushModeForState: state 1 is brush mode 1 but cursor 2, so
    // the two results cannot stand in for each other.
    switch (state) {
    case 1: return 2;
    case 2: return 1;
    default: return 0;
    }
}

float QXDodgeBurnSettings::relativeBrushRadius(double radius, const QSizeF& canvasSize, double scale)
{
    // A radius of 50 on a 1000 × 800 canvas at scale 2 gives 50 / 800 / 2 = 0.03125.
    const float shorter = std::min(float(canvasSize.width()), float(canvasSize.height()));
    return float(radius) / shorter / float(scale);
}

std::shared_ptr<QXIPLayer> QXDodgeBurnSettings::dodgeBurnLayer() const
{
    // The settings hold their layer weakly, so it can be gone by now; that, an empty overlay or a
    // last sublayer of another type all give null, which callers must check.
    const auto owner = layer();
    if (!owner)
        return nullptr;
    const auto filters = owner->subLayers();
    return filters.isEmpty() ? nullptr : std::dynamic_pointer_cast<QXIPLayer>(filters.last());
}

// ---- the layers

void QXDodgeBurnSettings::refillMask(bool cancelStroke)
{
    const auto overlay = layer();
    const auto brush = dodgeBurnLayer();
    if (!overlay || !brush)
        return;
    overlay->setEnabled(false);
    // Cancelling comes before the refill and needs an existing mask; prepareDodgeLayer passes
    // false because it gets here only when there is none.
    if (cancelStroke && brush->hasMask())
        brush->mask()->cancelStroke();
    brush->createMaskAndFillWith(kNeutralMaskValue, true);
    brush->setMaskEnabled(true);
    // Fetched only after the fill, since the brush may have had no mask before it.
    const auto mask = brush->mask();
    mask->saveMask();
    mask->updateMask();
}

void QXDodgeBurnSettings::prepareDodgeLayer()
{
    const auto brush = dodgeBurnLayer();
    // An existing mask is left alone, so calling this at every begin sample keeps the earlier
    // strokes.
    if (brush && !brush->hasMask())
        refillMask(false);
}

void QXDodgeBurnSettings::resetDodgeBurnMask()
{
    refillMask(true);
}

void QXDodgeBurnSettings::presetDidSet(const QXNotification& notification)
{
    // Only a preset on the filter itself or on a layer that holds it replaces the filter; one on
    // any other layer, or in another document, leaves the strokes alone.
    for (std::shared_ptr<QXIPLayer> current = layer(); current;
         current = std::dynamic_pointer_cast<QXIPLayer>(current->parent())) {
        // Only the address is compared, so the sender is never treated as a layer. The walk starts
        // at the settings' own layer and climbs until a parent is missing or is no QXIPLayer.
        if (static_cast<const void*>(current.get()) == notification.sender) {
            resetDodgeBurnMask();
            return;
        }
    }
}

// ---- strokes

void QXDodgeBurnSettings::updateWithValues(const Values& values)
{
    // A begin sample must precede point and end samples, because it ensures the mask that those
    // two use without a check.
    const auto overlay = layer();
    const auto brush = dodgeBurnLayer();
    if (!overlay || !brush)
        return;
    switch (values.drawingState) {
    case 0: {
        // Has to run before the enabled test: making a mask switches the overlay off, which is
        // what leads into the setup below.
        prepareDodgeLayer();
        if (!overlay->isEnabled()) {
            // The first stroke since the mask was made or reset: the overlay's own look again.
            const auto base = overlay->subLayers().isEmpty() ? nullptr
                                                             : std::dynamic_pointer_cast<QXIPLayer>(overlay->subLayers().first());
            if (base && !base->effects().isEmpty())
                for (const auto& parameter : base->effects().first()->parameters())
                    parameter->setValue(1.0);
            if (!brush->effects().isEmpty())
                for (const auto& parameter : brush->effects().first()->parameters())
                    parameter->setValue(parameter->identifier() == kBrushOpacityParameterIdentifier ? 1.0 : 0.0);
            // The overlay is enabled last, once its parameters and blend mode are in place.
            overlay->setBlendMode(QXBlendMode::blendModeWithIdentifier(kOverlayBlendModeIdentifier));
            overlay->setEnabled(true);
        }
        const auto mask = brush->mask();
        if (!mask->brushController())
            mask->createBrushController();
        // A begin can arrive while a stroke is still open. That stroke is ended, not cancelled,
        // and before the brush mode changes for the new one.
        if (mask->strokeInProgress())
            mask->endStroke();
        // A state outside the table leaves the mask's current brush mode in force.
        if (const auto mode = brushModeForState(m_state))
            mask->setBrushMode(*mode);
        mask->beginStrokeUpdatePreview(values.lowRes);
        return;
    }
    case 1:
        // Only the radius is converted to a fraction; strength and softness go in on their own
        // scales, 1 to 100 and 0 to 100.
        brush->mask()->updateAtRelativePoint(values.point, relativeBrushRadius(m_brushRadius, values.canvasSize, values.scale),
                                             m_strength, m_softness);
        return;
    case 2:
        // Ended here rather than at the next begin: the next stroke's undo step is recorded
        // before its begin sample arrives, and must hold this stroke.
        brush->mask()->endStrokeIfNeeded();
        return;
    default:
        return;
    }
}
