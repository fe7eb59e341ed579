#pragma once

#include "ravx/core/Geometry.h"
#include "ravx/core/Image.h"
#include "ravx/core/ImageData.h"
#include "ravx/io/TemperatureTint.h"
#include "ravx/metadata/QuorbeckExifData.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ravx {

// A cancel flag handed in by the caller; raising it stops that one read.
using ReadCancelFlag = std::shared_ptr<std::atomic<bool>>;

// The process-wide reader of image files. Reads run synchronously on the calling
// thread, several at once; cancelAll() from any thread stops every read in
// progress, which then returns empty. Nothing here throws: a file that cannot be
// read gives an empty result.
class ImageReader {
public:
    // Bits of a read's flag word.
    enum ReadFlags : int32_t {
        ReadFlagsBase = 0x101E,           // always present
        ReadFlagNewOpenMethod = 0x20,     // format from the content (else from the extension)
        ReadFlagRawDevelop = 0x40,        // RAW: as-shot white balance (else daylight balance)
        ReadFlagFineDenoise = 0x200,      // RAW: wavelet noise reduction before demosaicing
        ReadFlagFastRawPreview = 0x400,   // RAW: embedded preview or half-size decode; a large JPEG: reduced DCT decode
        // readImage at full size: the pixels are read from the file as a render asks for them,
        // band by band, where the format and layout allow (a strip TIFF stored upright), and
        // decoded whole only when something needs them whole. Others are read as without it.
        ReadFlagStreamFromFile = 0x800,
    };

    static std::shared_ptr<ImageReader> instance();

    // The engine image of a file: pixels in the working space with the EXIF
    // orientation applied, fitted inside `size` (zero = full size; a side of zero
    // or less leaves that side free), and its metadata (EXIF record, embedded
    // profile, orientation, extension, bits per sample). A fast RAW road's result
    // keeps the image's full size with its preview or half-size pixels and says so
    // in its load state. Empty on failure or cancellation.
    ImagePtr readImage(const std::string& path, const _Size<int>& size, int32_t flags, const ReadCancelFlag& cancel);

    // The same pixels without the image around them.
    std::shared_ptr<RGBImageData> readImageData(const std::string& path, const _Size<int>& size, int32_t flags,
                                                const ReadCancelFlag& cancel = {}, QuorbeckExifData* metadata = nullptr);

    void cancelAll();
    // Returns once no read runs.
    void waitForAllTasks();
    int runningTasks() const;

    // The file's EXIF record, none when the file cannot be read at all.
    std::shared_ptr<QuorbeckExifData> readMetadata(const std::string& path);

    static bool isRawImageFile(const std::string& path);
    static bool isDngImageFile(const std::string& path);
    // Width and height as shown (orientation applied), (0, 0) when unknown.
    static std::pair<int, int> getImageSize(const std::string& path);
    // Bits per channel as stored (a RAW file's sensor bits), 0 when unknown.
    static int getColorDepth(const std::string& path);
    // The as-shot white balance of a RAW file; false (and nothing written) otherwise.
    static bool getTemperatureAndTint(float& temperature, float& tint, const std::string& path);

    // The embedded thumbnail fitted to the size (a side of -1 is taken from the
    // other), empty when the file has none at least that large.
    std::shared_ptr<RGBImageData> getThumbnailQuickly(const std::string& path, const _Size<int>& size,
                                                      QuorbeckExifData* metadata, const ReadCancelFlag& cancel);
    // A thumbnail decoded from the image itself (by the cheapest road that still
    // covers the size), fitted to the size.
    std::shared_ptr<RGBImageData> getThumbnailHardly(const std::string& path, const _Size<int>& size,
                                                     QuorbeckExifData* metadata, const ReadCancelFlag& cancel);

    ImageReader() = default;
    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;

private:
    class Task;
    struct Result {
        std::shared_ptr<RGBImageData> pixels;
        std::shared_ptr<QuorbeckExifData> exif;
        std::vector<uint8_t> iccProfile;
        std::string extension;
        int bitsPerSample = 0;
        int orientation = 1;
        ImageLoadState loadState = ImageLoadStateFull;
        _Size<int> fullSize {};
        std::optional<TemperatureTint> whiteBalance; // a RAW's as-shot balance, when its pixels carry it
    };
    Result read(const std::string& path, const _Size<int>& size, int32_t flags, const ReadCancelFlag& cancel,
                bool wantMetadata);
    // The image over a stream of the file's rows (ReadFlagStreamFromFile); null when it cannot stream.
    ImagePtr readStreamed(const std::string& path, int32_t flags, const ReadCancelFlag& cancel);
    ReadCancelFlag beginTask(const ReadCancelFlag& given);
    void endTask(const ReadCancelFlag& flag);

    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::vector<ReadCancelFlag> m_running;
};

} // namespace ravx
