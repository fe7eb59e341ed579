/*
 * Serves rows of an image through a subclass's readRows, in chunks kept in a bounded cache. rows()
 * finds or creates chunks under m_mutex, reads their pieces outside it through fill(), where
 * several threads may share one chunk, then hands out row pointers with references that keep the
 * chunks alive. A destroyed chunk's storage goes to the spares and returns for a chunk of equal
 * size. decodeWhole() bypasses the cache and reads into one frame. A failed read in either sets
 * m_failed for good. Where both mutexes are held, m_mutex is taken first.
 */
#include "ravx/core/StreamedPixels.h"

#include "ravx/core/ThreadPool.h"

#include <algorithm>
#include <cstring>

namespace ravx {

// Chunks' storage given back when they leave the cache (and every reader), kept for the next
// chunk: a fresh block costs its page faults, which were a large share of a streamed render's
// time. Bounded by the cache's bound.
struct StreamedPixels::Spares {
    std::mutex mutex;
    std::vector<PixelBuffer<uint8_t>> buffers;
    // `bytes` is the sum of the kept buffers' sizes. `limit` starts at 0, which keeps nothing
    // until setCacheByteLimit sets it.
    size_t bytes = 0, limit = 0;

    // Only an exact size matches, so the shorter last chunk of an image rarely shares storage with
    // the others. A reused buffer still holds old rows: its chunk must be read whole before anyone
    // looks at it. A fresh block is allocated after the lock is released.
    PixelBuffer<uint8_t> take(size_t size)
    {
        {
            std::lock_guard lock(mutex);
            for (auto it = buffers.begin(); it != buffers.end(); ++it)
                if (it->size() == size) {
                    PixelBuffer<uint8_t> b = std::move(*it);
                    buffers.erase(it);
                    bytes -= size;
                    return b;
                }
        }
        return PixelBuffer<uint8_t>(size, Unfilled);
    }
    void giveBack(PixelBuffer<uint8_t>&& buffer)
    {
        std::lock_guard lock(mutex);
        if (bytes + buffer.size() > limit)
            return; // freed by the caller's copy going out of scope
        bytes += buffer.size();
        buffers.push_back(std::move(buffer));
    }
};

// A run of rows shared by the cache and its readers. Threads claim pieces through nextPiece, which
// may run past `pieces`, and count them off in donePieces. The pixels may be read only once
// `complete` is set and `failed` is not. The last piece may be short: 100 rows in pieces of 16
// make 7 pieces, the last of 4 rows.
struct StreamedPixels::Chunk {
    Chunk(int y0, int y1, int pieceRows, size_t rowBytes, std::shared_ptr<Spares> spares)
        : y0(y0), y1(y1), pieces((y1 - y0 + pieceRows - 1) / pieceRows), rowBytes(rowBytes),
          spares(std::move(spares)), bytes(this->spares->take(size_t(y1 - y0) * rowBytes))
    {
    }
    ~Chunk() { spares->giveBack(std::move(bytes)); }
    // `y` is a row of the image, not of the chunk.
    uint8_t* row(int y) { return bytes.data() + size_t(y - y0) * rowBytes; }
    const int y0, y1, pieces;
    const size_t rowBytes;
    const std::shared_ptr<Spares> spares;
    // Must stay declared after `spares`: members are initialised in this order, and the
    // constructor takes the storage from this->spares because the parameter has been moved from by
    // then.
    PixelBuffer<uint8_t> bytes;
    std::atomic<int> nextPiece { 0 }, donePieces { 0 };
    std::atomic<bool> failed { false };
    bool complete = false; // under the stream's mutex
    uint64_t tick = 0;     // last use, under the stream's mutex
};

// A chunk is a whole number of pieces, or the whole image when that is shorter, so each chunk
// starts on a piece boundary as readRows requires. The members are derived from one another in
// declaration order: m_rowBytes, then m_pieceRows, then m_chunkRows.
StreamedPixels::StreamedPixels(const _Size<int>& size, int pieceRows, int piecesPerChunk, int cacheRows,
                               size_t storedRowBytes)
    : m_size(size), m_storesWorking(storedRowBytes == 0),
      m_rowBytes(storedRowBytes ? storedRowBytes : size_t(std::max(0, size.width)) * sizeof(PixelRGB<float>)),
      m_pieceRows(std::max(1, pieceRows)),
      m_chunkRows(std::max(1, std::min(size.height, m_pieceRows * std::max(1, piecesPerChunk)))),
      m_spares(std::make_shared<Spares>())
{
    m_chunks.resize(size.height > 0 ? size_t((size.height + m_chunkRows - 1) / m_chunkRows) : 0);
    setCacheByteLimit(size_t(std::max(0, cacheRows)) * m_rowBytes);
}

StreamedPixels::~StreamedPixels() = default;

size_t StreamedPixels::chunkBytes() const { return size_t(m_chunkRows) * m_rowBytes; }

void StreamedPixels::Rows::prefetch(int y, int x, int count) const
{
    const size_t pixelBytes = m_stream->m_rowBytes / size_t(std::max(1, m_stream->width()));
    const uint8_t* from = stored(y) + size_t(x) * pixelBytes;
    const uintptr_t first = reinterpret_cast<uintptr_t>(from) & ~uintptr_t(63);
    const uintptr_t end = reinterpret_cast<uintptr_t>(from + size_t(count) * pixelBytes);
    for (uintptr_t line = first; line < end; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}

void StreamedPixels::toWorking(const uint8_t* row, int x, int count, PixelRGB<float>* out) const
{
    if (m_storesWorking)
        std::memcpy(out, row + size_t(x) * sizeof(PixelRGB<float>), size_t(count) * sizeof(PixelRGB<float>));
    else
        storedToWorking(row, x, count, out);
}

void StreamedPixels::toPlanes(const uint8_t* row, int x, int count, float* r, float* g, float* b) const
{
    if (!m_storesWorking) {
        storedToPlanes(row, x, count, r, g, b);
        return;
    }
    const auto* p = reinterpret_cast<const PixelRGB<float>*>(row) + x;
    for (int i = 0; i < count; ++i) {
        r[i] = p[i].r;
        g[i] = p[i].g;
        b[i] = p[i].b;
    }
}

void StreamedPixels::storedToPlanes(const uint8_t* row, int x, int count, float* r, float* g, float* b) const
{
    // A run at a time through a buffer that stays in the first-level cache.
    constexpr int kRun = 256;
    // Takes 256 pixels at a time and then the rest: a count of 600 is converted as 256, 256 and
    // 88.
    PixelRGB<float> run[kRun];
    for (int i = 0; i < count; i += kRun) {
        const int n = std::min(kRun, count - i);
        storedToWorking(row, x + i, n, run);
        for (int k = 0; k < n; ++k) {
            r[i + k] = run[k].r;
            g[i + k] = run[k].g;
            b[i + k] = run[k].b;
        }
    }
}

// A lower limit evicts nothing here; chunks leave when rows() next needs room for a new one. The
// same figure bounds the spares separately, so cache and spares together can reach twice the
// limit.
void StreamedPixels::setCacheByteLimit(size_t bytes)
{
    std::lock_guard lock(m_mutex);
    // Two chunks: a band's rows across a chunk boundary always fit.
    m_limit = std::max(bytes, 2 * chunkBytes());
    std::lock_guard spares(m_spares->mutex);
    m_spares->limit = m_limit;
}

size_t StreamedPixels::cacheByteLimit() const
{
    std::lock_guard lock(m_mutex);
    return m_limit;
}

size_t StreamedPixels::cachedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_cachedBytes;
}

size_t StreamedPixels::peakCachedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_peakBytes;
}

size_t StreamedPixels::chunksRead() const
{
    std::lock_guard lock(m_mutex);
    return m_chunksRead;
}

void StreamedPixels::dropCache()
{
    std::vector<std::shared_ptr<Chunk>> released;
    {
        std::lock_guard lock(m_mutex);
        // Chunks still being read stay in their slots and stay counted.
        for (auto& c : m_chunks)
            if (c && c->complete) {
                m_cachedBytes -= c->bytes.size();
                released.push_back(std::move(c));
            }
    }
    // Nor their storage, now or when the last reader lets a chunk go.
    std::vector<PixelBuffer<uint8_t>> spare;
    // Declared after `released` and `spare`, so this lock is let go before either is destroyed.
    // The chunks' destructors call giveBack, which takes the same mutex, and with a limit of 0
    // they keep nothing.
    std::lock_guard lock(m_spares->mutex);
    m_spares->limit = 0;
    m_spares->bytes = 0;
    spare.swap(m_spares->buffers);
}

// Run by every thread that wants the chunk. It returns when no piece is left to claim, which can
// be before pieces claimed by other threads are done, so the caller must still wait for
// `complete`.
void StreamedPixels::fill(Chunk& chunk)
{
    for (;;) {
        const int piece = chunk.nextPiece.fetch_add(1);
        if (piece >= chunk.pieces)
            return;
        const int r0 = chunk.y0 + piece * m_pieceRows, r1 = std::min(r0 + m_pieceRows, chunk.y1);
        bool ok = false;
        // After a failure the remaining pieces are not read but are still counted below; otherwise
        // donePieces would never reach `pieces` and the waiters would hang.
        if (!chunk.failed) {
            try {
                ok = readRows(r0, r1, chunk.row(r0), chunk.rowBytes);
            } catch (...) {
                ok = false;
            }
        }
        if (!ok)
            chunk.failed = true;
        if (chunk.donePieces.fetch_add(1) + 1 == chunk.pieces) {
            {
                // Set under the mutex the waiters test it with, so none can miss the change
                // between its test and its sleep.
                std::lock_guard lock(m_mutex);
                chunk.complete = true;
            }
            m_filled.notify_all();
        }
    }
}

// `out` is emptied first and gets rows only on success. A range that is empty or reversed after
// clamping succeeds with no rows, unless the stream has already failed.
bool StreamedPixels::rows(int y0, int y1, Rows& out)
{
    y0 = std::clamp(y0, 0, m_size.height);
    y1 = std::clamp(y1, y0, m_size.height);
    out.m_stream = this;
    out.m_first = y0;
    out.m_rows.clear();
    out.m_held.clear();
    if (m_failed)
        return false;
    if (y0 == y1)
        return true;
    // y1 is exclusive, hence y1 - 1: with 64-row chunks, rows 60 to 130 need chunks 0 to 2.
    const int first = y0 / m_chunkRows, last = (y1 - 1) / m_chunkRows;
    std::vector<std::shared_ptr<Chunk>> wanted;
    try {
        std::lock_guard lock(m_mutex);
        for (int i = first; i <= last; ++i) {
            std::shared_ptr<Chunk>& slot = m_chunks[size_t(i)];
            if (!slot) {
                const int c0 = i * m_chunkRows, c1 = std::min(c0 + m_chunkRows, m_size.height);
                const size_t bytes = size_t(c1 - c0) * m_rowBytes;
                // Least recently used first; chunks being read and those this request needs stay.
                while (m_cachedBytes + bytes > m_limit) {
                    std::shared_ptr<Chunk>* oldest = nullptr;
                    for (size_t k = 0; k < m_chunks.size(); ++k) {
                        auto& c = m_chunks[k];
                        if (c && c->complete && (int(k) < first || int(k) > last) && (!oldest || c->tick < (*oldest)->tick))
                            oldest = &c;
                    }
                    // Nothing more can be evicted, so the cache goes over its bound rather than
                    // refuse the request.
                    if (!oldest)
                        break;
                    m_cachedBytes -= (*oldest)->bytes.size();
                    oldest->reset();
                }
                // Evicting first lets this chunk take over the storage just given back. It enters
                // its slot unread, so another request for these rows finds it and helps read it
                // instead of reading them again.
                slot = std::make_shared<Chunk>(c0, c1, m_pieceRows, m_rowBytes, m_spares);
                m_cachedBytes += bytes;
                m_peakBytes = std::max(m_peakBytes, m_cachedBytes);
                ++m_chunksRead;
            }
            slot->tick = ++m_tick;
            wanted.push_back(slot);
        }
    } catch (...) {
        m_failed = true;
        return false;
    }
    // Reads outside m_mutex, so other requests can go on. All wanted chunks are worked on before
    // waiting for any.
    for (const auto& c : wanted)
        fill(*c);
    bool ok = true;
    {
        std::unique_lock lock(m_mutex);
        for (const auto& c : wanted) {
            m_filled.wait(lock, [&] { return c->complete; });
            if (c->failed) {
                ok = false;
                // What failed is not kept: the cache holds only rows that were read whole.
                const size_t index = size_t(c->y0 / m_chunkRows);
                // Several threads may see the same failure; the comparison lets only the first
                // remove the chunk and subtract its bytes.
                if (m_chunks[index] == c) {
                    m_cachedBytes -= c->bytes.size();
                    m_chunks[index].reset();
                }
            }
        }
    }
    if (!ok) {
        m_failed = true;
        return false;
    }
    out.m_rows.reserve(size_t(y1 - y0));
    for (int y = y0; y < y1; ++y) {
        Chunk& c = *wanted[size_t(y / m_chunkRows - first)];
        out.m_rows.push_back(c.row(y));
    }
    // These references keep the row pointers valid after the chunks are evicted, for as long as
    // `out` holds them.
    out.m_held.assign(wanted.begin(), wanted.end());
    return true;
}

// Pieces cover separate rows, so threads write to the frame without locking. One failed piece
// stops further ones from starting, and the unfinished frame is dropped. Exceptions from the pool
// end here as a null result too.
std::shared_ptr<RGBImageData> StreamedPixels::decodeWhole()
{
    if (m_failed)
        return nullptr;
    try {
        auto whole = std::make_shared<RGBImageData>(m_size, Unfilled, ColorProfileWorking);
        // Rounded up: 1000 rows in pieces of 16 make 63, the last covering rows 992 to 1000.
        const int pieces = (m_size.height + m_pieceRows - 1) / m_pieceRows;
        std::atomic<bool> ok { true };
        const size_t wholeRow = size_t(m_size.width) * sizeof(PixelRGB<float>);
        ThreadPool::shared().parallelFor(size_t(pieces), 1, [&](size_t b, size_t e) {
            // The kept form is read a piece at a time and converted into the frame.
            std::vector<uint8_t> piece(m_storesWorking ? 0 : size_t(m_pieceRows) * m_rowBytes);
            for (size_t p = b; p < e && ok; ++p) {
                const int r0 = int(p) * m_pieceRows, r1 = std::min(r0 + m_pieceRows, m_size.height);
                if (m_storesWorking) {
                    if (!readRows(r0, r1, reinterpret_cast<uint8_t*>(whole->row(r0)), wholeRow))
                        ok = false;
                    continue;
                }
                if (!readRows(r0, r1, piece.data(), m_rowBytes)) {
                    ok = false;
                    continue;
                }
                for (int y = r0; y < r1; ++y)
                    toWorking(piece.data() + size_t(y - r0) * m_rowBytes, 0, m_size.width, whole->row(y));
            }
        });
        if (ok)
            return whole;
    } catch (...) {
    }
    m_failed = true;
    return nullptr;
}

} // namespace ravx
