#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QXUserDefaults;

// Values kept in the system keyring, never in a plain file. Made over a user
// defaults target (the keyring entries are named after its file), one per access.
// Without a keyring nothing is stored: reads answer nothing and the user signs
// in again next time.
class QXSecureStore {
public:
    // Where the values go; the keyring by default, memory in tests.
    class Backend {
    public:
        virtual ~Backend() = default;
        virtual std::optional<QString> read(const QString& key) = 0;
        virtual void write(const QString& key, const QString& value) = 0;
        virtual void remove(const QString& key) = 0;
    };

    explicit QXSecureStore(const QXUserDefaults& target);

    // Storing an empty or null value clears the key.
    void secureSetObject(const QVariant& value, const QString& key);
    QVariant secureObjectForKey(const QString& key) const;

    // nullptr returns to the system keyring.
    static void setBackendForTesting(std::shared_ptr<Backend> backend);

private:
    QString m_service;
};

// A store that only lives in memory; for tests.
class QXMemorySecureStoreBackend final : public QXSecureStore::Backend {
public:
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;

    QVariantMap values;
};
