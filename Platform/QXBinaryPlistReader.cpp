/*
 * Decodes a binary property list held in memory into a tree of QVariants. The read entry point
 * checks the eight-byte header and hands the bytes to a Reader, which takes the table position and
 * integer sizes from the trailer and then resolves objects by index from the top one down.
 * Containers recurse through object(), which remembers finished values, refuses cycles and limits
 * depth and total size, while parse() decodes a single marker. The trailer must be accepted first,
 * because later bounds checks rest on its values. The first failure ends the read, and its reason
 * goes into the one error reported.
 */
#include "Platform/QXBinaryPlistReader.h"

#include "Platform/QXPropertyList.h"

#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The top object has depth 0, so an object at depth 512 is still read and one at 513 is refused.
// This bounds the recursion between object() and parse().
constexpr int MaxDepth = 512;
// Moves a stored date onto the Unix epoch: a stored 0 becomes 2001-01-01 00:00 UTC.
constexpr qint64 ReferenceDateMSecs = 978307200000LL;
constexpr int TrailerSize = 32;

// Keeps a reference to the caller's array, which must outlive it. Its counters and failure reason
// build up during a run, so each read makes a new Reader.
class Reader {
public:
    explicit Reader(const QByteArray& data)
        : m_data(data)
        , m_bytes(reinterpret_cast<const uchar*>(data.constData()))
        , m_size(quint64(data.size()))
    { }

    std::optional<QVariant> run(QXError* error)
    {
        std::optional<QVariant> result;
        if (readTrailer())
            result = object(m_top, 0);
        if (!result)
            QXError::assign(error,
                QXError(QXPropertyList::ErrorDomain, QXPropertyList::NotAPropertyList,
                    QObject::tr("The data is not a valid property list (%1).")
                        .arg(m_why.isEmpty() ? QObject::tr("damaged binary form") : m_why)));
        return result;
    }

private:
    const QByteArray& m_data;
    const uchar* m_bytes;
    quint64 m_size;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_top = 0;
    quint64 m_tableOffset = 0;
    // Finished values by object index; a filled slot lets a shared object be reused without
    // parsing it again.
    std::vector<std::optional<QVariant>> m_done;
    std::vector<quint64> m_logical; // memoised node counts, 0 = not yet known
    // True while an object's parse is still under way, so meeting it again means a cycle.
    std::vector<bool> m_onPath;
    // Counts values as if every shared object were written out in full. An array that refers twice
    // to the same string counts 3: one for each use and one for itself.
    quint64 m_logicalTotal = 0;
    // Set by readTrailer(); 1000 bytes of data allow 8 × 1000 + 4096 = 12096 values.
    quint64 m_logicalLimit = 0;
    QString m_why;

    // Keeps the first reason, the one closest to the cause. The false result lets bool methods
    // return the call directly.
    bool fail(const QString& why)
    {
        if (m_why.isEmpty())
            m_why = why;
        return false;
    }

    quint64 size() const { return m_size; }
    const uchar* bytes() const { return m_bytes; }

    // Big-endian unsigned of `width` bytes at `offset`, bounds already checked.
    quint64 uintAt(quint64 offset, int width) const
    {
        quint64 value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | bytes()[offset + quint64(i)];
        return value;
    }

    // Objects lie between the eight-byte header and the offset table. Comparing against the
    // remaining space, after the offset is known not to exceed the table's start, avoids an offset
    // + length sum that could wrap.
    bool inObjects(quint64 offset, quint64 length) const
    {
        return offset >= 8 && offset <= m_tableOffset && length <= m_tableOffset - offset;
    }

    bool readTrailer()
    {
        if (size() < 8 + 1 + TrailerSize)
            return fail(QObject::tr("too short"));
        const quint64 trailer = size() - TrailerSize;
        // The first six trailer bytes are skipped; two one-byte sizes and three eight-byte numbers
        // follow.
        m_offsetSize = bytes()[trailer + 6];
        m_refSize = bytes()[trailer + 7];
        m_count = uintAt(trailer + 8, 8);
        m_top = uintAt(trailer + 16, 8);
        m_tableOffset = uintAt(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return fail(QObject::tr("bad integer sizes"));
        if (m_count == 0 || m_top >= m_count || m_tableOffset < 9 || m_tableOffset > trailer)
            return fail(QObject::tr("bad object table"));
        // Dividing keeps a huge count from overflowing a product. It also ties the count to the
        // real data size before the vectors below are allocated from it.
        if (m_count > (trailer - m_tableOffset) / quint64(m_offsetSize))
            return fail(QObject::tr("bad object table"));
        m_done.resize(m_count);
        m_logical.assign(m_count, 0);
        m_onPath.assign(m_count, false);
        // Shared containers may repeat content; never beyond a few times the data.
        m_logicalLimit = 8 * size() + 4096;
        return true;
    }

    // Needs index < m_count, which readTrailer() ensures for the top object and refs() for the
    // others. Only the marker byte is checked here; the payload is checked where it is decoded.
    bool objectOffset(quint64 index, quint64& offset)
    {
        offset = uintAt(m_tableOffset + index * quint64(m_offsetSize), m_offsetSize);
        if (!inObjects(offset, 1))
            return fail(QObject::tr("object outside the data"));
        return true;
    }

    // The length that follows a marker whose low nibble is 0xF.
    bool length(quint64& cursor, quint64 nibble, quint64& out)
    {
        // Sizes 0 to 14 fit in the marker itself. For 15 an integer object follows: after 0x5F,
        // the bytes 0x10 0x14 mean one length byte with value 20, and the cursor ends up on the
        // payload.
        if (nibble != 0xF) {
            out = nibble;
            return true;
        }
        if (!inObjects(cursor, 1))
            return fail(QObject::tr("length outside the data"));
        const uchar marker = bytes()[cursor++];
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3)
            return fail(QObject::tr("bad length"));
        const int width = 1 << (marker & 0x0F);
        if (!inObjects(cursor, quint64(width)))
            return fail(QObject::tr("length outside the data"));
        out = uintAt(cursor, width);
        cursor += quint64(width);
        return true;
    }

    bool refs(quint64 cursor, quint64 count, std::vector<quint64>& out)
    {
        // The division comes first so that the product in the second test cannot wrap.
        if (count > (m_tableOffset - std::min(cursor, m_tableOffset)) / quint64(m_refSize)
            || !inObjects(cursor, count * quint64(m_refSize)))
            return fail(QObject::tr("references outside the data"));
        out.resize(count);
        for (quint64 i = 0; i < count; ++i) {
            out[i] = uintAt(cursor + i * quint64(m_refSize), m_refSize);
            // This check lets object() index its vectors without testing again.
            if (out[i] >= m_count)
                return fail(QObject::tr("reference to a missing object"));
        }
        return true;
    }

    std::optional<QVariant> object(quint64 index, int depth)
    {
        if (depth > MaxDepth) {
            fail(QObject::tr("nested too deeply"));
            return std::nullopt;
        }
        if (m_onPath[index]) {
            fail(QObject::tr("a container contains itself"));
            return std::nullopt;
        }
        if (m_done[index]) {
            // Reuse costs the object's whole expanded count, so a small file of nested shared
            // containers cannot unfold into an enormous tree.
            m_logicalTotal += m_logical[index];
            if (m_logicalTotal > m_logicalLimit) {
                fail(QObject::tr("too many values"));
                return std::nullopt;
            }
            return m_done[index];
        }
        const quint64 before = m_logicalTotal;
        m_onPath[index] = true;
        std::optional<QVariant> value = parse(index, depth);
        m_onPath[index] = false;
        if (!value)
            return std::nullopt;
        // Children have already added their own counts during parse(); this adds the object
        // itself, and the difference from before is the count of the whole subtree.
        m_logicalTotal += 1;
        if (m_logicalTotal > m_logicalLimit) {
            fail(QObject::tr("too many values"));
            return std::nullopt;
        }
        m_logical[index] = m_logicalTotal - before;
        m_done[index] = value;
        return value;
    }

    // The marker's high four bits choose the type; the low four give a size or count.
    std::optional<QVariant> parse(quint64 index, int depth)
    {
        quint64 cursor = 0;
        if (!objectOffset(index, cursor))
            return std::nullopt;
        const uchar marker = bytes()[cursor++];
        const quint64 nibble = marker & 0x0F;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09)
                return QVariant(marker == 0x09);
            fail(QObject::tr("unsupported value"));
            return std::nullopt;
        case 0x1: {
            if (nibble > 4 || !inObjects(cursor, quint64(1) << nibble)) {
                fail(QObject::tr("bad integer"));
                return std::nullopt;
            }
            const int width = 1 << nibble;
            // 16-byte integers carry values beyond the signed range; the low half is kept.
            const quint64 raw = width == 16 ? uintAt(cursor + 8, 8) : uintAt(cursor, width);
            // One, two and four-byte values are unsigned, so 0xFF gives 255. Eight bytes of 0xFF
            // give -1.
            return QVariant(qint64(raw));
        }
        case 0x2: {
            if ((nibble != 2 && nibble != 3) || !inObjects(cursor, quint64(1) << nibble)) {
                fail(QObject::tr("bad real"));
                return std::nullopt;
            }
            return QVariant(realAt(cursor, int(nibble)));
        }
        case 0x3: {
            if (marker != 0x33 || !inObjects(cursor, 8)) {
                fail(QObject::tr("bad date"));
                return std::nullopt;
            }
            const double seconds = realAt(cursor, 3);
            // The limit keeps milliseconds near 1e14, well inside 64 bits, and NaN or infinity
            // never reaches the rounding.
            if (!std::isfinite(seconds) || std::fabs(seconds) > 1e11) {
                fail(QObject::tr("bad date"));
                return std::nullopt;
            }
            return QVariant(QDateTime::fromMSecsSinceEpoch(
                qint64(std::llround(seconds * 1000.0)) + ReferenceDateMSecs, Qt::UTC));
        }
        case 0x4: {
            quint64 count = 0;
            if (!length(cursor, nibble, count) || !inObjects(cursor, count)) {
                fail(QObject::tr("data outside the data"));
                return std::nullopt;
            }
            // Copies the bytes, so the result does not depend on the input array.
            return QVariant(QByteArray(m_data.constData() + cursor, qsizetype(count)));
        }
        case 0x5:
        case 0x6: {
            std::optional<QString> text = string(marker, cursor, nibble);
            if (!text)
                return std::nullopt;
            return QVariant(*text);
        }
        case 0x8: {
            if (!inObjects(cursor, nibble + 1)) {
                fail(QObject::tr("bad reference number"));
                return std::nullopt;
            }
            // The width is the low four bits plus one. The result is a plain integer, no longer
            // distinguishable from an ordinary one.
            return QVariant(qint64(uintAt(cursor, int(nibble + 1))));
        }
        // Arrays and sets both become a list in stored order.
        case 0xA:
        case 0xC: {
            quint64 count = 0;
            std::vector<quint64> items;
            if (!length(cursor, nibble, count) || !refs(cursor, count, items))
                return std::nullopt;
            QVariantList list;
            list.reserve(qsizetype(count));
            for (quint64 item : items) {
                std::optional<QVariant> value = object(item, depth + 1);
                if (!value)
                    return std::nullopt;
                list.append(std::move(*value));
            }
            return QVariant(list);
        }
        // All key references come first, then all value references: two entries are stored as key,
        // key, value, value. A repeated key keeps its last value.
        case 0xD: {
            quint64 count = 0;
            std::vector<quint64> keys;
            std::vector<quint64> values;
            if (!length(cursor, nibble, count) || count > std::numeric_limits<quint64>::max() / 2
                || !refs(cursor, count, keys) || !refs(cursor + count * quint64(m_refSize), count, values))
                return std::nullopt;
            QVariantMap map;
            for (quint64 i = 0; i < count; ++i) {
                // Keys bypass object(), so they are neither remembered nor counted towards the
                // limit.
                std::optional<QString> key = keyAt(keys[i]);
                if (!key)
                    return std::nullopt;
                std::optional<QVariant> value = object(values[i], depth + 1);
                if (!value)
                    return std::nullopt;
                map.insert(*key, std::move(*value));
            }
            return QVariant(map);
        }
        default:
            fail(QObject::tr("unsupported value"));
            return std::nullopt;
        }
    }

    // uintAt() has already put the bytes in host order, so copying the bits gives the number. The
    // caller has checked the bounds.
    double realAt(quint64 cursor, int nibble) const
    {
        if (nibble == 2) {
            const quint32 raw = quint32(uintAt(cursor, 4));
            float number;
            std::memcpy(&number, &raw, sizeof number);
            return double(number);
        }
        const quint64 raw = uintAt(cursor, 8);
        double number;
        std::memcpy(&number, &raw, sizeof number);
        return number;
    }

    std::optional<QString> string(uchar marker, quint64 cursor, quint64 nibble)
    {
        quint64 count = 0;
        if (!length(cursor, nibble, count))
            return std::nullopt;
        if ((marker >> 4) == 0x5) {
            if (!inObjects(cursor, count)) {
                fail(QObject::tr("text outside the data"));
                return std::nullopt;
            }
            return QString::fromLatin1(m_data.constData() + cursor, qsizetype(count));
        }
        // The count is in UTF-16 units, not bytes; the first test keeps count * 2 from wrapping.
        if (count > m_tableOffset / 2 || !inObjects(cursor, count * 2)) {
            fail(QObject::tr("text outside the data"));
            return std::nullopt;
        }
        QString text(qsizetype(count), Qt::Uninitialized);
        for (quint64 i = 0; i < count; ++i)
            text[qsizetype(i)] = QChar(char16_t(uintAt(cursor + 2 * i, 2)));
        return text;
    }

    std::optional<QString> keyAt(quint64 index)
    {
        quint64 cursor = 0;
        if (!objectOffset(index, cursor))
            return std::nullopt;
        const uchar marker = bytes()[cursor++];
        if ((marker >> 4) != 0x5 && (marker >> 4) != 0x6) {
            fail(QObject::tr("a dictionary key is not text"));
            return std::nullopt;
        }
        return string(marker, cursor, marker & 0x0F);
    }
};

} // namespace

// Tests only the format name, so data of another binary version also gives true here and is then
// refused by read() with its own reason.
bool QXBinaryPlistReader::looksBinary(const QByteArray& data)
{
    return data.startsWith("bplist");
}

std::optional<QVariant> QXBinaryPlistReader::read(const QByteArray& data, QXError* error)
{
    if (!data.startsWith("bplist00")) {
        QXError::assign(error,
            QXError(QXPropertyList::ErrorDomain, QXPropertyList::NotAPropertyList,
                QObject::tr("The data is not a valid property list (%1).")
                    .arg(QObject::tr("unknown binary version"))));
        return std::nullopt;
    }
    return Reader(data).run(error);
}
