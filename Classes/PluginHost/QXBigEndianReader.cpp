/*
 * Moves an offset through a byte array. The reads and skip compare the wanted length with what is
 * left before they touch anything, so a refused call leaves the offset where it was.
 */
#include "QXBigEndianReader.h"

std::optional<uint8_t> QXBigEndianReader::readUInt8()
{
    if (remaining() < 1)
        return std::nullopt;
    return static_cast<uint8_t>(m_bytes[m_offset++]);
}

std::optional<uint32_t> QXBigEndianReader::readUInt32()
{
    if (remaining() < 4)
        return std::nullopt;
    uint32_t value = 0;
    // The first byte ends up highest: 00 00 01 2C gives 300.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<uint8_t>(m_bytes[m_offset + i]);
    m_offset += 4;
    return value;
}

std::optional<QByteArray> QXBigEndianReader::readBytes(qint64 count)
{
    if (count < 0 || count > remaining())
        return std::nullopt;
    QByteArray out = m_bytes.mid(m_offset, count);
    m_offset += count;
    return out;
}

bool QXBigEndianReader::skip(qint64 count)
{
    if (count < 0 || count > remaining())
        return false;
    m_offset += count;
    return true;
}
