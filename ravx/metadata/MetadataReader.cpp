/*
 * Collects the shooting data of one file, from bytes or from a path, into a single record. The
 * readQuorbeckExif overloads settle the format and pass to readRecord, which tries Exiv2 first and
 * LibRaw only for RAW files, then has finishRecord derive further values and look up the lens.
 * Exceptions during parsing end as a default record or an empty vector, so a damaged file looks
 * like one without metadata. openExiv2 runs prepareExiv2 before it opens anything.
 */
#include "ravx/metadata/MetadataReader.h"

#include "ravx/core/FileBytes.h"
#include "ravx/format/FormatProbe.h"
#include "ravx/metadata/LensDatabase.h"
#include "ravx/metadata/LensProfile.h"

#include <exiv2/exiv2.hpp>
#include <libraw/libraw.h>

#include <cmath>
#include <memory>
#include <mutex>

namespace ravx {

namespace {

using Exiv2Image = std::unique_ptr<Exiv2::Image>;

// A file to read: its bytes when the caller has them, else its path (Exiv2 and
// LibRaw then read only the parts they need instead of a copy of the whole file).
struct Input {
    // A view, not a copy: the caller's buffer must stay alive while the input or an image opened
    // from it is in use.
    std::span<const uint8_t> bytes;
    std::string path;
    // An empty path is what marks memory input, so callers that pass bytes must leave the path
    // empty here.
    bool fromMemory() const { return path.empty(); }
};


// Returns an image whose metadata is already read, or null. Exiv2 throws on formats it does not
// know and on broken data, and those exceptions go through to the caller.
Exiv2Image openExiv2(const Input& in)
{
    prepareExiv2();
    if (in.fromMemory() && in.bytes.size() < 8)
        return nullptr;
    auto image = in.fromMemory() ? Exiv2::ImageFactory::open(in.bytes.data(), long(in.bytes.size()))
                                 : Exiv2::ImageFactory::open(in.path);
    if (!image.get())
        return nullptr;
    image->readMetadata();
    return Exiv2Image(image.release());
}

// Gives -1, the record's mark for a missing value, also for zero, negative and non-finite numbers.
// It therefore suits only quantities that must be above 0.
float floatOf(const Exiv2::ExifData& data, Exiv2::ExifData::const_iterator it)
{
    if (it == data.end() || it->count() == 0)
        return -1;
    const float v = it->toFloat(0);
    return std::isfinite(v) && v > 0 ? v : -1;
}

std::string textOf(const Exiv2::ExifData& data, Exiv2::ExifData::const_iterator it)
{
    if (it == data.end())
        return {};
    std::string s = it->toString();
    // Makers pad these fixed-width fields, and the padding would spoil the comparison with "Apple"
    // and the database lookups: "Apple  " becomes "Apple".
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

std::string textOf(const Exiv2::ExifData& data, const char* key)
{
    return textOf(data, data.findKey(Exiv2::ExifKey(key)));
}

// Reads the first component only: bits per sample stored as 8 8 8 gives 8.
int intOf(const Exiv2::ExifData& data, const char* key)
{
    const auto it = data.findKey(Exiv2::ExifKey(key));
    if (it == data.end() || it->count() == 0)
        return -1;
    return int(it->toLong(0));
}

// Derives what the file does not state directly. It runs after either parser and relies on unknown
// numbers being -1, so values already present are kept.
void finishRecord(QuorbeckExifData& r)
{
    if (r.shutterSpeed > 0 && r.fNumber > 0) {
        const float iso = r.isoSpeed > 0 ? r.isoSpeed : 100.0f;
        // f/8 at 1/125 s and ISO 400 gives log2(64 · 125) - log2(4), about 12.97 - 2 = 10.97. An
        // unknown ISO counts as 100, which subtracts nothing.
        r.ev = float(std::log2(double(r.fNumber) * r.fNumber / r.shutterSpeed) - std::log2(iso / 100.0));
    }
    if (r.minFocalLength < 0 && r.focalLength > 0)
        r.minFocalLength = r.maxFocalLength = r.focalLength;
    // One file spans its own shutter speed; a bracket widens the range over its files.
    if (r.minShutter < 0 && r.shutterSpeed > 0)
        r.minShutter = r.maxShutter = r.shutterSpeed;
    r.isAppleCamera = r.cameraName == "Apple";
    // Both camera names are required, even for the lens lookup. An empty lens model still gives no
    // profile.
    if (!r.cameraName.empty() && !r.cameraModel.empty()) {
        const auto& lenses = LensDatabase::shared();
        r.cameraMapper = lenses.findCamera(r.cameraName, r.cameraModel);
        r.lensProfile = lenses.findProfile(r.cameraName, r.cameraModel, r.lensModel);
        if (r.lensProfile)
            r.lensMapper = std::make_shared<LensMapperReference>(
                LensMapperReference { r.lensProfile->maker(), r.lensProfile->model() });
    }
}

bool fillFromExiv2(const Input& file, QuorbeckExifData& r)
{
    Exiv2Image image = openExiv2(file);
    if (!image)
        return false;
    // A file that opens but holds no EXIF answers false as well, which gives LibRaw its chance
    // with a RAW file.
    const Exiv2::ExifData& d = image->exifData();
    if (d.empty())
        return false;
    r.isoSpeed = floatOf(d, Exiv2::isoSpeed(d));
    r.shutterSpeed = floatOf(d, Exiv2::exposureTime(d));
    r.fNumber = floatOf(d, Exiv2::fNumber(d));
    r.focalLength = floatOf(d, Exiv2::focalLength(d));
    // The bias may rightly be zero or negative, so it bypasses floatOf, which would turn -0.67
    // into -1.
    const auto bias = d.findKey(Exiv2::ExifKey("Exif.Photo.ExposureBiasValue"));
    if (bias != d.end() && bias->count() > 0)
        r.exposureBias = bias->toFloat(0);
    // The lens's own focal range: EXIF tag 0xa432 (minimum and maximum focal length first).
    const auto range = d.findKey(Exiv2::ExifKey(0xa432, "Photo"));
    // A missing upper end falls back to the lower one: 24 and 0 gives a range of 24 to 24. Without
    // a usable lower end both stay -1 and finishRecord fills in the focal length.
    if (range != d.end() && range->count() >= 2 && range->toFloat(0) > 0) {
        r.minFocalLength = range->toFloat(0);
        r.maxFocalLength = range->toFloat(1) > 0 ? range->toFloat(1) : r.minFocalLength;
    }
    r.cameraName = textOf(d, Exiv2::make(d));
    r.cameraModel = textOf(d, Exiv2::model(d));
    r.lensModel = textOf(d, "Exif.Photo.LensModel");
    r.dateTimeOriginal = textOf(d, Exiv2::dateTimeOriginal(d));
    r.dateTime = textOf(d, "Exif.Image.DateTime");
    r.colorSpace = intOf(d, "Exif.Photo.ColorSpace");
    r.compression = intOf(d, "Exif.Image.Compression");
    const auto orientation = Exiv2::orientation(d);
    if (orientation != d.end() && orientation->count() > 0)
        r.orientation = int(orientation->toLong(0));
    const int custom = intOf(d, "Exif.Photo.CustomRendered");
    // A missing tag arrives as -1 and so leaves the flag false.
    r.isHDR = custom == 2 || custom == 3 || custom == 7;
    r.bitsPerSample = intOf(d, "Exif.Image.BitsPerSample");
    r.width = image->pixelWidth() > 0 ? image->pixelWidth() : -1;
    r.height = image->pixelHeight() > 0 ? image->pixelHeight() : -1;
    return true;
}

// RAW formats Exiv2 cannot parse still carry their shooting data for LibRaw.
bool fillFromLibRaw(const Input& file, QuorbeckExifData& r)
{
    // A LibRaw object is very large, so it goes on the heap rather than on a thread's stack.
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    // The empty handler replaces LibRaw's default one, which prints data errors to the console.
    raw->set_dataerror_handler([](void*, const char*, const int) { }, nullptr);
    // Opening parses the headers only; without a call to unpack() no pixels are decoded.
    const int opened = file.fromMemory()
        ? raw->open_buffer(const_cast<uint8_t*>(file.bytes.data()), file.bytes.size())
        : raw->open_file(file.path.c_str());
    if (opened != LIBRAW_SUCCESS)
        return false;
    const auto& o = raw->imgdata.other;
    // The same rule as floatOf, so both parsers mark unknown values alike.
    const auto positive = [](float v) { return std::isfinite(v) && v > 0 ? v : -1.0f; };
    r.isoSpeed = positive(o.iso_speed);
    r.shutterSpeed = positive(o.shutter);
    r.fNumber = positive(o.aperture);
    r.focalLength = positive(o.focal_len);
    r.cameraName = raw->imgdata.idata.make;
    r.cameraModel = raw->imgdata.idata.model;
    r.lensModel = raw->imgdata.lens.Lens;
    r.width = raw->imgdata.sizes.width;
    r.height = raw->imgdata.sizes.height;
    return true;
}

// The inner try covers Exiv2 alone, so that its exception leads on to LibRaw; the outer one turns
// a later failure into the default record.
QuorbeckExifData readRecord(const Input& input, ImageFileFormat format, const std::string& extension)
{
    QuorbeckExifData record;
    try {
        bool found = false;
        try {
            found = fillFromExiv2(input, record);
        } catch (...) {
            found = false;
        }
        if (!found && format == ImageFileFormat::Raw) {
            // Exiv2 may have thrown halfway through, so its partial values are cleared before
            // LibRaw fills the record.
            record = {};
            found = fillFromLibRaw(input, record);
        }
        // The default record leaves out the extension and the RAW flag too, even though both are
        // known by now.
        if (!found)
            return QuorbeckExifData {};
        record.extension = extension;
        record.isRaw = format == ImageFileFormat::Raw;
        finishRecord(record);
        return record;
    } catch (...) {
        return QuorbeckExifData {};
    }
}

} // namespace

void prepareExiv2()
{
    // Exiv2's XMP setup is not thread-safe, so call_once makes other threads wait until the first
    // has finished it.
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

QuorbeckExifData readQuorbeckExif(std::span<const uint8_t> file, const std::string& path)
{
    return readQuorbeckExif(file, path, detectFormat(file, lowercaseExtension(path)));
}

QuorbeckExifData readQuorbeckExif(std::span<const uint8_t> file, const std::string& path, ImageFileFormat format)
{
    // The path serves only for its extension; the data comes from the bytes.
    return readRecord(Input { file, {} }, format, lowercaseExtension(path));
}

QuorbeckExifData readQuorbeckExif(const std::string& path)
{
    try {
        // The kind of file needs only its head: the signature and the first directory.
        const std::string extension = lowercaseExtension(path);
        std::vector<uint8_t> head = readFileHead(path, 1 << 16);
        // An empty head means the file has no content or could not be read.
        if (head.empty())
            return QuorbeckExifData {};
        ImageFileFormat format = detectFormat(head, extension);
        // Only a full head of 65536 bytes can have cut the file short. A shorter one is already
        // the whole file, and reading it again would change nothing.
        if (format == ImageFileFormat::Tiff && head.size() == (1u << 16)) {
            // A DNG whose first directory lies beyond the head: ask the whole file.
            if (const auto bytes = readFileBytes(path))
                format = detectFormat(*bytes, extension);
        }
        return readRecord(Input { {}, path }, format, extension);
    } catch (...) {
        return QuorbeckExifData {};
    }
}

QuorbeckExifData readQuorbeckExif(const std::string& path, ImageFileFormat format)
{
    try {
        return readRecord(Input { {}, path }, format, lowercaseExtension(path));
    } catch (...) {
        return QuorbeckExifData {};
    }
}

std::vector<uint8_t> getBinaryExif(const std::string& path)
{
    try {
        const auto bytes = readFileBytes(path);
        if (!bytes)
            return {};
        // The image reads from bytes without owning them, so bytes is declared first and outlives
        // it.
        Exiv2Image image = openExiv2(Input { *bytes, {} });
        if (!image || image->exifData().empty())
            return {};
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, image->exifData());
        return std::vector<uint8_t>(blob.begin(), blob.end());
    } catch (...) {
        return {};
    }
}

std::vector<uint8_t> exifThumbnail(std::span<const uint8_t> file, const std::string&)
{
    try {
        Exiv2Image image = openExiv2(Input { file, {} });
        if (!image)
            return {};
        Exiv2::ExifThumbC thumb(image->exifData());
        // Thumbnails of another type, such as TIFF, are turned down, as is a missing one, whose
        // type is empty.
        if (std::string(thumb.mimeType()) != "image/jpeg")
            return {};
        const Exiv2::DataBuf buffer = thumb.copy();
        if (buffer.size_ <= 0)
            return {};
        // The buffer is released on return, so its contents are copied out.
        return std::vector<uint8_t>(buffer.pData_, buffer.pData_ + buffer.size_);
    } catch (...) {
        return {};
    }
}

} // namespace ravx
