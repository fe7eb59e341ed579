/*
 * Turns image files into oriented working-space pixels, with or without an image and metadata
 * around them, and answers smaller questions such as size, bit depth or RAW white balance. Full
 * reads go through read(), which loads the bytes, picks the format, decodes and hands over to
 * finish(); quick thumbnails take their own road to the same finish(). Pixel reads register a
 * cancel flag through Task in the mutex-guarded m_running list, which cancelAll(),
 * waitForAllTasks() and runningTasks() work on. The static queries and readMetadata() register
 * nothing, so cancelling and waiting pass them by.
 */
#include "ravx/io/ImageReader.h"

#include "ravx/io/ImageFormat.h"
#include "ravx/io/FittedSize.h"
#include "ravx/io/JpegCodec.h"
#include "ravx/io/Orientation.h"
#include "ravx/io/RawCodec.h"
#include "ravx/io/TiffStream.h"
#include "ravx/io/WorkingSpace.h"
#include "ravx/metadata/MetadataReader.h"
#include "ravx/format/TiffDirectory.h"

#include <algorithm>
#include <cmath>

namespace ravx {

namespace {

// A fast JPEG preview: files from this long side on are first decoded to at least this side.
constexpr int kFastJpegPreviewMinSide = 4096;
constexpr int kFastJpegPreviewSide = 2048;

// The longest side a decoder is asked for, so that a fitted result needs no upscale.
int longestSideFor(const ImageFileInfo& info, const _Size<int>& wanted)
{
    // Zero asks the decoder for full size, which is right for any target when the stored size is
    // unknown.
    if (!info.valid())
        return 0;
    const _Size<int> shown = orientedSize({ info.width, info.height }, info.orientation);
    const _Size<int> target = fittedSize(shown, wanted);
    if (target == shown)
        return 0;
    const double scale = double(std::max(target.width, target.height)) / std::max(shown.width, shown.height);
    // In effect the target's longer side: 6000x4000 fitted into 1500x1500 becomes 1500x1000 and
    // asks for 1500. Rounding up keeps the decode from falling short of the target.
    return int(std::ceil(scale * std::max(shown.width, shown.height)));
}

ImageFileFormat formatOf(std::span<const uint8_t> bytes, const std::string& path, bool fromContent)
{
    const std::string ext = lowercaseExtension(path);
    if (!fromContent) {
        const ImageFileFormat byName = formatForExtension(ext);
        // A TIFF-named DNG is still a DNG.
        if (byName != ImageFileFormat::Unknown && !(byName == ImageFileFormat::Tiff && hasDngVersion(bytes)))
            return byName;
    }
    // Reached when content decides, when the extension is unknown, or when a TIFF name hides a
    // DNG; the extension still goes along as a hint.
    return detectFormat(bytes, ext);
}

// Decoded pixels -> working space, fitted, oriented.
std::shared_ptr<RGBImageData> finish(DecodedImage& decoded, const _Size<int>& wanted, const DecodeRequest& request)
{
    if (decoded.isEmpty() || request.cancelled())
        return nullptr;
    // Conversion comes before the resize, so pixels are averaged as working values and not in the
    // file's own encoding.
    if (!decoded.inWorkingSpace && !convertToWorkingSpace(decoded.pixels, decoded.iccProfile))
        return nullptr;
    if (request.cancelled())
        return nullptr;
    const _Size<int> shown = orientedSize(decoded.pixels.size(), decoded.orientation);
    const _Size<int> target = fittedSize(shown, wanted);
    RGBImageData pixels = std::move(decoded.pixels);
    if (target != shown) {
        // The resize runs before the turn, so the target goes back to stored axes. Stored
        // 4000x3000 with orientation 6 shows as 3000x4000; fitted into 1000x1000 it is 750x1000,
        // so the pixels are resized to 1000x750 and then turned.
        auto resized = pixels.resize(orientedSize(target, decoded.orientation), RectZero, true);
        if (!resized)
            return nullptr;
        pixels = std::move(*resized);
    }
    pixels = applyOrientation(std::move(pixels), decoded.orientation);
    if (pixels.isEmpty() || request.cancelled())
        return nullptr;
    pixels.setColorProfile(ColorProfileWorking);
    return std::make_shared<RGBImageData>(std::move(pixels));
}

} // namespace

// Keeps one read registered in m_running for its lifetime. The destructor unregisters on every way
// out, exceptions included, without which waitForAllTasks() would never return. flag() is a plain
// pointer into the held flag, so a Task must outlive the request that uses it.
class ImageReader::Task {
public:
    Task(ImageReader& reader, const ReadCancelFlag& given) : m_reader(reader), m_flag(reader.beginTask(given)) { }
    ~Task() { m_reader.endTask(m_flag); }
    const std::atomic<bool>* flag() const { return m_flag.get(); }

private:
    ImageReader& m_reader;
    ReadCancelFlag m_flag;
};

std::shared_ptr<ImageReader> ImageReader::instance()
{
    // Initialisation of a local static is thread-safe, so simultaneous first calls get the same
    // reader.
    static const std::shared_ptr<ImageReader> reader = std::make_shared<ImageReader>();
    return reader;
}

ReadCancelFlag ImageReader::beginTask(const ReadCancelFlag& given)
{
    // A read without a caller's flag gets one of its own, so that cancelAll() can reach it too.
    ReadCancelFlag flag = given ? given : std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(m_mutex);
    m_running.push_back(flag);
    return flag;
}

void ImageReader::endTask(const ReadCancelFlag& flag)
{
    std::lock_guard lock(m_mutex);
    // Compares pointers and removes a single entry: two reads sharing one caller's flag are listed
    // twice, and the first to end must leave the other's entry in place.
    if (auto it = std::find(m_running.begin(), m_running.end(), flag); it != m_running.end())
        m_running.erase(it);
    if (m_running.empty())
        m_idle.notify_all();
}

void ImageReader::cancelAll()
{
    std::lock_guard lock(m_mutex);
    // Raises callers' own flags as well. Nothing in the reader lowers a flag again, so a later
    // read given the same one also comes back empty.
    for (const auto& flag : m_running)
        flag->store(true);
}

void ImageReader::waitForAllTasks()
{
    std::unique_lock lock(m_mutex);
    // The wait releases the mutex, which endTask() needs to empty the list. A thread calling this
    // from within its own read would wait for itself for ever.
    m_idle.wait(lock, [this] { return m_running.empty(); });
}

int ImageReader::runningTasks() const
{
    std::lock_guard lock(m_mutex);
    return int(m_running.size());
}

ImageReader::Result ImageReader::read(const std::string& path, const _Size<int>& size, int32_t flags,
                                      const ReadCancelFlag& cancel, bool wantMetadata)
{
    Result result;
    try {
        // Declared before the request, whose cancel pointer refers to the flag this object keeps
        // alive.
        Task task(*this, cancel);
        DecodeRequest request;
        request.cancel = task.flag();
        request.rawDevelop = flags & ReadFlagRawDevelop;
        request.fineDenoise = flags & ReadFlagFineDenoise;
        request.fastRawPreview = flags & ReadFlagFastRawPreview;
        const auto bytes = readFileBytes(path);
        if (!bytes || request.cancelled())
            return {};
        const ImageFileFormat format = formatOf(*bytes, path, flags & ReadFlagNewOpenMethod);
        if (format == ImageFileFormat::Unknown)
            return {};
        const bool fitted = size.width > 0 || size.height > 0;
        if (fitted) {
            ImageFileInfo info;
            // If the header cannot be read, longestSide stays 0 and the decode runs at full size;
            // finish() still does the fitting.
            if (readImageInfo(format, *bytes, info))
                request.longestSide = longestSideFor(info, size);
        }
        // A large JPEG read for a fast preview comes first at a reduced DCT scale, which the
        // display needs no more of; its caller completes it to the full pixels.
        _Size<int> stored {};
        // Only for unfitted reads, since a fitted one already has its longest side from above. An
        // 8000x6000 JPEG is asked for at 2048, while one of 4000x3000 stays below the 4096
        // threshold and is decoded in full.
        if (!fitted && request.fastRawPreview && format == ImageFileFormat::Jpeg) {
            ImageFileInfo info;
            if (readImageInfo(format, *bytes, info) && std::max(info.width, info.height) >= kFastJpegPreviewMinSide) {
                request.longestSide = kFastJpegPreviewSide;
                stored = { info.width, info.height };
            }
        }
        DecodedImage decoded = decodeImage(format, *bytes, request);
        // Pixels that came out at the stored size are the complete picture and keep their Full
        // state, even though a reduced decode was asked for.
        if (!stored.isEmpty() && !decoded.isEmpty() && decoded.pixels.size() != stored) {
            decoded.loadState = ImageLoadStatePreview;
            decoded.fullSize = stored;
        }
        const int orientation = decoded.orientation;
        result.iccProfile = decoded.iccProfile;
        result.bitsPerSample = decoded.bitsPerSample;
        result.orientation = orientation;
        // A fitted result is meant to be small, so only unfitted reads report reduced pixels. The
        // full size is turned like the pixels, to keep both in the same axes.
        if (!fitted && decoded.loadState != ImageLoadStateFull && !decoded.fullSize.isEmpty()) {
            result.loadState = decoded.loadState;
            result.fullSize = orientedSize(decoded.fullSize, orientation);
        }
        // Moves the pixels out of decoded, so everything needed from them must be taken before;
        // its load state is still valid below.
        result.pixels = finish(decoded, size, request);
        if (!result.pixels)
            return {};
        // Full decodes and fitted reads count their own pixel size as the full size.
        if (result.fullSize.isEmpty())
            result.fullSize = result.pixels->size();
        if (wantMetadata) {
            result.exif = std::make_shared<QuorbeckExifData>(readQuorbeckExif(*bytes, path, format));
            result.extension = lowercaseExtension(path);
            // Pixels developed with the camera's balance (or its own preview) carry it; the
            // white-balance controls measure against it.
            if (format == ImageFileFormat::Raw && (request.rawDevelop || decoded.loadState == ImageLoadStatePreview))
                result.whiteBalance = readRawTemperatureTint(*bytes);
        }
        return result;
    } catch (...) {
        // Covers failed allocations and codec exceptions alike; unwinding has already ended the
        // task.
        return {};
    }
}

std::shared_ptr<RGBImageData> ImageReader::readImageData(const std::string& path, const _Size<int>& size,
                                                         int32_t flags, const ReadCancelFlag& cancel,
                                                         QuorbeckExifData* metadata)
{
    Result result = read(path, size, flags, cancel, metadata != nullptr);
    // After a failed or cancelled read there is no record, and the caller's metadata stays as it
    // was.
    if (metadata && result.exif)
        *metadata = *result.exif;
    return result.pixels;
}

// Builds an image whose rows are fetched from the file later, reading just the first 65536 bytes
// to settle the format. Null means "cannot stream", and readImage() then takes the ordinary road.
// It catches nothing itself and relies on the try block there.
ImagePtr ImageReader::readStreamed(const std::string& path, int32_t flags, const ReadCancelFlag& cancel)
{
    Task task(*this, cancel);
    const std::vector<uint8_t> head = readFileHead(path, 1 << 16);
    if (head.empty() || task.flag()->load())
        return nullptr;
    const ImageFileFormat format = formatOf(head, path, flags & ReadFlagNewOpenMethod);
    if (format != ImageFileFormat::Tiff)
        return nullptr;
    TiffStreamFacts facts;
    auto stream = openTiffStream(path, &facts);
    if (!stream)
        return nullptr;
    ImageMetadata metadata;
    metadata.setExif(std::make_shared<QuorbeckExifData>(readQuorbeckExif(path, format)));
    metadata.setIccProfile(std::move(facts.iccProfile));
    // Streamed files are stored upright, so there is no turn to record.
    metadata.setOrientation(1);
    metadata.setEntry(ImageMetadata::kFileExtensionKey, lowercaseExtension(path));
    metadata.setEntry(ImageMetadata::kBitsPerSampleKey, int64_t(facts.bitsPerSample));
    if (task.flag()->load())
        return nullptr;
    return std::make_shared<Image>(std::make_shared<ImageSource>(std::move(stream), std::move(metadata)));
}

ImagePtr ImageReader::readImage(const std::string& path, const _Size<int>& size, int32_t flags,
                                const ReadCancelFlag& cancel)
{
    try {
        // Streaming serves full size only, as nothing on that road fits the rows to a size. When
        // it fails its task has ended, and read() registers a new one.
        if ((flags & ReadFlagStreamFromFile) && size.width <= 0 && size.height <= 0)
            if (ImagePtr streamed = readStreamed(path, flags, cancel))
                return streamed;
        Result result = read(path, size, flags, cancel, true);
        if (!result.pixels)
            return nullptr;
        ImageMetadata metadata;
        metadata.setExif(result.exif);
        metadata.setIccProfile(std::move(result.iccProfile));
        // The file's own orientation, kept as information: finish() has already turned the pixels.
        metadata.setOrientation(result.orientation);
        metadata.setEntry(ImageMetadata::kFileExtensionKey, result.extension);
        metadata.setEntry(ImageMetadata::kBitsPerSampleKey, int64_t(result.bitsPerSample));
        if (result.whiteBalance) {
            metadata.setEntry(ImageMetadata::kAsShotTemperatureKey, double(result.whiteBalance->temperature));
            metadata.setEntry(ImageMetadata::kAsShotTintKey, double(result.whiteBalance->tint));
        }
        // The source is created at full size even when the pixels set next are a reduced preview;
        // the load state passed with them tells the two cases apart.
        auto source = std::make_shared<ImageSource>(result.fullSize, std::move(metadata));
        source->setImageData(std::move(result.pixels), result.loadState);
        return std::make_shared<Image>(std::move(source));
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<QuorbeckExifData> ImageReader::readMetadata(const std::string& path)
{
    try {
        // One byte is enough to tell a missing, unreadable or empty file, which gives null, from a
        // readable one whose record may simply hold little.
        if (readFileHead(path, 1).empty())
            return nullptr;
        return std::make_shared<QuorbeckExifData>(readQuorbeckExif(path));
    } catch (...) {
        return nullptr;
    }
}

bool ImageReader::isRawImageFile(const std::string& path)
{
    // A known RAW extension answers without opening the file; otherwise only DNG is recognised by
    // content.
    if (isRawExtension(lowercaseExtension(path)))
        return true;
    return isDngImageFile(path);
}

bool ImageReader::isDngImageFile(const std::string& path)
{
    try {
        if (lowercaseExtension(path) == "dng")
            return true;
        // A DNG under another name: the version tag sits in the first directory,
        // which writers usually place near the start; the whole file only when not.
        const auto head = readFileHead(path, 1 << 16);
        // A TIFF header takes 8 bytes and opens with "II" or "MM", so other files are turned away
        // before a possible full read.
        if (head.size() < 8 || !(head[0] == 'I' || head[0] == 'M'))
            return false;
        // Once the first directory can be read from the head, the head alone decides, for a yes as
        // well as a no.
        if (TiffDirectory::first(head, TiffDirectory::MagicTiff))
            return hasDngVersion(head);
        const auto bytes = readFileBytes(path);
        return bytes && hasDngVersion(*bytes);
    } catch (...) {
        return false;
    }
}

std::pair<int, int> ImageReader::getImageSize(const std::string& path)
{
    try {
        const auto bytes = readFileBytes(path);
        if (!bytes)
            return { 0, 0 };
        ImageFileInfo info;
        if (!readImageInfo(detectFormat(*bytes, lowercaseExtension(path)), *bytes, info))
            return { 0, 0 };
        // A picture stored as 4000x3000 with orientation 6 is reported as 3000x4000.
        const auto shown = orientedSize({ info.width, info.height }, info.orientation);
        return { shown.width, shown.height };
    } catch (...) {
        return { 0, 0 };
    }
}

int ImageReader::getColorDepth(const std::string& path)
{
    try {
        const auto bytes = readFileBytes(path);
        ImageFileInfo info;
        if (!bytes || !readImageInfo(detectFormat(*bytes, lowercaseExtension(path)), *bytes, info))
            return 0;
        return info.bitsPerSample;
    } catch (...) {
        return 0;
    }
}

bool ImageReader::getTemperatureAndTint(float& temperature, float& tint, const std::string& path)
{
    try {
        const auto bytes = readFileBytes(path);
        if (!bytes || detectFormat(*bytes, lowercaseExtension(path)) != ImageFileFormat::Raw)
            return false;
        const auto wb = readRawTemperatureTint(*bytes);
        if (!wb)
            return false;
        // Both outputs are written together after the last check, so a false answer leaves them
        // unchanged.
        temperature = wb->temperature;
        tint = wb->tint;
        return true;
    } catch (...) {
        return false;
    }
}

std::shared_ptr<RGBImageData> ImageReader::getThumbnailQuickly(const std::string& path, const _Size<int>& size,
                                                               QuorbeckExifData* metadata,
                                                               const ReadCancelFlag& cancel)
{
    try {
        Task task(*this, cancel);
        DecodeRequest request;
        request.cancel = task.flag();
        const auto bytes = readFileBytes(path);
        if (!bytes)
            return nullptr;
        // A free side of -1 drops out here: (-1, 300) wants 300.
        const int wanted = std::max(size.width, size.height);
        const ImageFileFormat format = detectFormat(*bytes, lowercaseExtension(path));
        DecodedImage thumb;
        if (format == ImageFileFormat::Raw) {
            // With both sides free, wanted is zero or less; the decoder is still asked for at
            // least 1.
            thumb = decodeRawThumbnail(*bytes, std::max(wanted, 1), request);
        } else if (format == ImageFileFormat::Jpeg || format == ImageFileFormat::Tiff) {
            // The EXIF thumbnail (a small JPEG inside the EXIF block).
            const std::vector<uint8_t> jpeg = exifThumbnail(*bytes, path);
            if (!jpeg.empty()) {
                thumb = decodeJpeg(jpeg, request);
                // Too small a thumbnail is dropped instead of enlarged: 160x120 for a wanted 300
                // gives null, and the caller can turn to getThumbnailHardly().
                if (!thumb.isEmpty() && std::max(thumb.pixels.width(), thumb.pixels.height()) < wanted)
                    thumb = {};
                // The thumbnail shares its picture's orientation.
                ImageFileInfo info;
                if (!thumb.isEmpty() && readImageInfo(format, *bytes, info))
                    thumb.orientation = info.orientation;
            }
        }
        if (thumb.isEmpty())
            return nullptr;
        // Written before finish(), so metadata may be filled even when the returned pixels are
        // null.
        if (metadata)
            *metadata = readQuorbeckExif(*bytes, path);
        return finish(thumb, size, request);
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<RGBImageData> ImageReader::getThumbnailHardly(const std::string& path, const _Size<int>& size,
                                                              QuorbeckExifData* metadata,
                                                              const ReadCancelFlag& cancel)
{
    // With a size given, read() derives the decode size from it; the fixed 2048 JPEG preview
    // applies only when both sides are free.
    return readImageData(path, size, ReadFlagsBase | ReadFlagNewOpenMethod | ReadFlagRawDevelop | ReadFlagFastRawPreview,
                         cancel, metadata);
}

} // namespace ravx
