#include "QXBrushSettings.h"

#include "Platform/QXNotificationCenter.h"

void QXBrushSettings::setDrawState(int state)
{
    if (state == m_drawState)
        return;
    m_drawState = state;
    notifyAboutChanges();
}

void QXBrushSettings::setBrushRadius(double radius)
{
    if (radius == m_brushRadius)
        return;
    m_brushRadius = radius;
    notifyAboutChanges();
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
