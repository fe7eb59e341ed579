/*
 * Posts a notification, with this object as sender, after a clone brush value or mode has been
 * stored. The steps go through the same setters, so they announce their changes too. The base
 * class's observers are not called from here; listeners follow the notification centre instead.
 */
#include "QXCloneAndStampSettings.h"

#include "Platform/QXNotificationCenter.h"

QXCloneAndStampSettings::QXCloneAndStampSettings()
{
    setOpacityValues({ 0, 100, 100 });
    // The base setter is named so that construction posts nothing.
    QXBaseSettings::setOpacity(opacityValues().defaultValue);
}

void QXCloneAndStampSettings::setBrushRadius(double radius)
{
    if (radius == brushRadius())
        return;
    QXBaseSettings::setBrushRadius(radius);
    QXNotificationCenter::defaultCenter().post(QXCloneAndStampBrushRadiusDidChange, this);
}

void QXCloneAndStampSettings::setSoftness(double value)
{
    if (value == softness())
        return;
    QXBaseSettings::setSoftness(value);
    QXNotificationCenter::defaultCenter().post(QXCloneAndStampSoftnessDidChange, this);
}

void QXCloneAndStampSettings::setOpacity(double value)
{
    if (value == opacity())
        return;
    QXBaseSettings::setOpacity(value);
    QXNotificationCenter::defaultCenter().post(QXCloneAndStampOpacityDidChange, this);
}

void QXCloneAndStampSettings::changeCloneBrushRadiusWithStep(qint64 step)
{
    // From 198 one step up gives 204, held at 200; a further step changes nothing and posts
    // nothing.
    setBrushRadius(steppedValue(brushRadius(), double(step), 6, sizeValues().minimum, sizeValues().maximum));
}

void QXCloneAndStampSettings::changeCloneSoftnessWithStep(qint64 step)
{
    // Softness 100 with step -3 gives 70.
    setSoftness(steppedValue(softness(), double(step), 10, softnessValues().minimum, softnessValues().maximum));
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

void QXCloneAndStampSettings::setAdjustMode(bool adjustMode)
{
    if (adjustMode == m_adjustMode)
        return;
    m_adjustMode = adjustMode;
    QXNotificationCenter::defaultCenter().post(QXCloneAndStampAdjustModeDidChange, this);
}

void QXCloneAndStampSettings::apply()
{
    // No setting changes here; the work is left to whoever listens for the notification.
    QXNotificationCenter::defaultCenter().post(QXCloneAndStampDidApply, this);
}
