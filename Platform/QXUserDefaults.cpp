/*
 * Keeps settings in a binary property-list file by registering a reader and a writer with
 * QSettings as a custom format. In memory QSettings holds values as callers gave them;
 * storedForm() converts them when the file is written and readForm() turns them back when it is
 * read. Lookups try the stored value first and then the registered defaults, which live in memory
 * and are not written out. The typed getters all go through value(), so they share that fallback
 * and its locking.
 */
#include "Platform/QXUserDefaults.h"

#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSettings>
#include <QUrl>

#include <optional>

namespace {

// A URL has no property-list form of its own: it is kept as a one-entry dictionary under
// this key and read back as a URL.
const QString kURLKey = QStringLiteral("QXUserDefaultsURL");

// The stored form of a value (URLs tagged, at any depth); nothing when a property list
// cannot carry it.
std::optional<QVariant> storedForm(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QUrl:
        // The encoded text keeps the URL exact, with a space written as %20, which the strict
        // parsing in readForm() expects.
        return QVariant(QVariantMap { { kURLKey, value.toUrl().toString(QUrl::FullyEncoded) } });
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QVariantList items;
        // A string list comes out as a general list. One item that cannot be stored refuses the
        // whole list, and the same holds for maps below.
        for (const QVariant& item : value.toList()) {
            std::optional<QVariant> stored = storedForm(item);
            if (!stored)
                return std::nullopt;
            items << *stored;
        }
        return QVariant(items);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap entries;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            std::optional<QVariant> stored = storedForm(it.value());
            if (!stored)
                return std::nullopt;
            entries.insert(it.key(), *stored);
        }
        return QVariant(entries);
    }
    default:
        // Checked against the default binary format, the one writePlist() uses.
        if (!QXPropertyList::isWritable(value))
            return std::nullopt;
        return value;
    }
}

// The value a stored form stands for.
QVariant readForm(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::QVariantList) {
        QVariantList items;
        for (const QVariant& item : stored.toList())
            items << readForm(item);
        return items;
    }
    if (stored.typeId() != QMetaType::QVariantMap)
        return stored;
    const QVariantMap map = stored.toMap();
    // The size test comes first because first() and firstKey() need a non-empty map. A caller's
    // own map with just this key and a string value is read back as a URL as well.
    if (map.size() == 1 && map.first().typeId() == QMetaType::QString && map.firstKey() == kURLKey)
        return QUrl(map.first().toString(), QUrl::StrictMode);
    QVariantMap entries;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries.insert(it.key(), readForm(it.value()));
    return entries;
}

// One function-local static serves both setRefusalHandler() and setValue(), and it is built on
// first use, whatever the order of static initialisation.
QXUserDefaults::RefusalHandler& refusalHandler()
{
    static QXUserDefaults::RefusalHandler handler;
    return handler;
}

// The settings file is a binary property list, so numbers, flags, data and
// dates come back with the type they were stored with (an INI file would
// give them back as text).
bool readPlist(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    // An empty file counts as valid and holds no settings; false is kept for content that cannot
    // be understood.
    if (bytes.isEmpty())
        return true;
    std::optional<QVariant> value = QXPropertyList::read(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap stored = value->toMap();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        map.insert(it.key(), readForm(it.value()));
    return true;
}

bool writePlist(QIODevice& device, const QSettings::SettingsMap& map)
{
    QVariantMap writable;
    // An entry without a stored form is left out so that it does not make the whole file fail.
    // setValue() already refuses such values.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (std::optional<QVariant> stored = storedForm(it.value()))
            writable.insert(it.key(), *stored);
    const QByteArray bytes = QXPropertyList::write(writable, QXPropertyList::Format::Binary);
    // An empty property list still has bytes, so no bytes means the conversion failed. A short
    // write is reported as failure too.
    return !bytes.isEmpty() && device.write(bytes) == bytes.size();
}

QSettings::Format plistFormat()
{
    // registerFormat() adds a new format on each call, so the static makes sure it is called once.
    // Keys are case sensitive: "Font" and "font" are two settings.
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
        // The time stamp keeps files set aside at different seconds apart. A missing or empty file
        // has size 0 and is not moved, as it holds nothing to lose.
        const QString aside = settingsPath + QStringLiteral(".unreadable-")
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
        qWarning("QXUserDefaults: %s is unreadable; kept as %s", qPrintable(settingsPath), qPrintable(aside));
        // Must happen before the QSettings object below is created on the same path.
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
    // A stored false, 0 or empty string is still valid and wins over the default; the fallback
    // applies when nothing is stored.
    return stored.isValid() ? stored : m_registered.value(key);
}

bool QXUserDefaults::setValue(const QString& key, const QVariant& value)
{
    // Storing an invalid value means removing the key, after which its registered default shows
    // again. This is done before locking because remove() takes the mutex itself.
    if (!value.isValid()) {
        remove(key);
        return true;
    }
    // Checked before the mutex is taken, so a handler may call back into this object. On refusal
    // the previously stored value stays.
    if (!isStorable(value)) {
        // A caller that hands over a type the file cannot carry is a programming error.
        if (const RefusalHandler& handler = refusalHandler())
            handler(key, value);
        else
            qCritical("QXUserDefaults: a value of type %s for \"%s\" cannot be stored", value.typeName(),
                qPrintable(key));
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_settings->setValue(key, value);
    return true;
}

bool QXUserDefaults::isStorable(const QVariant& value)
{
    // Performs the full conversion and discards the result, so the cost grows with the size of the
    // value.
    return storedForm(value).has_value();
}

void QXUserDefaults::setRefusalHandler(RefusalHandler handler)
{
    // Passing an empty handler brings back the qCritical message in setValue().
    refusalHandler() = std::move(handler);
}

void QXUserDefaults::remove(const QString& key)
{
    std::lock_guard lock(m_mutex);
    m_settings->remove(key);
}

QStringList QXUserDefaults::keys() const
{
    std::lock_guard lock(m_mutex);
    // Lists stored keys; a key known just from registerDefaults() does not appear.
    return m_settings->allKeys();
}

void QXUserDefaults::registerDefaults(const QVariantMap& defaults)
{
    std::lock_guard lock(m_mutex);
    // Merges into the earlier defaults: a repeated key takes the newer value and the other keys
    // stay.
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
    // Text converts by Qt's rule: empty, "0" and "false" in either case give false, and other text
    // gives true.
    return value(key).toBool();
}

qint64 QXUserDefaults::integerForKey(const QString& key) const
{
    const QVariant stored = value(key);
    // Reals are cut toward zero as the platform does; text that is no number gives 0.
    if (stored.typeId() == QMetaType::Double) {
        const double number = stored.toDouble();
        // The self-comparison is false for NaN. Converting a double outside the qint64 range is
        // undefined, so the limits sit just inside 2^63, about 9.223e18: 1e19 gives 0, while -3.9
        // gives -3.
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
    // Only these types count as text. Data, dates, lists and missing keys give a null string, even
    // where QVariant could convert them.
    switch (stored.typeId()) {
    case QMetaType::QString:
        return stored.toString();
    case QMetaType::Bool:
        // QVariant itself would give "true" or "false" here.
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
    // Besides writing pending changes, sync() also picks up changes that others made to the file.
    m_settings->sync();
}

QString QXUserDefaults::fileName() const
{
    std::lock_guard lock(m_mutex);
    return m_settings->fileName();
}
