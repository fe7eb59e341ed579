/*
 * Adds change notifications, step operations and the temporary erase flips to the brush values. A
 * setter stores the new value first and posts afterwards, so listeners read the new value. Option
 * changes the draw state itself, while the tablet eraser only sets a flag that isEraseBrush
 * combines with that state.
 */
#include "QXBrushSettings.h"

#include "Platform/QXNotificationCenter.h"

#include <QGuiApplication>

void QXBrushSettings::setDrawState(int state)
{
    m_drawState = state;
    QXNotificationCenter::defaultCenter().post(kQXBrushSettingsStateDidChangeNotification, this);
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
    if (radius == brushRadius())
        return;
    QXBaseSettings::setBrushRadius(radius);
    postValueChange();
    // Of the three brush values only the radius also tells the observers; softness and opacity
    // stop at the notifications.
    notifyAboutChanges();
}

void QXBrushSettings::setSoftness(double value)
{
    if (value == softness())
        return;
    QXBaseSettings::setSoftness(value);
    postValueChange();
}

void QXBrushSettings::setOpacity(double value)
{
    if (value == opacity())
        return;
    QXBaseSettings::setOpacity(value);
    postValueChange();
}

void QXBrushSettings::changeBrushRadiusWithStep(double step)
{
    // The step is already clamped: at 200 another step up gives 200 again, so the setter returns
    // without posting.
    setBrushRadius(steppedValue(brushRadius(), step, 6, sizeValues().minimum, sizeValues().maximum));
}

void QXBrushSettings::changeSoftnessWithStep(double step)
{
    setSoftness(steppedValue(softness(), step, 10, softnessValues().minimum, softnessValues().maximum));
}

void QXBrushSettings::changeOpacityWithStep(double step)
{
    setOpacity(steppedValue(opacity(), step, 1, opacityValues().minimum, opacityValues().maximum));
}

void QXBrushSettings::setShowMask(bool show)
{
    if (show == m_showMask)
        return;
    m_showMask = show;
    QXNotificationCenter::defaultCenter().post(kQXBrushSettingsShowMaskDidChangeNotification, this);
    notifyAboutChanges();
}

void QXBrushSettings::setAltPressed(bool pressed)
{
    // Repeated events with Option still down stop here; otherwise each would flip the state again.
    if (pressed == m_altPressed)
        return;
    m_altPressed = pressed;
    setDrawState(m_drawState == 0 ? 1 : 0);
}

bool QXBrushSettings::optionKeyPressed()
{
    // Asks the platform for the keys now, not the state left by the last event.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

void QXBrushSettings::flagsChanged(const QXInputEvent& event)
{
    auto& center = QXNotificationCenter::defaultCenter();
    if (event.optionDown()) {
        center.post(QXCursorDidChangeNotification, nullptr);
        setAltPressed(true);
    } else if (m_altPressed) {
        setAltPressed(false);
        center.post(QXCursorDidChangeNotification, nullptr);
    }
}

void QXBrushSettings::proximityChanged(const QXInputEvent& event)
{
    if (event.pointerType != QXInputEvent::PointerEraser)
        return;
    // Leaving proximity clears the flag; with drawState 1 and the eraser near, the brush draws.
    m_tabletEraserActivated = event.enteringProximity;
    QXNotificationCenter::defaultCenter().post(QXCursorDidChangeNotification, nullptr);
}
