/*
 * Turns the tags of a TIFF-style directory into a DcpProfile and writes such a profile back as a
 * file of its own. Reading runs from file to bytes to directory to dcpProfileFromDirectory, which
 * a DNG's first directory enters as well. Writing gathers the fields in a DirectoryWriter, which
 * lays them out in one go at the end. Only the first colour matrix is required; other fields that
 * are missing or malformed mostly fall back to empty or zero, but a table with absurd values
 * refuses the whole profile.
 */
#include "ravx/metadata/DcpProfile.h"

#include "ravx/core/AtomicFileWrite.h"
#include "ravx/core/FileBytes.h"
#include "ravx/format/FormatProbe.h"
#include "ravx/format/TiffDirectory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace ravx {

namespace {

// No real table comes near these; they bound what a hostile file can make us hold.
constexpr uint64_t kMaxTableEntries = 1 << 20;
// Limit per axis, applied besides the limit on the product: 1024 x 1024 x 1 just meets both, while
// 1024 x 1024 x 2 passes here and fails on entries.
constexpr uint32_t kMaxDivisions = 1024;

// Gives nine finite numbers or nothing, so callers need only test for empty. A matrix of another
// shape, such as the 12 numbers of a four-colour camera, counts as absent.
std::vector<double> matrixOf(const TiffDirectory& d, uint16_t tag)
{
    std::vector<double> m = d.numbers(tag);
    if (m.size() != 9 || !std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); }))
        return {};
    return m;
}

// Two numbers are a table without value divisions: 90 and 30 become { 90, 30, 1 }, or 2700
// entries.
std::optional<std::array<uint32_t, 3>> dimsOf(const TiffDirectory& d, uint16_t tag)
{
    const std::vector<double> v = d.numbers(tag);
    if (v.size() != 2 && v.size() != 3)
        return std::nullopt;
    std::array<uint32_t, 3> dims { 0, 0, 1 };
    for (size_t i = 0; i < v.size(); ++i) {
        // Written as a negated range so that NaN, which fails both comparisons, is refused too. It
        // must precede the cast below, which is undefined for values a uint32_t cannot hold.
        if (!(v[i] >= 1 && v[i] <= kMaxDivisions))
            return std::nullopt;
        dims[i] = uint32_t(v[i]);
    }
    if (uint64_t(dims[0]) * dims[1] * dims[2] > kMaxTableEntries)
        return std::nullopt;
    return dims;
}

// Hue shifts of real profiles stay within a turn or two and their scales within a few
// times; far beyond that the table's interpolation overflows to infinities and NaN hues.
constexpr float kMaxTableMagnitude = 1e6f;

// Has two kinds of failure. Missing dimensions or a wrong number of floats give an empty table and
// leave `fault` alone, so the profile survives without it; values out of range also set `fault`,
// on which the caller refuses the profile.
DcpProfile::HueSatTable tableOf(const TiffDirectory& d, const std::optional<std::array<uint32_t, 3>>& dims,
                                uint16_t tag, std::string& fault)
{
    DcpProfile::HueSatTable table;
    if (!dims)
        return table;
    std::vector<float> data = d.floats(tag);
    // Three floats an entry: dimensions of 90, 30 and 1 call for exactly 8100.
    if (data.size() != uint64_t((*dims)[0]) * (*dims)[1] * (*dims)[2] * 3)
        return table;
    // A comparison with NaN is false, so this one test catches NaN and infinities along with large
    // values.
    if (!std::all_of(data.begin(), data.end(), [](float v) { return std::fabs(v) <= kMaxTableMagnitude; })) {
        fault = "its table in tag " + std::to_string(tag) + " holds values no profile uses (not finite or beyond "
            + std::to_string(int(kMaxTableMagnitude)) + ")";
        return table;
    }
    table.dims = *dims;
    table.data = std::move(data);
    return table;
}

// Needs at least two points and takes at most 8192, all within 0..1. Any defect drops the whole
// curve but, unlike a bad table value, not the profile.
std::vector<float> toneCurveOf(const TiffDirectory& d)
{
    std::vector<float> curve = d.floats(DcpTag::ProfileToneCurve);
    if (curve.size() < 4 || curve.size() % 2 != 0 || curve.size() > 2 * 8192)
        return {};
    for (size_t i = 0; i < curve.size(); ++i)
        if (!std::isfinite(curve[i]) || curve[i] < 0 || curve[i] > 1)
            return {};
    // Looks at the x of each pair only. Equal x values are refused as well, so no segment between
    // neighbouring points has zero width.
    for (size_t i = 2; i < curve.size(); i += 2)
        if (curve[i] <= curve[i - 2])
            return {};
    return curve;
}

// Little-endian directory writer for the profile file.
class DirectoryWriter {
public:
    // The count includes the closing zero: "abc" is stored as 4 bytes with count 4. An empty
    // string writes no tag, which reads back as empty text.
    void ascii(uint16_t tag, const std::string& s)
    {
        if (s.empty())
            return;
        std::vector<uint8_t> bytes(s.begin(), s.end());
        bytes.push_back(0);
        const uint32_t count = uint32_t(bytes.size());
        add(tag, 2, count, std::move(bytes));
    }
    void longs(uint16_t tag, const std::vector<uint32_t>& values)
    {
        std::vector<uint8_t> bytes;
        for (uint32_t v : values)
            put32(bytes, v);
        add(tag, 4, uint32_t(values.size()), std::move(bytes));
    }
    void shortValue(uint16_t tag, uint16_t value)
    {
        add(tag, 3, 1, { uint8_t(value & 0xFF), uint8_t(value >> 8) });
    }
    // Stores each float's bit pattern unchanged; going through put32 fixes the byte order whatever
    // the host's is.
    void floats(uint16_t tag, const std::vector<float>& values)
    {
        std::vector<uint8_t> bytes;
        for (float f : values) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            put32(bytes, bits);
        }
        add(tag, 11, uint32_t(values.size()), std::move(bytes));
    }
    void srationals(uint16_t tag, const std::vector<double>& values)
    {
        std::vector<uint8_t> bytes;
        for (double v : values) {
            // The finer denominator is used only while the numerator fits 32 signed bits: just
            // under 2000 it stays below 2,000,000,000. From 2000 up, 10000 leaves room to about
            // 214748. So 0.5 is written as 500000/1000000, and values keep about six decimals, not
            // their exact bits.
            const int32_t denominator = std::abs(v) < 2000 ? 1000000 : 10000;
            // Clamped before rounding, as lround returns a long, which is 32 bits on some
            // platforms. A value of 300000 is stored as 214748.3647.
            const double scaled = std::clamp(v * denominator, -2147483647.0, 2147483647.0);
            put32(bytes, uint32_t(int32_t(std::lround(scaled))));
            put32(bytes, uint32_t(denominator));
        }
        add(tag, 10, uint32_t(values.size()), std::move(bytes));
    }

    // Lays out an 8-byte header, the entry count, 12 bytes an entry, the next-directory offset and
    // then the longer values. Entries and values grow in separate buffers, so each offset is known
    // before the values are appended.
    std::vector<uint8_t> finish() const
    {
        std::vector<uint8_t> out { 'I', 'I', 0x52, 0x43 };
        put32(out, 8);
        const uint32_t count = uint32_t(m_entries.size());
        // Where the values will begin: with two entries, 8 + 2 + 24 + 4 = 38. It is always even,
        // so padding `data` to an even size is enough to align each value in the file.
        uint32_t dataAt = 8 + 2 + count * 12 + 4;
        std::vector<uint8_t> data;
        out.push_back(uint8_t(count & 0xFF));
        out.push_back(uint8_t(count >> 8));
        for (const auto& [tag, e] : m_entries) {
            out.push_back(uint8_t(tag & 0xFF));
            out.push_back(uint8_t(tag >> 8));
            out.push_back(uint8_t(e.type & 0xFF));
            out.push_back(uint8_t(e.type >> 8));
            put32(out, e.count);
            // Up to four bytes sit in the entry itself, in place of an offset, filled with zeros
            // at the end.
            if (e.bytes.size() <= 4) {
                std::vector<uint8_t> inline4 = e.bytes;
                inline4.resize(4, 0);
                out.insert(out.end(), inline4.begin(), inline4.end());
            } else {
                // The offset must be taken before the insert below, while data.size() is still
                // this value's start.
                put32(out, dataAt + uint32_t(data.size()));
                data.insert(data.end(), e.bytes.begin(), e.bytes.end());
                if (data.size() % 2)
                    data.push_back(0); // values start on a word boundary
            }
        }
        put32(out, 0); // no next directory
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }

private:
    // `count` is in values, not bytes: one signed rational has a count of 1 and 8 bytes.
    struct Entry {
        uint16_t type;
        uint32_t count;
        std::vector<uint8_t> bytes;
    };
    static void put32(std::vector<uint8_t>& out, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    }
    // Adding a tag again replaces its earlier value, and callers may add tags in any order.
    void add(uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> bytes)
    {
        m_entries[tag] = Entry { type, count, std::move(bytes) }; // entries sorted by tag, as readers expect
    }
    std::map<uint16_t, Entry> m_entries;
};

} // namespace

// Reads the required matrix first and stops there without it; all that follows is optional except
// that a table fault is fatal.
std::optional<DcpProfile> dcpProfileFromDirectory(const TiffDirectory& d, std::string* error)
{
    DcpProfile p;
    p.colorMatrix1 = matrixOf(d, DcpTag::ColorMatrix1);
    if (p.colorMatrix1.empty()) {
        if (error)
            *error = "the camera profile has no usable colour matrix";
        return std::nullopt;
    }
    // Shared by the three tableOf calls and tested after the last. If several tables are bad, the
    // message names the last one read.
    std::string fault;
    p.colorMatrix2 = matrixOf(d, DcpTag::ColorMatrix2);
    p.forwardMatrix1 = matrixOf(d, DcpTag::ForwardMatrix1);
    p.forwardMatrix2 = matrixOf(d, DcpTag::ForwardMatrix2);
    p.profileName = d.text(DcpTag::ProfileName);
    p.uniqueCameraModel = d.text(DcpTag::UniqueCameraModel);
    p.copyright = d.text(DcpTag::ProfileCopyright);
    p.calibrationSignature = d.text(DcpTag::ProfileCalibrationSignature);
    p.calibrationIlluminant1 = int(d.unsignedValue(DcpTag::CalibrationIlluminant1).value_or(0));
    p.calibrationIlluminant2 = int(d.unsignedValue(DcpTag::CalibrationIlluminant2).value_or(0));
    // One set of dimensions serves both hue/saturation maps; if it is unusable, both stay empty.
    const auto hueSatDims = dimsOf(d, DcpTag::ProfileHueSatMapDims);
    p.hueSatMap1 = tableOf(d, hueSatDims, DcpTag::ProfileHueSatMapData1, fault);
    p.hueSatMap2 = tableOf(d, hueSatDims, DcpTag::ProfileHueSatMapData2, fault);
    p.hueSatMapEncoding = d.unsignedValue(DcpTag::ProfileHueSatMapEncoding).value_or(0);
    p.lookTable = tableOf(d, dimsOf(d, DcpTag::ProfileLookTableDims), DcpTag::ProfileLookTableData, fault);
    if (!fault.empty()) {
        // Refused whole: the colours it would give cannot be trusted, nor shown.
        if (error)
            *error = "the camera profile cannot be used: " + fault;
        return std::nullopt;
    }
    p.lookTableEncoding = d.unsignedValue(DcpTag::ProfileLookTableEncoding).value_or(0);
    p.toneCurve = toneCurveOf(d);
    p.embedPolicy = d.unsignedValue(DcpTag::ProfileEmbedPolicy).value_or(0);
    // Kept optional so that an absent tag stays distinct from a stored 0.
    if (const auto offset = d.numbers(DcpTag::BaselineExposureOffset); offset.size() == 1 && std::isfinite(offset[0]))
        p.baselineExposureOffset = offset[0];
    if (const auto black = d.unsignedValue(DcpTag::DefaultBlackRender))
        p.defaultBlackRender = *black;
    return p;
}

std::optional<DcpProfile> parseDcp(std::span<const uint8_t> bytes, std::string* error)
{
    // Anything thrown while the directory is read ends here as an ordinary failure, so callers
    // need no handler of their own for damaged bytes.
    try {
        const auto directory = TiffDirectory::first(bytes, TiffDirectory::MagicCameraProfile);
        if (!directory) {
            if (error)
                *error = "not a camera profile";
            return std::nullopt;
        }
        return dcpProfileFromDirectory(*directory, error);
    } catch (...) {
        if (error)
            *error = "the camera profile is damaged";
        return std::nullopt;
    }
}

std::optional<DcpProfile> readDcpFile(const std::string& path, std::string* error)
{
    const auto bytes = readFileBytes(path);
    if (!bytes) {
        if (error)
            *error = "cannot read " + path;
        return std::nullopt;
    }
    auto profile = parseDcp(*bytes, error);
    // parseDcp has set the message on each of its failures, so this only puts the path in front,
    // as in "a.dcp: not a camera profile".
    if (!profile && error)
        *error = path + ": " + *error;
    return profile;
}

// Writes only what the profile holds. Illuminants of 0 are left out because a missing tag reads
// back as 0.
std::vector<uint8_t> encodeDcp(const DcpProfile& p)
{
    DirectoryWriter w;
    w.ascii(DcpTag::UniqueCameraModel, p.uniqueCameraModel);
    w.ascii(DcpTag::ProfileName, p.profileName);
    w.ascii(DcpTag::ProfileCopyright, p.copyright);
    w.ascii(DcpTag::ProfileCalibrationSignature, p.calibrationSignature);
    if (p.colorMatrix1.size() == 9)
        w.srationals(DcpTag::ColorMatrix1, p.colorMatrix1);
    if (p.colorMatrix2.size() == 9)
        w.srationals(DcpTag::ColorMatrix2, p.colorMatrix2);
    if (p.forwardMatrix1.size() == 9)
        w.srationals(DcpTag::ForwardMatrix1, p.forwardMatrix1);
    if (p.forwardMatrix2.size() == 9)
        w.srationals(DcpTag::ForwardMatrix2, p.forwardMatrix2);
    if (p.calibrationIlluminant1)
        w.shortValue(DcpTag::CalibrationIlluminant1, uint16_t(p.calibrationIlluminant1));
    if (p.calibrationIlluminant2)
        w.shortValue(DcpTag::CalibrationIlluminant2, uint16_t(p.calibrationIlluminant2));
    // The file has room for one set of dimensions, taken from the first map, or from the second
    // when the first is empty.
    const auto& dims = !p.hueSatMap1.isEmpty() ? p.hueSatMap1.dims : p.hueSatMap2.dims;
    if (!p.hueSatMap1.isEmpty() || !p.hueSatMap2.isEmpty()) {
        w.longs(DcpTag::ProfileHueSatMapDims, { dims[0], dims[1], dims[2] });
        w.longs(DcpTag::ProfileHueSatMapEncoding, { p.hueSatMapEncoding });
    }
    if (!p.hueSatMap1.isEmpty())
        w.floats(DcpTag::ProfileHueSatMapData1, p.hueSatMap1.data);
    // A second map of another size cannot be described by the shared dimensions, so it is left
    // out. When only the second map exists, the comparison is with itself and holds.
    if (!p.hueSatMap2.isEmpty() && p.hueSatMap2.dims == dims)
        w.floats(DcpTag::ProfileHueSatMapData2, p.hueSatMap2.data);
    if (!p.lookTable.isEmpty()) {
        w.longs(DcpTag::ProfileLookTableDims, { p.lookTable.dims[0], p.lookTable.dims[1], p.lookTable.dims[2] });
        w.floats(DcpTag::ProfileLookTableData, p.lookTable.data);
        w.longs(DcpTag::ProfileLookTableEncoding, { p.lookTableEncoding });
    }
    if (!p.toneCurve.empty())
        w.floats(DcpTag::ProfileToneCurve, p.toneCurve);
    w.longs(DcpTag::ProfileEmbedPolicy, { p.embedPolicy });
    if (p.baselineExposureOffset)
        w.srationals(DcpTag::BaselineExposureOffset, { *p.baselineExposureOffset });
    if (p.defaultBlackRender)
        w.longs(DcpTag::DefaultBlackRender, { *p.defaultBlackRender });
    return w.finish();
}

// Refuses a profile without its first colour matrix before touching the path, since reading such a
// file back would fail.
bool writeDcpFile(const DcpProfile& profile, const std::string& path)
{
    if (!profile.isValid())
        return false;
    const std::vector<uint8_t> bytes = encodeDcp(profile);
    return writeFileAtomically(path, bytes);
}

// Decodes and encodes again instead of copying raw tags, so fields the reader dropped do not reach
// the new file.
bool extractDngCameraProfile(const std::string& dngPath, const std::string& destinationPath)
{
    try {
        const auto bytes = readFileBytes(dngPath);
        if (!bytes || !hasDngVersion(*bytes))
            return false;
        const auto ifd0 = TiffDirectory::first(*bytes, TiffDirectory::MagicTiff);
        if (!ifd0)
            return false;
        const auto profile = dcpProfileFromDirectory(*ifd0);
        // Without a profile the write is never tried, and the destination stays as it was.
        return profile && writeDcpFile(*profile, destinationPath);
    } catch (...) {
        return false;
    }
}

} // namespace ravx
