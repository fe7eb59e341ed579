#pragma once

#include "Frameworks/QXClasses/QXTCropDescription.h"

#include <QSizeF>
#include <QString>

#include <optional>

// The crop tool's settings of one document: the description being edited while the crop tool
// is open and the snapshot the crop bar takes when it shows, to compare with and to restore.
class QXCropModeSettings {
public:
    static inline const QString kQXCropModeSettingsCropDescriptionDidChange
        = QStringLiteral("kQXCropModeSettingsCropDescriptionDidChange");
    // A crop parameter changed (object: the settings).
    static inline const QString QXCropDescParamDidChangeNotification = QStringLiteral("QXCropDescParamDidChangeNotification");
    static constexpr double kMinimumCropSide = 50;

    const std::optional<QXTCropDescription>& cropDescription() const { return m_cropDescription; }
    // Stores and announces any description but the one held (passing cropDescription() itself
    // does nothing): an equal copy still counts as a new description, as the bar relies on.
    void setCropDescription(const std::optional<QXTCropDescription>& description);
    // A parameter of the stored description changed: stores it and posts QXCropDescParamDidChangeNotification.
    void updateCropDescription(const QXTCropDescription& description);
    // The held description edited in place; announces nothing.
    QXTCropDescription* editableCropDescription() { return m_cropDescription ? &*m_cropDescription : nullptr; }

    const std::optional<QXTCropDescription>& initialCropDescription() const { return m_initialCropDescription; }
    void setInitialCropDescription(const std::optional<QXTCropDescription>& description)
    {
        m_initialCropDescription = description;
    }
    bool cropDescriptionHasChanges() const { return m_initialCropDescription != m_cropDescription; }
    // The whole canvas of `size`, upright and free, keeping the guides type; announced.
    void resetCropDescriptionToOriginalImageSize(const QSizeF& size);

    // At least 50 × 50.
    static bool isValidCropDescription(const std::optional<QXTCropDescription>& description);

private:
    std::optional<QXTCropDescription> m_cropDescription;
    std::optional<QXTCropDescription> m_initialCropDescription;
};
