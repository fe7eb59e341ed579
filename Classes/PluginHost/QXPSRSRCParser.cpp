/*
 * Checks a bundle's type in its Info.plist, then takes the name, entry point and version from its
 * resource file. parsePluginAtPath picks that file, reads it whole and passes the bytes to
 * parseRsrcContent, which looks for a kind record with the filter value and reads the other
 * properties through rsrcContent. The results stay in the members, to be used once
 * parsePluginAtPath has returned true.
 */
#include "QXPSRSRCParser.h"

#include "QXBigEndianReader.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXPropertyList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray Signature = QByteArrayLiteral("8BIM");
const QByteArray KindKey = QByteArrayLiteral("kind");
const QByteArray NameKey = QByteArrayLiteral("name");
const QByteArray EntryPointKey = QByteArrayLiteral("mi64");
const QByteArray VersionKey = QByteArrayLiteral("vers");
const QByteArray FilterKind = QByteArrayLiteral("8BFM");

// A Pascal string inside a property value of the given length.
std::optional<QByteArray> pascalString(const QByteArray& value)
{
    if (value.isEmpty())
        return std::nullopt;
    // Read as unsigned so that lengths above 127 do not turn negative. A length byte of 4 followed
    // by "Blur" and padding gives "Blur"; with only three bytes after it, nothing.
    const auto length = static_cast<uint8_t>(value[0]);
    if (length + 1 > value.size())
        return std::nullopt;
    return value.mid(1, length);
}

// The first non-zero byte is the major version, the next non-zero one the
// minor; a version whose only non-zero byte is its last reads as 0.
int32_t versionValue(const QByteArray& value)
{
    qsizetype i = 0;
    while (i < value.size() && value[i] == 0)
        ++i;
    if (i >= value.size() - 1)
        return 0;
    const auto major = static_cast<uint8_t>(value[i]);
    uint8_t minor = 0;
    for (qsizetype j = i + 1; j < value.size(); ++j) {
        if (value[j] != 0) {
            minor = static_cast<uint8_t>(value[j]);
            break;
        }
    }
    // Bytes 00 02 00 05 give 2 * 65536 + 5 = 131077.
    return static_cast<int32_t>(major) * 65536 + minor;
}

} // namespace

bool QXPSRSRCParser::isFilterPluginAtPath(const QString& path)
{
    const auto info = QXPropertyList::readFile(QDir(path).filePath(InfoPlistPath));
    return info && info->toMap().value(PackageTypeKey).toString() == FilterPackageType;
}

QString QXPSRSRCParser::rsrcFilePathForPluginPath(const QString& path)
{
    const QString resources = QDir(path).filePath(ResourcesPath);
    QDirIterator it(resources, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (QFileInfo(file).suffix().toLower() == QLatin1String("rsrc"))
            return file;
    }
    return {};
}

bool QXPSRSRCParser::parsePluginAtPath(const QString& path)
{
    m_isFilter = isFilterPluginAtPath(path);
    if (!m_isFilter)
        return false;
    // Cleared so that a parser used for a second bundle does not keep the first one's values where
    // a record is absent.
    m_entryPointMacIntel64.reset();
    m_name.reset();
    m_vers = 0;
    const QString rsrcPath = rsrcFilePathForPluginPath(path);
    QFile file(rsrcPath);
    if (rsrcPath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        QXLOG(QStringLiteral("Cannot read the resource file of %1: %2").arg(path, file.errorString()));
        return false;
    }
    parseRsrcContent(file.readAll());
    return true;
}

void QXPSRSRCParser::parseRsrcContent(const QByteArray& content)
{
    qsizetype from = 0;
    while (true) {
        qsizetype found = from;
        const auto kind = rsrcContent(content, KindKey, &found);
        if (found < 0)
            return;
        if (kind && kind->left(4) == FilterKind) {
            m_isFilter = true;
            // Each search starts again at the kind record, because rsrcContent moves range to its
            // match or to -1. The three records may therefore come in any order, but only after
            // the kind.
            qsizetype range = found;
            if (auto name = rsrcContent(content, NameKey, &range); name && (name = pascalString(*name)))
                m_name = QString::fromLatin1(*name);
            range = found;
            if (auto entry = rsrcContent(content, EntryPointKey, &range); entry && (entry = pascalString(*entry)))
                m_entryPointMacIntel64 = QString::fromLatin1(*entry);
            range = found;
            if (auto version = rsrcContent(content, VersionKey, &range))
                m_vers = versionValue(*version);
            return;
        }
        // Steps over the signature and key, four bytes each; otherwise the next search would find
        // this same record forever.
        from = found + 8;
    }
}

std::optional<QByteArray> QXPSRSRCParser::rsrcContent(const QByteArray& content, const QByteArray& key, qsizetype* range)
{
    const qsizetype start = std::max<qsizetype>(*range, 0);
    const qsizetype found = content.indexOf(Signature + key, start);
    *range = found;
    if (found < 0)
        return std::nullopt;
    // For a record at 100, the identifier is at 108, the length at 112 and the value starts at
    // 116.
    QXBigEndianReader reader(content, found + 8);
    if (!reader.skip(4)) // the property identifier
        return std::nullopt;
    const auto length = reader.readUInt32();
    if (!length)
        return std::nullopt;
    return reader.readBytes(*length);
}
