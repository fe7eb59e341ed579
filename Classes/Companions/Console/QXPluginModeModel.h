#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// The message that tells the console which layout to show: {"mode": console name}.
class QXPluginModeModel {
public:
    static inline const QString ResourceName = QStringLiteral("KeyboardPluginModes");
    static inline const QString kModeKey = QStringLiteral("mode");

    // Nothing for mode 0 or a mode without a console name.
    static std::optional<QXPluginModeModel> pluginModeFromModeType(quint64 mode);
    static std::optional<QXPluginModeModel> pluginModeFromModeType(quint64 mode, const QVariantMap& modeNames);

    quint64 modeType() const { return m_modeType; }
    QString modeName() const { return m_modeName; }
    QByteArray jsonData() const;
    QString json() const { return QString::fromUtf8(jsonData()); }

private:
    quint64 m_modeType = 0;
    QString m_modeName;
};
