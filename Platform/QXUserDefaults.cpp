#include "Platform/QXUserDefaults.h"

#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSettings>

namespace {

// The settings file is a binary property list, so numbers, flags, data and
// dates come back with the type they were stored with (an INI file would
// give them back as text).
bool readPlist(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.isEmpty())
        return true;
    std::optional<QVariant> value = QXPropertyList::read(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return false;
    map = value->toMap();
    return true;
}

bool writePlist(QIODevice& device, const QSettings::SettingsMap& map)
{
    QVariantMap writable;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (QXPropertyList::isWritable(it.value()))
            writable.insert(it.key(), it.value());
    const QByteArray bytes = QXPropertyList::write(writable, QXPropertyList::Format::Binary);
    return !bytes.isEmpty() && device.write(bytes) == bytes.size();
}

QSettings::Format plistFormat()
{
    static const QSettings::Format format
        = QSettings::registerFormat(QStringLiteral("plist"), readPlist, writePlist, Qt::CaseSensitive);
    return format;
}

} // namespace

QXUserDefaults& QXUserDefaults::standard()
{
    static QXUserDefaults defaults(qxfile::containerDirectory() + u'/' + SettingsFileName);
    return defaults;
}

QXUserDefaults::QXUserDefaults(const QString& settingsPath)
{
    // QSettings starts empty on a file it cannot read and would overwrite it
    // at the next change; keep the unreadable file aside instead of losing it.
    if (QFileInfo(settingsPath).size() > 0 && !QXPropertyList::readFile(settingsPath)) {
        const QString aside = settingsPath + QStringLiteral(".unreadable-")
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
        qWarning("QXUserDefaults: %s is unreadable; kept as %s", qPrintable(settingsPath), qPrintable(aside));
        QFile::rename(settingsPath, aside);
    }
    m_settings = std::make_unique<QSettings>(settingsPath, plistFormat());
}

QXUserDefaults::~QXUserDefaults()
{
    std::lock_guard lock(m_mutex);
    m_settings->sync();
}

QVariant QXUserDefaults::value(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const QVariant stored = m_settings->value(key);
    return stored.isValid() ? stored : m_registered.value(key);
}

void QXUserDefaults::setValue(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    if (!QXPropertyList::isWritable(value)) {
        qWarning("QXUserDefaults: the value for \"%s\" cannot be stored", qPrintable(key));
        return;
    }
    std::lock_guard lock(m_mutex);
    m_settings->setValue(key, value);
}

void QXUserDefaults::remove(const QString& key)
{
    std::lock_guard lock(m_mutex);
    m_settings->remove(key);
}

void QXUserDefaults::registerDefaults(const QVariantMap& defaults)
{
    std::lock_guard lock(m_mutex);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

bool QXUserDefaults::registerDefaultsFromPlist(const QString& path)
{
    QXError error;
    std::optional<QVariant> value = QXPropertyList::readFile(path, &error);
    if (!value || value->typeId() != QMetaType::QVariantMap) {
        qWarning("QXUserDefaults: no defaults from %s: %s", qPrintable(path),
            value ? "not a dictionary" : qPrintable(error.localizedDescription()));
        return false;
    }
    registerDefaults(value->toMap());
    return true;
}

bool QXUserDefaults::boolForKey(const QString& key) const
{
    return value(key).toBool();
}

qint64 QXUserDefaults::integerForKey(const QString& key) const
{
    const QVariant stored = value(key);
    // Reals are cut toward zero as the platform does; text that is no number gives 0.
    if (stored.typeId() == QMetaType::Double) {
        const double number = stored.toDouble();
        if (!(number == number) || number >= 9.2e18 || number <= -9.2e18)
            return 0;
        return qint64(number);
    }
    return stored.toLongLong();
}

double QXUserDefaults::doubleForKey(const QString& key) const
{
    return value(key).toDouble();
}

QString QXUserDefaults::stringForKey(const QString& key) const
{
    const QVariant stored = value(key);
    switch (stored.typeId()) {
    case QMetaType::QString:
        return stored.toString();
    case QMetaType::Bool:
        return stored.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return stored.toString();
    default:
        return {};
    }
}

void QXUserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    m_settings->sync();
}

QString QXUserDefaults::fileName() const
{
    std::lock_guard lock(m_mutex);
    return m_settings->fileName();
}
