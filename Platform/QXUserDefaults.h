#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>

class QSettings;

// User defaults kept as a QSettings file ("settings") in the app-group
// container. Registered defaults answer keys that were never set and are not
// stored. Values are what a property list carries (flags, numbers, text, data, dates,
// arrays and dictionaries of them) and URLs at any depth; each comes back with its type
// after a restart. Safe to use from any thread.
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
    // False, with nothing stored and the refusal handler told, for a value that cannot be
    // stored; an invalid value removes the key.
    bool setValue(const QString& key, const QVariant& value);
    static bool isStorable(const QVariant& value);
    // Who hears of a refused value (a log line when none is set); tests fail on it.
    using RefusalHandler = std::function<void(const QString& key, const QVariant& value)>;
    static void setRefusalHandler(RefusalHandler handler);
    void remove(const QString& key);
    // The keys set (registered defaults aside), for a caller that puts everything back as it was.
    QStringList keys() const;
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
