#include "QXCropModeSettings.h"

#include "Platform/QXNotificationCenter.h"

void QXCropModeSettings::setCropDescription(const std::optional<QXTCropDescription>& description)
{
    if (description == m_cropDescription)
        return;
    m_cropDescription = description;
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

bool QXCropModeSettings::isValidCropDescription(const std::optional<QXTCropDescription>& description)
{
    return description && description->cropRect().width() >= 50 && description->cropRect().height() >= 50;
}
