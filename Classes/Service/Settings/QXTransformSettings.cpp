#include "Classes/Service/Settings/QXTransformSettings.h"

#include "Platform/QXNotificationCenter.h"

void QXTransformSettings::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    // An empty size would give a ratio of NaN or infinity, which the frame's lock divides by.
    if (m_size.width() > 0 && m_size.height() > 0)
        m_aspectRatio = m_size.width() / m_size.height();
    QXNotificationCenter::defaultCenter().post(QXTransformSEttingsLockStatusDidChange, this);
}

void QXTransformSettings::setSize(const QSizeF& size)
{
    if (size == m_size)
        return;
    m_size = size;
    QXNotificationCenter::defaultCenter().post(QXTransformSettingsDidChangeNotification, this);
}

void QXTransformSettings::setAngle(double angle)
{
    if (angle == m_angle)
        return;
    m_angle = angle;
    QXNotificationCenter::defaultCenter().post(QXTransformSettingsDidChangeNotification, this);
}
