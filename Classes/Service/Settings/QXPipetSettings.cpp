/*
 * Stores the picked point and announces it, even if unchanged, with the effect as sender.
 */
#include "Classes/Service/Settings/QXPipetSettings.h"

#include "Platform/QXNotificationCenter.h"

void QXPipetSettings::setHotSpot(const QPointF& point)
{
    m_hotSpot = point;
    QXNotificationCenter::defaultCenter().post(kQXPipetHotSpotNotification, effect().get());
}
