/*
 * Encodes 8 or 16-bit pixels of three or four samples as an RGB TIFF in memory, leaving out the
 * fourth sample. Rows that already lie packed are written straight from the source. Otherwise
 * workers prepare groups of strips in parallel, packing them and, if asked, compressing them
 * through small scratch TIFFs. The calling thread then copies the finished strips, in order, into
 * the real file as raw data. This works because setLayout gives both files the same encoding
 * fields. Bad arguments or a failed step give an empty vector.
 */
#include "ravx/io/TiffEncoder.h"

#include "ravx/core/ThreadPool.h"
#include "ravx/io/TiffLayout.h"

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace ravx {

namespace {

// A growable file in memory for libtiff's client interface.
struct MemoryOutput {
    std::vector<uint8_t> bytes;
    uint64_t position = 0;
};

// Writes at the current position, over existing bytes or past the end: with 100 bytes and the
// position at 90, writing 20 leaves 110. Overwriting matters because libtiff goes back to fill in
// the header once the directory's place is known.
tmsize_t writeProc(thandle_t h, void* buf, tmsize_t size)
{
    auto* f = static_cast<MemoryOutput*>(h);
    if (size < 0)
        return -1;
    const uint64_t end = f->position + uint64_t(size);
    if (end > f->bytes.size())
        f->bytes.resize(end);
    std::memcpy(f->bytes.data() + f->position, buf, size_t(size));
    f->position = end;
    return size;
}
int closeProc(thandle_t) { return 0; }
// Answering 0 makes libtiff use the read callback instead of a mapping, which would dangle as soon
// as the vector grows and moves.
int noMap(thandle_t, void**, toff_t*) { return 0; }
void noUnmap(thandle_t, void*, toff_t) { }
// A non-zero answer marks the message as handled, so libtiff does not pass it on to its global
// handler.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

using tiff::TiffPtr;

TiffPtr openOutput(MemoryOutput& file)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    // The l asks for little-endian order. Raw strips are stored without swapping, so the samples
    // in memory must have that order too.
    TIFF* tif = TIFFClientOpenExt("memory", "wl", &file, tiff::memoryRead<MemoryOutput>, writeProc,
                                  tiff::memorySeek<MemoryOutput>, closeProc, tiff::memorySize<MemoryOutput>, noMap, noUnmap,
                                  options);
    TIFFOpenOptionsFree(options);
    return TiffPtr(tif);
}

// The fields that decide how a strip is encoded: the same in the file and in each worker's scratch file.
bool setLayout(TIFF* tif, int width, int height, int bits, int compression, uint32_t rowsPerStrip)
{
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width)) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height))
        && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3)) && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits))
        && TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB))
        && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG))
        && TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(compression));
    // The predictor field belongs to the codec and is known only after the compression has been
    // set, hence the order.
    if (ok && compression != COMPRESSION_NONE)
        ok = TIFFSetField(tif, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL));
    // Zero leaves the field unset, for the first call on the real file, where the strip height is
    // chosen afterwards.
    if (ok && rowsPerStrip)
        ok = TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    return ok;
}

// Rows [y0, y1) as packed RGB samples.
void pack(const uint8_t* pixels, size_t stride, int width, int bits, int samples, int y0, int y1, uint8_t* out)
{
    // Output rows have no padding: 100 pixels of 16 bits take 600 bytes, whatever the source's
    // stride.
    const size_t rowBytes = size_t(width) * 3 * size_t(bits / 8);
    for (int y = y0; y < y1; ++y, out += rowBytes) {
        const uint8_t* row = pixels + size_t(y) * stride;
        if (samples == 3) {
            std::memcpy(out, row, rowBytes);
        } else if (bits == 8) {
            for (int x = 0; x < width; ++x)
                std::memcpy(out + size_t(x) * 3, row + size_t(x) * size_t(samples), 3);
        } else {
            for (int x = 0; x < width; ++x)
                std::memcpy(out + size_t(x) * 6, row + size_t(x) * size_t(samples) * 2, 6);
        }
    }
}

} // namespace

std::vector<uint8_t> encodeTiff(const uint8_t* pixels, size_t stride, int width, int height, int bits, int samples,
                                const TiffEncodeOptions& options)
{
    const int compression = options.compression;
    // The stride may be larger than a row but not smaller, or rows would be read past their end.
    if (!pixels || width <= 0 || height <= 0 || (bits != 8 && bits != 16) || samples < 3 || samples > 4
        || stride < size_t(width) * size_t(samples) * size_t(bits / 8)
        || (compression != COMPRESSION_NONE && compression != COMPRESSION_LZW && compression != COMPRESSION_ADOBE_DEFLATE
            && compression != COMPRESSION_DEFLATE))
        return {};
    MemoryOutput file;
    TiffPtr tif = openOutput(file);
    if (!tif || !setLayout(tif.get(), width, height, bits, compression, 0))
        return {};
    // libtiff's default depends on the size of a row, so it can be asked for only after setLayout.
    // At least 1, as it is a divisor below.
    const uint32_t rowsPerStrip = std::max<uint32_t>(
        1, options.rowsPerStrip > 0 ? uint32_t(options.rowsPerStrip) : TIFFDefaultStripSize(tif.get(), 0));
    if (!TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, rowsPerStrip))
        return {};
    if (options.xResolution > 0) {
        TIFFSetField(tif.get(), TIFFTAG_XRESOLUTION, options.xResolution);
        // A missing vertical resolution takes the horizontal one, meaning square pixels.
        TIFFSetField(tif.get(), TIFFTAG_YRESOLUTION, options.yResolution > 0 ? options.yResolution : options.xResolution);
        TIFFSetField(tif.get(), TIFFTAG_RESOLUTIONUNIT, uint16_t(options.resolutionUnit == 3 ? RESUNIT_CENTIMETER : RESUNIT_INCH));
    }
    if (!options.iccProfile.empty())
        TIFFSetField(tif.get(), TIFFTAG_ICCPROFILE, uint32_t(options.iccProfile.size()), options.iccProfile.data());

    const size_t rowBytes = size_t(width) * 3 * size_t(bits / 8);
    // Rounded up: 1000 rows in strips of 64 make 16 strips, the last with 40 rows.
    const uint32_t strips = (uint32_t(height) + rowsPerStrip - 1) / rowsPerStrip;
    // Sixteen bytes per strip leave room for its offset and byte count. This only sizes the
    // reservation; the vector still grows if it falls short.
    const size_t headerRoom = options.iccProfile.size() + size_t(strips) * 16 + 4096;
    // Uncompressed packed rows are the strips as they stand: written straight from the source.
    if (compression == COMPRESSION_NONE && samples == 3 && (stride == rowBytes || rowsPerStrip == 1)) {
        file.bytes.reserve(rowBytes * size_t(height) + headerRoom);
        // Each strip is one unbroken run of source bytes here: either rows have no padding between
        // them, or a strip is a single row and padding never falls inside it.
        for (uint32_t s = 0; s < strips; ++s) {
            const int y0 = int(s * rowsPerStrip), y1 = std::min(height, y0 + int(rowsPerStrip));
            if (TIFFWriteRawStrip(tif.get(), s, const_cast<uint8_t*>(pixels + size_t(y0) * stride),
                                  tmsize_t(rowBytes * size_t(y1 - y0))) < 0)
                return {};
        }
        // Flushing writes the directory and reports failure, which closing the handle cannot.
        if (TIFFFlush(tif.get()) != 1)
            return {};
        // The handle writes into `file`, so it is closed before the bytes are moved out.
        tif.reset();
        return std::move(file.bytes);
    }

    // Groups of strips of about 128 rows, each packed (and compressed, through a scratch file of
    // the group's own, libtiff's codecs keeping their state per handle) by one worker.
    const uint32_t groupStrips = std::max<uint32_t>(1, 128 / rowsPerStrip);
    // For strips of 16 rows a group has 8. A height of 1000 then gives 63 strips in 8 groups, the
    // last with 7.
    const uint32_t groups = (strips + groupStrips - 1) / groupStrips;
    // The strips are listed in picture order. After compression the bytes also hold the scratch
    // file's header and directory, so only the listed ranges are picture data.
    struct Group {
        std::vector<uint8_t> bytes;
        std::vector<std::pair<size_t, size_t>> strips; // offset into bytes, length
    };
    // Sized before the work starts, and each worker fills only the elements of its own groups, so
    // no lock is needed.
    std::vector<Group> encoded(groups);
    std::atomic<bool> good { true };
    ThreadPool::shared().parallelFor(groups, 1, [&](size_t g0, size_t g1) {
        std::vector<uint8_t> packed;
        for (size_t g = g0; g < g1 && good; ++g) {
            const uint32_t s0 = uint32_t(g) * groupStrips, s1 = std::min(strips, s0 + groupStrips);
            const int y0 = int(s0 * rowsPerStrip), y1 = std::min(height, int(s1 * rowsPerStrip));
            Group& out = encoded[g];
            if (compression == COMPRESSION_NONE) {
                out.bytes.resize(rowBytes * size_t(y1 - y0));
                pack(pixels, stride, width, bits, samples, y0, y1, out.bytes.data());
                for (uint32_t s = s0; s < s1; ++s) {
                    const size_t a = size_t(s - s0) * rowsPerStrip * rowBytes;
                    // The last strip of the picture may be shorter than the others, so its length
                    // is limited to what is left.
                    out.strips.emplace_back(a, std::min(out.bytes.size() - a, size_t(rowsPerStrip) * rowBytes));
                }
                continue;
            }
            MemoryOutput scratch;
            scratch.bytes.reserve(rowBytes * size_t(y1 - y0) + 4096);
            TiffPtr part = openOutput(scratch);
            // The scratch picture is only as high as the group, which lets its last strip be short
            // exactly when the picture's is.
            if (!part || !setLayout(part.get(), width, y1 - y0, bits, compression, rowsPerStrip)) {
                good = false;
                return;
            }
            for (uint32_t s = s0; s < s1; ++s) {
                const int a = int(s * rowsPerStrip), b = std::min(height, a + int(rowsPerStrip));
                // The codec may change its input (the predictor works in place): a copy of its own.
                packed.resize(rowBytes * size_t(b - a));
                pack(pixels, stride, width, bits, samples, a, b, packed.data());
                // Strips count from 0 in each scratch file, hence the subtraction of s0.
                if (TIFFWriteEncodedStrip(part.get(), s - s0, packed.data(), tmsize_t(packed.size())) < 0) {
                    good = false;
                    return;
                }
            }
            // Both arrays belong to the handle, so they are read and copied before it is closed.
            uint64_t* offsets = nullptr;
            uint64_t* counts = nullptr;
            if (!TIFFGetField(part.get(), TIFFTAG_STRIPOFFSETS, &offsets)
                || !TIFFGetField(part.get(), TIFFTAG_STRIPBYTECOUNTS, &counts) || !offsets || !counts) {
                good = false;
                return;
            }
            for (uint32_t s = 0; s < s1 - s0; ++s) {
                if (offsets[s] + counts[s] > scratch.bytes.size()) {
                    good = false;
                    return;
                }
                out.strips.emplace_back(size_t(offsets[s]), size_t(counts[s]));
            }
            part.reset(); // its directory is written into the scratch file, after the strips
            // Only after closing, since the directory is still written through `scratch`.
            out.bytes = std::move(scratch.bytes);
        }
    });
    if (!good)
        return {};
    // Reserving the full size at once avoids repeated copying of a large file as strips are added.
    size_t total = headerRoom;
    for (const Group& g : encoded)
        for (const auto& strip : g.strips)
            total += strip.second;
    file.bytes.reserve(total);
    // Runs on across groups; as groups and their strips are in order, it matches the strip's
    // number in the picture.
    uint32_t strip = 0;
    for (Group& g : encoded) {
        for (const auto& [offset, length] : g.strips)
            if (TIFFWriteRawStrip(tif.get(), strip++, g.bytes.data() + offset, tmsize_t(length)) < 0)
                return {};
        g = Group(); // written: freed as the file grows
    }
    if (TIFFFlush(tif.get()) != 1)
        return {};
    tif.reset();
    return std::move(file.bytes);
}

} // namespace ravx
