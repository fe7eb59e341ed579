/*
 * Decides which image format a file is in, from its leading bytes first and its extension second.
 * detectFormat tries signatures, then separates RAW from plain TIFF by looking for a DNG tag
 * through TiffDirectory, and falls back on the extension just for RAW names. formatForExtension
 * answers from the name alone. Extensions are compared exactly, so they must arrive in lower case,
 * as lowercaseExtension returns them.
 */
#include "ravx/format/FormatProbe.h"

#include "ravx/format/TiffDirectory.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace ravx {

namespace {
constexpr uint16_t kTagDngVersion = 50706;
} // namespace

std::string lowercaseExtension(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "shots.v2/img" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF, which bytes above 127 become where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

bool isRawExtension(const std::string& e)
{
    static const char* const kRaw[] = { "3fr", "ari", "arw", "bay", "cap", "cr2", "cr3", "crw", "dcr", "dcs", "dng",
                                        "drf", "eip", "erf", "fff", "iiq", "k25", "kdc", "mdc", "mef", "mos", "mrw",
                                        "nef", "nrw", "orf", "pef", "ptx", "pxn", "r3d", "raf", "raw", "rw2", "rwl",
                                        "rwz", "sr2", "srf", "srw", "x3f" };
    return std::any_of(std::begin(kRaw), std::end(kRaw), [&](const char* r) { return e == r; });
}

bool hasDngVersion(std::span<const uint8_t> file)
{
    const auto ifd0 = TiffDirectory::first(file, TiffDirectory::MagicTiff);
    // The tag's presence decides, not its value; an entry that TiffDirectory dropped while loading
    // is not found.
    return ifd0 && ifd0->find(kTagDngVersion);
}

ImageFileFormat formatForExtension(const std::string& e)
{
    if (e == "jpg" || e == "jpeg" || e == "jpe" || e == "jfif")
        return ImageFileFormat::Jpeg;
    if (e == "png")
        return ImageFileFormat::Png;
    if (e == "tif" || e == "tiff")
        return ImageFileFormat::Tiff;
    if (e == "jp2" || e == "j2k" || e == "j2c" || e == "jpf" || e == "jpx")
        return ImageFileFormat::Jpeg2000;
    if (e == "webp")
        return ImageFileFormat::Webp;
    if (isRawExtension(e))
        return ImageFileFormat::Raw;
    return ImageFileFormat::Unknown;
}

bool isJpeg2000(std::span<const uint8_t> f)
{
    static const uint8_t kJp2Signature[12] = { 0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A };
    static const uint8_t kCodestreamSignature[4] = { 0xFF, 0x4F, 0xFF, 0x51 };
    return (f.size() >= 12 && std::memcmp(f.data(), kJp2Signature, 12) == 0)
        || (f.size() >= 4 && std::memcmp(f.data(), kCodestreamSignature, 4) == 0);
}

bool isWebp(std::span<const uint8_t> f)
{
    // Bytes 4 to 7 hold the RIFF size, which differs between files, so they are not compared.
    return f.size() >= 12 && std::memcmp(f.data(), "RIFF", 4) == 0 && std::memcmp(f.data() + 8, "WEBP", 4) == 0;
}

ImageFileFormat detectFormat(std::span<const uint8_t> f, const std::string& extension)
{
    if (f.size() >= 3 && f[0] == 0xFF && f[1] == 0xD8 && f[2] == 0xFF)
        return ImageFileFormat::Jpeg;
    if (f.size() >= 8 && std::memcmp(f.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
        return ImageFileFormat::Png;
    if (isJpeg2000(f))
        return ImageFileFormat::Jpeg2000;
    if (isWebp(f))
        return ImageFileFormat::Webp;
    if (f.size() >= 4 && ((f[0] == 'I' && f[1] == 'I' && f[2] == 42 && f[3] == 0)
                          || (f[0] == 'M' && f[1] == 'M' && f[2] == 0 && f[3] == 42))) {
        // Must come before the plain TIFF answer, as many RAW formats are TIFF inside; a DNG named
        // "a.tif" still comes out as Raw.
        if (hasDngVersion(f) || isRawExtension(extension))
            return ImageFileFormat::Raw;
        return ImageFileFormat::Tiff;
    }
    // RAW formats with signatures of their own (ORF, RW2, CR3, RAF, ...) are
    // recognised by LibRaw itself; the extension says to try it.
    if (isRawExtension(extension))
        return ImageFileFormat::Raw;
    // A name such as "a.jpg" is not believed without a matching signature.
    return ImageFileFormat::Unknown;
}

} // namespace ravx
