#pragma once

#include "QXBaseSettings.h"
#include "Frameworks/QXClasses/QXTCropDescription.h"

#include <QString>

#include <optional>

// The crop tool's settings: the crop description being edited.
class QXCropModeSettings : public QXBaseSettings {
public:
    static inline const QString kQXCropModeSettingsCropDescriptionDidChange
        = QStringLiteral("kQXCropModeSettingsCropDescriptionDidChange");
    // A crop parameter changed (object: the settings).
    static inline const QString QXCropDescParamDidChangeNotification = QStringLiteral("QXCropDescParamDidChangeNotification");

    const std::optional<QXTCropDescription>& cropDescription() const { return m_cropDescription; }
    // A different description is stored, owned by these settings, and announced.
    void setCropDescription(const std::optional<QXTCropDescription>& description);
    // A parameter of the stored description changed: stores it and posts QXCropDescParamDidChangeNotification.
    void updateCropDescription(const QXTCropDescription& description);
    // At least 50 × 50.
    static bool isValidCropDescription(const std::optional<QXTCropDescription>& description);

private:
    std::optional<QXTCropDescription> m_cropDescription;
};
