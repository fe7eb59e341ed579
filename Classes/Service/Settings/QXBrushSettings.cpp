#include "QXBrushSettings.h"

#include "Platform/QXNotificationCenter.h"

#include <algorithm>

void QXBrushSettings::setDrawState(int state)
{
    if (state == m_drawState)
        return;
    m_drawState = state;
    notifyAboutChanges();
}

void QXBrushSettings::postValueChange()
{
    auto& center = QXNotificationCenter::defaultCenter();
    center.post(QXCursorDidChangeNotification, nullptr);
    center.post(kQXBrushSettingsDidChangeNotification, this);
}

void QXBrushSettings::setBrushRadius(double radius)
{
    if (radius == m_brushRadius)
        return;
    m_brushRadius = std::clamp(radius, double(sizeValues().minimum), double(sizeValues().maximum));
    postValueChange();
    notifyAboutChanges();
}

void QXBrushSettings::setSoftness(double softness)
{
    if (softness == m_softness)
        return;
    m_softness = std::clamp(softness, double(softnessValues().minimum), double(softnessValues().maximum));
    postValueChange();
}

void QXBrushSettings::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = std::clamp(opacity, double(opacityValues().minimum), double(opacityValues().maximum));
    postValueChange();
}

void QXBrushSettings::changeBrushRadiusWithStep(double step)
{
    setBrushRadius(steppedValue(m_brushRadius, step, 6, sizeValues().minimum, sizeValues().maximum));
}

void QXBrushSettings::changeSoftnessWithStep(double step)
{
    setSoftness(steppedValue(m_softness, step, 10, softnessValues().minimum, softnessValues().maximum));
}

void QXBrushSettings::changeOpacityWithStep(double step)
{
    setOpacity(steppedValue(m_opacity, step, 1, opacityValues().minimum, opacityValues().maximum));
}

void QXBrushSettings::resetSettings()
{
    setBrushRadius(sizeValues().defaultValue);
    setOpacity(opacityValues().defaultValue);
    setSoftness(softnessValues().defaultValue);
}

void QXBrushSettings::setShowMask(bool show)
{
    if (show == m_showMask)
        return;
    m_showMask = show;
    QXNotificationCenter::defaultCenter().post(kQXBrushSettingsShowMaskDidChangeNotification, this);
    notifyAboutChanges();
}

void QXBrushSettings::flagsChanged(const QXInputEvent& event)
{
    if (event.optionDown() == m_optionPressed)
        return;
    m_optionPressed = event.optionDown();
    QXNotificationCenter::defaultCenter().post(QXCursorDidChangeNotification, nullptr);
}

void QXBrushSettings::proximityChanged(const QXInputEvent& event)
{
    if (event.pointerType != QXInputEvent::PointerEraser)
        return;
    m_tabletEraser = event.enteringProximity;
    QXNotificationCenter::defaultCenter().post(QXCursorDidChangeNotification, nullptr);
}
