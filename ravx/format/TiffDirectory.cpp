/*
 * Reads TIFF-style directories out of a byte block without copying the block. first checks the
 * byte order mark and magic number, then load turns the 12-byte records into entries, keeping
 * those whose values lie wholly inside the block. The value readers look an entry up by tag and
 * rely on that check instead of repeating it. at opens a directory at a given offset, and next
 * follows the chain while carrying the offsets already visited.
 */
#include "ravx/format/TiffDirectory.h"

#include <algorithm>
#include <cstring>

namespace ravx {

namespace {
// A directory never holds more entries than this in any real file.
constexpr uint32_t kMaxEntries = 4096;
}

uint32_t TiffDirectory::typeSize(uint16_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    // Zero marks a type as unknown, which makes load drop the entry.
    default: return 0;
    }
}

uint16_t TiffDirectory::u16(uint64_t at) const
{
    // Nothing is checked here: the caller must already know that at + 2 lies within the block.
    const uint8_t* p = m_block.data() + at;
    return m_bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

uint32_t TiffDirectory::u32(uint64_t at) const
{
    const uint8_t* p = m_block.data() + at;
    return m_bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                       : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

std::optional<TiffDirectory> TiffDirectory::first(std::span<const uint8_t> block, uint16_t magic)
{
    if (block.size() < 8)
        return std::nullopt;
    bool big;
    if (block[0] == 'I' && block[1] == 'I')
        big = false;
    else if (block[0] == 'M' && block[1] == 'M')
        big = true;
    else
        return std::nullopt;
    TiffDirectory d(block, big, 0);
    d.m_magic = d.u16(2);
    if (magic ? d.m_magic != magic : d.m_magic != MagicTiff && d.m_magic != MagicCameraProfile)
        return std::nullopt;
    if (!d.load(d.u32(4)))
        return std::nullopt;
    return d;
}

std::optional<TiffDirectory> TiffDirectory::at(uint64_t offset) const
{
    TiffDirectory d(m_block, m_bigEndian, m_magic);
    if (!d.load(offset))
        return std::nullopt;
    return d;
}

std::optional<TiffDirectory> TiffDirectory::next() const
{
    if (m_nextOffset == 0 || m_chain.size() >= kMaxChain
        || std::find(m_chain.begin(), m_chain.end(), m_nextOffset) != m_chain.end())
        return std::nullopt;
    auto d = at(m_nextOffset);
    if (d) {
        // at starts a chain holding just its own offset, so the history is put back here; without
        // it a loop such as A, B, A would go unnoticed.
        d->m_chain = m_chain;
        d->m_chain.push_back(m_nextOffset);
    }
    return d;
}

bool TiffDirectory::load(uint64_t offset)
{
    const uint64_t size = m_block.size();
    if (offset < 8 || offset + 2 > size)
        return false;
    const uint32_t count = u16(offset);
    // The whole table must fit: 10 entries at offset 8 need 8 + 2 + 120 = 130 bytes. An empty
    // directory is refused too.
    if (count == 0 || count > kMaxEntries || offset + 2 + uint64_t(count) * 12 > size)
        return false;
    m_chain = { offset };
    m_entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t e = offset + 2 + uint64_t(i) * 12;
        Entry entry;
        entry.tag = u16(e);
        entry.type = u16(e + 2);
        entry.count = u32(e + 4);
        // Widened to 64 bits before multiplying, since a large count times 8 would wrap in 32 bits
        // and pass the range check below.
        const uint64_t length = uint64_t(typeSize(entry.type)) * entry.count;
        if (typeSize(entry.type) == 0)
            continue; // unknown type: skipped, as readers must
        // Values of up to 4 bytes sit in the record itself: two 16-bit values are read at e + 8,
        // while three take 6 bytes, so the field holds their offset instead.
        entry.dataOffset = length <= 4 ? e + 8 : u32(e + 8);
        if (entry.dataOffset + length > size)
            continue; // points outside the block: unusable, not fatal
        m_entries.push_back(entry);
    }
    const uint64_t next = offset + 2 + uint64_t(count) * 12;
    // A block that stops right after the entries is accepted and ends the chain.
    m_nextOffset = next + 4 <= size ? u32(next) : 0;
    if (m_nextOffset == offset)
        m_nextOffset = 0;
    return true;
}

const TiffDirectory::Entry* TiffDirectory::find(uint16_t tag) const
{
    // With duplicate tags the first kept entry wins.
    for (const auto& e : m_entries)
        if (e.tag == tag)
            return &e;
    return nullptr;
}

double TiffDirectory::number(const Entry& e, uint32_t i) const
{
    // The index must be below e.count, the range load checked against the block.
    const uint64_t at = e.dataOffset + uint64_t(i) * typeSize(e.type);
    switch (e.type) {
    case 1: case 7: return m_block[at];
    case 6: return int8_t(m_block[at]);
    case 3: return u16(at);
    case 8: return int16_t(u16(at));
    case 4: case 13: return u32(at);
    case 9: return int32_t(u32(at));
    case 5: {
        const uint32_t d = u32(at + 4);
        // A zero denominator gives 0 rather than infinity or NaN.
        return d ? double(u32(at)) / d : 0.0;
    }
    case 10: {
        const int32_t d = int32_t(u32(at + 4));
        return d ? double(int32_t(u32(at))) / d : 0.0;
    }
    case 11: {
        uint32_t bits = u32(at);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    case 12: {
        // u32 corrects the byte order within each half, but the halves are still in file order, so
        // little-endian data needs them swapped.
        uint64_t hi = u32(at), lo = u32(at + 4);
        uint64_t bits = m_bigEndian ? (hi << 32 | lo) : (lo << 32 | hi);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    default: return 0.0;
    }
}

std::optional<uint32_t> TiffDirectory::unsignedValue(uint16_t tag) const
{
    const Entry* e = find(tag);
    if (!e || e->count == 0)
        return std::nullopt;
    switch (e->type) {
    case 1: case 3: case 4: case 7: case 13: return uint32_t(number(*e, 0));
    default: return std::nullopt;
    }
}

std::vector<double> TiffDirectory::numbers(uint16_t tag) const
{
    std::vector<double> out;
    const Entry* e = find(tag);
    if (!e || e->type == 2)
        return out;
    // load admitted this entry and a value takes at least one byte, so the count cannot exceed the
    // block's size.
    out.reserve(e->count);
    for (uint32_t i = 0; i < e->count; ++i)
        out.push_back(number(*e, i));
    return out;
}

std::vector<float> TiffDirectory::floats(uint16_t tag) const
{
    std::vector<float> out;
    const Entry* e = find(tag);
    if (!e || e->type == 2)
        return out;
    out.reserve(e->count);
    for (uint32_t i = 0; i < e->count; ++i)
        out.push_back(float(number(*e, i)));
    return out;
}

std::string TiffDirectory::text(uint16_t tag) const
{
    const Entry* e = find(tag);
    if (!e || (e->type != 2 && e->type != 1 && e->type != 7))
        return {};
    const char* p = reinterpret_cast<const char*>(m_block.data() + e->dataOffset);
    std::string s(p, e->count);
    // Cuts at the first NUL, then drops trailing spaces: "AB  " followed by NUL and "CD" becomes
    // "AB".
    if (const auto nul = s.find('\0'); nul != std::string::npos)
        s.resize(nul);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::span<const uint8_t> TiffDirectory::bytes(uint16_t tag) const
{
    const Entry* e = find(tag);
    if (!e)
        return {};
    // A view into the caller's block, with multi-byte values still in the file's byte order.
    return m_block.subspan(e->dataOffset, size_t(typeSize(e->type)) * e->count);
}

} // namespace ravx
