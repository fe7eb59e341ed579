/*
 * Stores small text values in the system keyring behind a synchronous interface. Each access picks
 * a backend, which is the test one if set and otherwise a single keyring backend shared by the
 * process. That backend runs an asynchronous job and waits for it in a local event loop, so a read
 * or write can let other events run before it returns.
 */
#include "Classes/Sharing/QX500px/QXSecureStore.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXUserDefaults.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>

#include <qt6keychain/keychain.h>

#include <mutex>

namespace {

// The keyring through its asynchronous jobs, waited for here: callers read a
// value where they need it. After one failure to reach a keyring the process
// stops asking, so a desktop without one does not wait on every access.
class KeyringBackend final : public QXSecureStore::Backend {
public:
    explicit KeyringBackend(QString service) : m_service(std::move(service)) {}

    // A missing entry and an unreachable keyring both give nullopt; only the second stops later
    // calls.
    std::optional<QString> read(const QString& key) override
    {
        if (!available())
            return std::nullopt;
        QKeychain::ReadPasswordJob job(m_service);
        // Jobs delete themselves by default, which would be fatal for one on the stack.
        job.setAutoDelete(false);
        job.setKey(key);
        run(job);
        if (job.error() == QKeychain::NoError)
            return job.textData();
        noteFailure(job.error());
        return std::nullopt;
    }

    // A failure is only logged, so callers are not told that the value was lost.
    void write(const QString& key, const QString& value) override
    {
        if (!available())
            return;
        QKeychain::WritePasswordJob job(m_service);
        job.setAutoDelete(false);
        job.setKey(key);
        job.setTextData(value);
        run(job);
        if (job.error() != QKeychain::NoError) {
            noteFailure(job.error());
            QXLOG(QStringLiteral("The keyring refused an entry; nothing was stored."));
        }
    }

    void remove(const QString& key) override
    {
        if (!available())
            return;
        QKeychain::DeletePasswordJob job(m_service);
        job.setAutoDelete(false);
        job.setKey(key);
        run(job);
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
            noteFailure(job.error());
    }

private:
    // The flag covers a job that finishes inside start(): quit() has no effect before exec(), so
    // the loop would then wait forever. User input is held back meanwhile, but timers and network
    // events still run and may re-enter the caller.
    static void run(QKeychain::Job& job)
    {
        QEventLoop loop;
        bool finished = false;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        job.start();
        if (!finished)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    bool available() const { return !m_unavailable && QCoreApplication::instance(); }

    // Only these errors stop further access, and for the rest of the process. A missing entry, for
    // instance, leaves the keyring in use.
    void noteFailure(QKeychain::Error error)
    {
        if (error == QKeychain::NoBackendAvailable || error == QKeychain::AccessDenied
            || error == QKeychain::OtherError)
            m_unavailable = true;
    }

    QString m_service;
    bool m_unavailable = false;
};

// Guards the two pointers below, not the calls made on the backends.
std::mutex backendMutex;
std::shared_ptr<QXSecureStore::Backend> testBackend;
std::shared_ptr<QXSecureStore::Backend> keyringBackend;

// Returns a shared_ptr so that a backend in use survives being replaced. The keyring backend is
// kept between calls because it remembers that the keyring was unreachable, while the stores are
// made anew for each access.
std::shared_ptr<QXSecureStore::Backend> backendFor(const QString& service)
{
    std::lock_guard lock(backendMutex);
    if (testBackend)
        return testBackend;
    if (!keyringBackend)
        keyringBackend = std::make_shared<KeyringBackend>(service);
    return keyringBackend;
}

} // namespace

// absolutePath() is the directory, so a settings file /home/u/.config/app/x.conf gives a name
// ending in /home/u/.config/app.
QXSecureStore::QXSecureStore(const QXUserDefaults& target)
    : m_service(QStringLiteral("Zevrane2018 ") + QFileInfo(target.fileName()).absolutePath())
{
}

// Values are kept as text: true is stored as "true", and a type with no text form, such as a map,
// clears the key.
void QXSecureStore::secureSetObject(const QVariant& value, const QString& key)
{
    const QString text = value.isNull() ? QString() : value.toString();
    if (text.isEmpty())
        backendFor(m_service)->remove(key);
    else
        backendFor(m_service)->write(key, text);
}

// A missing value is a null QVariant, which callers test with isNull().
QVariant QXSecureStore::secureObjectForKey(const QString& key) const
{
    const std::optional<QString> text = backendFor(m_service)->read(key);
    return text ? QVariant(*text) : QVariant();
}

void QXSecureStore::setBackendForTesting(std::shared_ptr<Backend> backend)
{
    std::lock_guard lock(backendMutex);
    testBackend = std::move(backend);
}

// The contains() test keeps a stored empty string distinct from a missing key.
std::optional<QString> QXMemorySecureStoreBackend::read(const QString& key)
{
    if (!values.contains(key))
        return std::nullopt;
    return values.value(key).toString();
}

void QXMemorySecureStoreBackend::write(const QString& key, const QString& value)
{
    values.insert(key, value);
}

void QXMemorySecureStoreBackend::remove(const QString& key)
{
    values.remove(key);
}
