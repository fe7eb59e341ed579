#pragma once

#include "QXCore/ImageProcessing/Layers/QXLayerSettingsProtocol.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// The layer limits, read from QXLayerSettings.plist in the application's resources: a
// dictionary with the optional numbers "MaxLayersCount" and "MaxFiltersCount".
class QXLayerSettings : public QXLayerSettingsProtocol {
public:
    static inline const QString kQXLayerSettingsResourceName = QStringLiteral("QXLayerSettings");
    static inline const QString kQXMaxLayersCountKey = QStringLiteral("MaxLayersCount");
    static inline const QString kQXMaxFiltersCountKey = QStringLiteral("MaxFiltersCount");

    // The process's settings, read once from the resources (safe from any thread).
    static const QXLayerSettings& settings();

    // Reads the dictionary at `path`; none when the file is missing or not a dictionary.
    explicit QXLayerSettings(const QString& path);
    QXLayerSettings() = default;

    quint64 maxLayersCount() const override { return unsignedIntegerForKey(kQXMaxLayersCountKey); }
    quint64 maxFiltersCount() const override { return unsignedIntegerForKey(kQXMaxFiltersCountKey); }
    // The number under `key`; kQXNoLimit when it is missing, not a number, negative or not finite.
    quint64 unsignedIntegerForKey(const QString& key) const;

    const std::optional<QVariantMap>& settingsDic() const { return m_settingsDic; }
    void setSettingsDic(std::optional<QVariantMap> settings) { m_settingsDic = std::move(settings); }

private:
    std::optional<QVariantMap> m_settingsDic;
};
