/*
 * Holds one crop description, links the stored copy back to these settings, and uses two separate
 * notifications to tell a replaced description from a changed parameter.
 */
#include "QXCropModeSettings.h"

#include "Platform/QXNotificationCenter.h"

void QXCropModeSettings::setCropDescription(const std::optional<QXTCropDescription>& description)
{
    if (&description == &m_cropDescription)
        return;
    m_cropDescription = description;
    // The link goes on the stored copy, so it has to follow the assignment; an empty description
    // has nothing to link but is still announced.
    if (m_cropDescription)
        m_cropDescription->setCropModeSettings(this);
    QXNotificationCenter::defaultCenter().post(kQXCropModeSettingsCropDescriptionDidChange, this);
}

void QXCropModeSettings::updateCropDescription(const QXTCropDescription& description)
{
    m_cropDescription = description;
    m_cropDescription->setCropModeSettings(this);
    QXNotificationCenter::defaultCenter().post(QXCropDescParamDidChangeNotification, this);
}

void QXCropModeSettings::resetCropDescriptionToOriginalImageSize(const QSizeF& size)
{
    QXTCropDescription fresh;
    fresh.setImageSize(size);
    fresh.setCropRect(QRectF(fresh.cropRect().topLeft(), size));
    if (m_cropDescription)
        fresh.setGuidesType(m_cropDescription->guidesType());
    setCropDescription(fresh);
}

bool QXCropModeSettings::isValidCropDescription(const std::optional<QXTCropDescription>& description)
{
    // The limit is inclusive: 50 × 50 passes, 49.9 × 200 fails, and an empty optional fails before
    // its rectangle is read.
    return description && description->cropRect().width() >= kMinimumCropSide
        && description->cropRect().height() >= kMinimumCropSide;
}
