#include "QXCloneAndStampSettings.h"

#include "Platform/QXNotificationCenter.h"

#include <algorithm>

void QXCloneAndStampSettings::setBrushRadius(double radius)
{
    if (radius == m_brushRadius)
        return;
    m_brushRadius = std::clamp(radius, double(sizeValues().minimum), double(sizeValues().maximum));
    QXNotificationCenter::defaultCenter().post(QXCloneAndStampBrushRadiusDidChange, this);
}

void QXCloneAndStampSettings::setSoftness(double softness)
{
    if (softness == m_softness)
        return;
    m_softness = std::clamp(softness, double(softnessValues().minimum), double(softnessValues().maximum));
    QXNotificationCenter::defaultCenter().post(QXCloneAndStampSoftnessDidChange, this);
}

void QXCloneAndStampSettings::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = std::clamp(opacity, double(opacityValues().minimum), double(opacityValues().maximum));
    QXNotificationCenter::defaultCenter().post(QXCloneAndStampOpacityDidChange, this);
}

void QXCloneAndStampSettings::changeCloneBrushRadiusWithStep(qint64 step)
{
    setBrushRadius(steppedValue(m_brushRadius, double(step), 6, sizeValues().minimum, sizeValues().maximum));
}

void QXCloneAndStampSettings::changeCloneSoftnessWithStep(qint64 step)
{
    setSoftness(steppedValue(m_softness, double(step), 10, softnessValues().minimum, softnessValues().maximum));
}

void QXCloneAndStampSettings::resetSettings()
{
    setBrushRadius(sizeValues().defaultValue);
    setOpacity(opacityValues().defaultValue);
    setSoftness(softnessValues().defaultValue);
}

void QXCloneAndStampSettings::setEraseMode(bool eraseMode)
{
    if (eraseMode == m_eraseMode)
        return;
    m_eraseMode = eraseMode;
    QXNotificationCenter::defaultCenter().post(QXCloneAndStampEraseModeDidChange, this);
}

void QXCloneAndStampSettings::setTemporaryHandMode(bool handMode)
{
    if (handMode == m_handMode)
        return;
    m_handMode = handMode;
    QXNotificationCenter::defaultCenter().post(QXCloneAndStampHandModeDidChange, this);
}
