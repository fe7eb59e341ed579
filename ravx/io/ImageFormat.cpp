#include "ravx/io/ImageFormat.h"

#include "ravx/io/Jpeg2000Codec.h"
#include "ravx/io/JpegCodec.h"
#include "ravx/io/PngCodec.h"
#include "ravx/io/RawCodec.h"
#include "ravx/io/TiffCodec.h"
#include "ravx/io/WebpCodec.h"
#include "ravx/metadata/TiffDirectory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace ravx {

namespace {
constexpr uint16_t kTagDngVersion = 50706;
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
} // namespace

std::string lowercaseExtension(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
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
        if (hasDngVersion(f) || isRawExtension(extension))
            return ImageFileFormat::Raw;
        return ImageFileFormat::Tiff;
    }
    // RAW formats with signatures of their own (ORF, RW2, CR3, RAF, ...) are
    // recognised by LibRaw itself; the extension says to try it.
    if (isRawExtension(extension))
        return ImageFileFormat::Raw;
    return ImageFileFormat::Unknown;
}

std::optional<std::vector<uint8_t>> readFileBytes(const std::string& path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return std::nullopt;
    const long size = std::ftell(file.get());
    if (size < 0 || size > (long(1) << 31) || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return std::nullopt;
    return bytes;
}

std::vector<uint8_t> readFileHead(const std::string& path, size_t count)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return {};
    std::vector<uint8_t> bytes(count);
    bytes.resize(std::fread(bytes.data(), 1, count, file.get()));
    return bytes;
}

DecodedImage decodeImage(ImageFileFormat format, std::span<const uint8_t> file, const DecodeRequest& request)
{
    switch (format) {
    case ImageFileFormat::Jpeg: return decodeJpeg(file, request);
    case ImageFileFormat::Png: return decodePng(file, request);
    case ImageFileFormat::Tiff: return decodeTiff(file, request);
    case ImageFileFormat::Jpeg2000: return decodeJpeg2000(file, request);
    case ImageFileFormat::Webp: return decodeWebp(file, request);
    case ImageFileFormat::Raw: return decodeRaw(file, request);
    case ImageFileFormat::Unknown: break;
    }
    return {};
}

bool readImageInfo(ImageFileFormat format, std::span<const uint8_t> file, ImageFileInfo& info)
{
    switch (format) {
    case ImageFileFormat::Jpeg: return readJpegInfo(file, info);
    case ImageFileFormat::Png: return readPngInfo(file, info);
    case ImageFileFormat::Tiff: return readTiffInfo(file, info);
    case ImageFileFormat::Jpeg2000: return readJpeg2000Info(file, info);
    case ImageFileFormat::Webp: return readWebpInfo(file, info);
    case ImageFileFormat::Raw: return readRawInfo(file, info);
    case ImageFileFormat::Unknown: break;
    }
    return false;
}

} // namespace ravx
