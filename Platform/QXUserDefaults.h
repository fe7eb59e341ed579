#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <mutex>

class QSettings;

// User defaults kept as a QSettings file ("settings") in the app-group
// container. Registered defaults answer keys that were never set and are not
// stored. Safe to use from any thread.
class QXUserDefaults {
public:
    static inline const QString SettingsFileName = QStringLiteral("settings");

    // The one shared instance, over the container's settings file.
    static QXUserDefaults& standard();
    // An instance over another file (tests, tools).
    explicit QXUserDefaults(const QString& settingsPath);
    ~QXUserDefaults();
    QXUserDefaults(const QXUserDefaults&) = delete;
    QXUserDefaults& operator=(const QXUserDefaults&) = delete;

    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void registerDefaults(const QVariantMap& defaults);
    // A dictionary plist (e.g. Resources/UserDefaults.plist); false when unreadable.
    bool registerDefaultsFromPlist(const QString& path);

    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;

    void synchronize();
    QString fileName() const;

private:
    mutable std::mutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
};
