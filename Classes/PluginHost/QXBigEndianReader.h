#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// Reads big-endian values from bytes of outside origin: every read is checked
// against the end and answers nothing instead of reading past it.
class QXBigEndianReader {
public:
    explicit QXBigEndianReader(const QByteArray& bytes, qsizetype offset = 0)
        : m_bytes(bytes), m_offset(offset) {}

    qsizetype offset() const { return m_offset; }
    qsizetype remaining() const { return m_offset <= m_bytes.size() ? m_bytes.size() - m_offset : 0; }

    std::optional<uint8_t> readUInt8();
    std::optional<uint32_t> readUInt32();
    // The next count bytes, or nothing when fewer are left.
    std::optional<QByteArray> readBytes(qint64 count);
    bool skip(qint64 count);

private:
    const QByteArray& m_bytes;
    qsizetype m_offset;
};
