/*
 * Converts QVariant trees to and from property lists. Reading looks at the bytes to choose the
 * binary or the XML reader. Writing takes two passes: writable() walks the whole tree and refuses
 * it if one value, key or nesting level cannot be carried, then toNode() builds a libplist tree
 * that is serialised in the chosen format. toNode() has no checks of its own for depth, text or
 * range, so it depends on the first pass having succeeded with the same format. Failure comes back
 * as nullopt, false or an empty byte array.
 */
#include "Platform/QXPropertyList.h"

#include "Platform/QXBinaryPlistReader.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXXmlPlistReader.h"

#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
constexpr qint64 ReferenceDateMSecs = 978307200000LL;
// Deeper documents than this are refused rather than risk the stack.
constexpr int MaxDepth = 512;

// plist_free releases a node with all its children, so owning the root is enough. plist_t is a
// plain void pointer, hence the unique_ptr to void below.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

QXError notAPropertyList(const QString& why)
{
    return QXError(QXPropertyList::ErrorDomain, QXPropertyList::NotAPropertyList,
        QObject::tr("The data is not a valid property list (%1).").arg(why));
}

// Text each form can carry: never NUL (the library cuts there); in XML 1.0
// also no other control characters, non-characters or broken surrogate
// pairs, which no XML reader would take back.
bool textWritable(const QString& text, QXPropertyList::Format format)
{
    // Binary lists accept other control characters, so the same string can be writable as binary
    // and refused as XML.
    if (format == QXPropertyList::Format::Binary)
        return !text.contains(QChar(u'\0'));
    // Walks UTF-16 units, not whole characters, which is why surrogates need their own handling.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        // A high surrogate must be followed at once by a low one. D83D DE00 passes as one
        // character, while D83D at the end of the text or before a letter is refused.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            // Steps over the low half just checked; otherwise the next round would take it for a
            // stray one and refuse the text.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// Bool is left out on purpose of this list: it has its own node type and must not be written as 0
// or 1.
bool isInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// toNode() reads integers through toLongLong(), so the limit is the signed range:
// 9223372036854775807 is accepted and 9223372036854775808 is refused. The other integer types
// cannot exceed it.
bool fitsInt64(const QVariant& value)
{
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong)
        return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
    return true;
}

// Keys of a hash in the same order a QVariantMap keeps them, so the written
// form never depends on a hash seed.
QVariantMap sortedMap(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantHash) {
        const QVariantHash hash = value.toHash();
        QVariantMap map;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    return value.toMap();
}

bool isList(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

bool isMap(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash;
}

bool writable(const QVariant& value, QXPropertyList::Format format, int depth)
{
    // The root is depth 0 and each map or list adds one, so a value at depth 512 is accepted and
    // one at 513 is refused. This also bounds the recursion of toNode().
    if (depth > MaxDepth)
        return false;
    if (isMap(value)) {
        const QVariantMap map = sortedMap(value);
        // Keys obey the same text rule as string values, and one bad entry refuses the whole tree.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (!textWritable(it.key(), format) || !writable(it.value(), format, depth + 1))
                return false;
        return true;
    }
    if (isList(value)) {
        for (const QVariant& item : value.toList())
            if (!writable(item, format, depth + 1))
                return false;
        return true;
    }
    if (isInteger(value))
        return fitsInt64(value);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::QString:
        return textWritable(value.toString(), format);
    case QMetaType::QDateTime:
        return value.toDateTime().isValid();
    // An invalid QVariant ends up here too, so a null inside a list or map makes the tree
    // unwritable.
    default:
        return false;
    }
}

plist_t dateNode(const QDateTime& date, QXPropertyList::Format format)
{
    const qint64 msecs = date.toMSecsSinceEpoch() - ReferenceDateMSecs;
    // Rounds down, not toward zero, so the fraction is never negative. For -1500 ms, (1500 + 999)
    // / 1000 is 2, giving -2 seconds and (-1500 + 2000) * 1000 = 500000 microseconds. For 1500 ms
    // it gives 1 second and 500000.
    qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    qint64 micros = (msecs - seconds * 1000) * 1000;
    // The XML form keeps whole seconds only.
    if (format == QXPropertyList::Format::Xml)
        micros = 0;
    // plist_new_date takes 32-bit seconds, which reach about 68 years either side of 2001. Dates
    // beyond that are pinned to the nearest end instead of wrapping around.
    seconds = std::clamp<qint64>(
        seconds, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    return plist_new_date(int32_t(seconds), int32_t(micros));
}

plist_t toNode(const QVariant& value, QXPropertyList::Format format)
{
    if (isMap(value)) {
        plist_t dict = plist_new_dict();
        const QVariantMap map = sortedMap(value);
        // The dictionary takes ownership of each child node, as the array below does, so the
        // children must not be freed separately.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), toNode(it.value(), format));
        return dict;
    }
    if (isList(value)) {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList())
            plist_array_append_item(array, toNode(item, format));
        return array;
    }
    // A negative number is passed as its 64-bit pattern: -1 becomes 18446744073709551615.
    if (isInteger(value))
        return plist_new_uint(quint64(value.toLongLong()));
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // Data is passed with its length, so unlike text it may contain NUL bytes.
        return plist_new_data(bytes.constData(), quint64(bytes.size()));
    }
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QDateTime:
        return dateNode(value.toDateTime(), format);
    default:
        return nullptr; // ruled out by writable()
    }
}

} // namespace

std::optional<QVariant> QXPropertyList::read(const QByteArray& data, QXError* error)
{
    if (data.isEmpty()) {
        QXError::assign(error, notAPropertyList(QObject::tr("no data")));
        return std::nullopt;
    }
    // Our own strict readers: the library's reader trusts its input too far
    // (it asserts on dictionary keys that are not text, and recurses without
    // bound on deep nesting).
    if (QXBinaryPlistReader::looksBinary(data))
        return QXBinaryPlistReader::read(data, error);
    return QXXmlPlistReader::read(data, error);
}

std::optional<QVariant> QXPropertyList::readFile(const QString& path, QXError* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QXError::assign(error,
            QXError(ErrorDomain, FileError,
                QObject::tr("The file “%1” could not be read: %2").arg(path, file.errorString())));
        return std::nullopt;
    }
    // The reader's error is caught here so that the path can be put in front of its message;
    // domain and code are kept for callers that test them. An empty file fails this way with "no
    // data".
    QXError readError;
    std::optional<QVariant> value = read(file.readAll(), &readError);
    if (!value)
        QXError::assign(error,
            QXError(readError.domain(), readError.code(),
                QObject::tr("“%1”: %2").arg(path, readError.localizedDescription())));
    return value;
}

bool QXPropertyList::isWritable(const QVariant& value, Format format)
{
    return writable(value, format, 0);
}

QByteArray QXPropertyList::write(const QVariant& value, Format format)
{
    if (!isWritable(value, format))
        return {};
    PlistPtr root(toNode(value, format));
    if (!root)
        return {};
    // The library allocates this buffer. It is copied into the QByteArray and then released with
    // the free function that matches the writer. If no output is produced, the null pointer and
    // zero length give an empty result.
    char* bytes = nullptr;
    uint32_t length = 0;
    QByteArray result;
    if (format == Format::Xml) {
        plist_to_xml(root.get(), &bytes, &length);
        result = QByteArray(bytes, qsizetype(length));
        plist_to_xml_free(bytes);
    } else {
        plist_to_bin(root.get(), &bytes, &length);
        result = QByteArray(bytes, qsizetype(length));
        plist_to_bin_free(bytes);
    }
    return result;
}

bool QXPropertyList::writeFile(const QString& path, const QVariant& value, Format format, QXError* error)
{
    const QByteArray bytes = write(value, format);
    // Even an empty map serialises to some bytes, so an empty result can only mean failure.
    // Returning here leaves the existing file untouched.
    if (bytes.isEmpty()) {
        QXError::assign(error,
            QXError(ErrorDomain, UnsupportedValue,
                QObject::tr("The value cannot be stored in a property list.")));
        return false;
    }
    return qxfile::atomicWrite(path, bytes, error);
}
