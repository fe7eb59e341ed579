#include "QXCloneAndStampSettings.h"

#include "Platform/QXNotificationCenter.h"

void QXCloneAndStampSettings::setBrushRadius(double radius)
{
    if (radius == m_brushRadius)
        return;
    m_brushRadius = radius;
    QXNotificationCenter::defaultCenter().post(QXCloneAndStampBrushRadiusDidChange, this);
}
