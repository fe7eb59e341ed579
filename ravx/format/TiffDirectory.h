#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ravx {

// One image file directory of a TIFF-structured byte block (TIFF, DNG, the EXIF
// block of a JPEG, a camera-profile file). Every offset and count is checked
// against the block before it is followed, so any input is safe to parse. The
// directory refers into the caller's bytes, which must outlive it.
class TiffDirectory {
public:
    enum : uint16_t { MagicTiff = 42, MagicCameraProfile = 0x4352 };

    struct Entry {
        uint16_t tag = 0;
        uint16_t type = 0;
        uint32_t count = 0;
        uint64_t dataOffset = 0; // where the values start in the block
    };

    // The first directory of the block; none when the header or the directory is
    // not sound. `magic` of 0 takes either known magic number.
    static std::optional<TiffDirectory> first(std::span<const uint8_t> block, uint16_t magic = 0);
    // The directory at `offset` of the same block (sub-directories, EXIF pointers).
    std::optional<TiffDirectory> at(uint64_t offset) const;
    // The following directory of the chain; none at its end, and none when the chain
    // comes back to a directory it has passed (a loop of any length) or grows past
    // what any real file holds.
    std::optional<TiffDirectory> next() const;
    static constexpr size_t kMaxChain = 1024;

    uint16_t magic() const { return m_magic; }
    bool bigEndian() const { return m_bigEndian; }
    const std::vector<Entry>& entries() const { return m_entries; }
    const Entry* find(uint16_t tag) const;

    // Values of a tag, converted; empty or none when absent or of another kind.
    std::optional<uint32_t> unsignedValue(uint16_t tag) const;
    std::vector<double> numbers(uint16_t tag) const;
    std::vector<float> floats(uint16_t tag) const;
    std::string text(uint16_t tag) const;
    std::span<const uint8_t> bytes(uint16_t tag) const;

    static uint32_t typeSize(uint16_t type);

private:
    TiffDirectory(std::span<const uint8_t> block, bool bigEndian, uint16_t magic)
        : m_block(block), m_bigEndian(bigEndian), m_magic(magic)
    {
    }
    bool load(uint64_t offset);
    uint16_t u16(uint64_t at) const;
    uint32_t u32(uint64_t at) const;
    double number(const Entry& e, uint32_t index) const;

    std::span<const uint8_t> m_block;
    bool m_bigEndian = false;
    uint16_t m_magic = 0;
    uint64_t m_nextOffset = 0;
    std::vector<Entry> m_entries;
    std::vector<uint64_t> m_chain; // offsets walked from the chain's start to this directory
};

} // namespace ravx
