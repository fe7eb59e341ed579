#pragma once

#include "ravx/core/ImageData.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ravx {

// Full-resolution working pixels that come from a file as they are asked for, in chunks of
// whole rows, instead of being decoded whole up front. A reader subclass says how rows are
// read (readRows); this keeps a small cache of chunks so that a render going top to bottom
// reads each row of the file once. A chunk keeps the file's samples where the reader can
// convert them later (8-bit samples are a quarter of working floats), so that a sampler
// converts straight into its own planes. Every call is safe from any thread: the threads that
// need a chunk being read help read its pieces rather than wait.
class StreamedPixels {
public:
    // Rows held for reading: rows y in [first, last) of the request, in the form the stream
    // keeps them (a reader's file samples, or working values), converted as they are read.
    class Rows {
    public:
        int first() const { return m_first; }
        int last() const { return m_first + int(m_rows.size()); }
        // Row y as working values, when the stream keeps working values; null when it keeps
        // the file's samples (then read it through toWorking or toPlanes).
        const PixelRGB<float>* workingRow(int y) const
        {
            return m_stream->m_storesWorking ? reinterpret_cast<const PixelRGB<float>*>(stored(y)) : nullptr;
        }
        // Pixels [x, x + count) of row y as working values, interleaved or into three planes.
        void toWorking(int y, int x, int count, PixelRGB<float>* out) const { m_stream->toWorking(stored(y), x, count, out); }
        void toPlanes(int y, int x, int count, float* r, float* g, float* b) const
        {
            m_stream->toPlanes(stored(y), x, count, r, g, b);
        }
        // Asks the processor to bring in what pixels [x, x + count) of row y are kept as, ahead
        // of reading them: a tile reads short runs of many rows, too short for it to guess.
        void prefetch(int y, int x, int count) const;

    private:
        friend class StreamedPixels;
        const uint8_t* stored(int y) const { return m_rows[size_t(y - m_first)]; }
        const StreamedPixels* m_stream = nullptr;
        int m_first = 0;
        std::vector<const uint8_t*> m_rows;
        std::vector<std::shared_ptr<const void>> m_held;
    };

    virtual ~StreamedPixels();
    StreamedPixels(const StreamedPixels&) = delete;
    StreamedPixels& operator=(const StreamedPixels&) = delete;

    _Size<int> size() const { return m_size; }
    int width() const { return m_size.width; }
    int height() const { return m_size.height; }
    int chunkRows() const { return m_chunkRows; }

    // Makes rows [y0, y1) (clamped to the image) readable through `rows`. False when the file
    // could not give them (changed or cut short since it was opened): then every later
    // request fails too, and failed() says so.
    bool rows(int y0, int y1, Rows& rows);
    // The whole picture, read straight into one frame on the pool, without the cache. Null on failure.
    std::shared_ptr<RGBImageData> decodeWhole();
    // Gives back every cached chunk (the whole picture is held elsewhere from now on).
    void dropCache();

    bool failed() const { return m_failed.load(); }
    // Bytes of the chunks the cache holds (in their kept form), its greatest value so far, and
    // its bound (at least two chunks). Chunks a reader still holds after they left the cache are not counted.
    size_t cachedBytes() const;
    size_t peakCachedBytes() const;
    size_t cacheByteLimit() const;
    void setCacheByteLimit(size_t bytes);
    // How many chunks have been read from the file (a chunk read twice counts twice).
    size_t chunksRead() const;

protected:
    // `pieceRows` rows are read at a time (the file's own unit, a strip or several), chunks
    // are `piecesPerChunk` pieces; the cache holds about `cacheRows` rows by default. A row is
    // kept as `storedRowBytes` bytes of the reader's own form (its file samples, converted to
    // working values as they are read out), or as working values when that is zero.
    StreamedPixels(const _Size<int>& size, int pieceRows, int piecesPerChunk, int cacheRows, size_t storedRowBytes = 0);
    // Reads rows [y0, y1) into `out` (row y0 first, `stride` bytes apart) in the kept form.
    // y0 lies on a piece boundary, y1 too or at the image's end. Called from many threads at
    // once. False when the file could not give them.
    virtual bool readRows(int y0, int y1, uint8_t* out, size_t stride) = 0;
    // Pixels [x, x + count) of a kept row as working values, each as the whole decode gives it.
    // Only called when the stream keeps its own form (storedRowBytes); the planar one goes
    // through the interleaved one unless a reader has a faster road.
    virtual void storedToWorking(const uint8_t* row, int x, int count, PixelRGB<float>* out) const = 0;
    virtual void storedToPlanes(const uint8_t* row, int x, int count, float* r, float* g, float* b) const;

private:
    struct Chunk;
    struct Spares;
    void fill(Chunk& chunk);
    void toWorking(const uint8_t* row, int x, int count, PixelRGB<float>* out) const;
    void toPlanes(const uint8_t* row, int x, int count, float* r, float* g, float* b) const;
    size_t chunkBytes() const;

    const _Size<int> m_size;
    const bool m_storesWorking;
    const size_t m_rowBytes; // of a kept row
    const int m_pieceRows;
    const int m_chunkRows;
    mutable std::mutex m_mutex;
    std::condition_variable m_filled;
    std::vector<std::shared_ptr<Chunk>> m_chunks; // by index; null when not cached
    const std::shared_ptr<Spares> m_spares;
    uint64_t m_tick = 0;
    size_t m_cachedBytes = 0;
    size_t m_peakBytes = 0;
    size_t m_limit = 0;
    size_t m_chunksRead = 0;
    std::atomic<bool> m_failed { false };
};

} // namespace ravx
