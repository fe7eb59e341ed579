#include "QXEraseSettings.h"

#include "Platform/QXNotificationCenter.h"

void QXEraseSettings::setBrushRadius(double radius)
{
    if (radius == m_brushRadius)
        return;
    m_brushRadius = radius;
    QXNotificationCenter::defaultCenter().post(QXCursorDidChangeNotification, this);
}

void QXEraseSettings::changeEraseBrushRadiusWithStep(qint64 step)
{
    setBrushRadius(steppedValue(m_brushRadius, double(step), 6, kQXEraseStepRadiusMin, kQXEraseStepRadiusMax));
}

void QXEraseSettings::resetSettings()
{
    setDrawMode(DrawNone);
    setBrushRadius(kQXEraseStepRadiusMin);
}

void QXEraseSettings::setDrawMode(int mode)
{
    if (mode == m_drawMode)
        return;
    m_drawMode = mode;
    QXNotificationCenter::defaultCenter().post(kQXEraseSettingsModeDidChangeNotification, this);
}

void QXEraseSettings::flagsChanged(const QXInputEvent& event)
{
    if (drawsWithBrush())
        m_optionPressed = event.optionDown();
}

void QXEraseSettings::proximityChanged(const QXInputEvent& event)
{
    if (!drawsWithBrush() || event.pointerType != QXInputEvent::PointerEraser)
        return;
    m_tabletEraser = event.enteringProximity;
    QXNotificationCenter::defaultCenter().post(QXCursorDidChangeNotification, this);
}

void QXEraseSettings::setHandMode(bool handMode)
{
    if (handMode == m_handMode)
        return;
    m_handMode = handMode;
    QXNotificationCenter::defaultCenter().post(kQXEraseSettingsHandModeDidChangeNotification, this);
}
