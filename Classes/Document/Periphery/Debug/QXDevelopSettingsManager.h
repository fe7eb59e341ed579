#pragma once

#include <QString>
#include <QVariantMap>

#include <mutex>
#include <optional>

// The developer's "settings.json" in the application container, read once it
// holds a dictionary; until then every question tries the file again.
class QXDevelopSettingsManager {
public:
    static inline const QString SettingsFileName = QStringLiteral("settings.json");
    static inline const QString ShowDebugWindowKey = QStringLiteral("ShowDebugWindow");

    static QXDevelopSettingsManager& sharedInstance();
    // Tests make their own; the application asks the shared one.
    QXDevelopSettingsManager() = default;

    QVariantMap jsonContent();
    bool showDebugWindow();
    // Forgets what was read, so the next question reads the file again (tests).
    void resetForTesting();

private:
    std::mutex m_mutex;
    std::optional<QVariantMap> m_content;
};
