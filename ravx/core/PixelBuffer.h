#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace ravx {

namespace detail {
// Large fills and copies run on the engine pool: one thread cannot saturate memory, and the
// first touch of fresh pages (the page faults) then happens on many cores at once.
void fillZero(void* data, size_t bytes);
void copyBytes(void* target, const void* source, size_t bytes);
void* allocateAligned(size_t bytes); // 64-byte aligned; throws std::bad_alloc
void releaseAligned(void* data, size_t bytes); // gives back a block of allocateAligned(bytes)
// Runs piece(context, begin, end) over [0, count), on the pool when count is large.
void forPieces(size_t count, size_t bytesPerItem, void (*piece)(void*, size_t, size_t), void* context);
} // namespace detail

// Asks for storage whose every pixel the caller writes before anything reads it: no zero fill
// (a decoder's fresh frame, where the fill would be a whole extra pass over memory).
struct UnfilledTag {
};
inline constexpr UnfilledTag Unfilled {};

// The storage of pixel data: `count` trivially copyable pixels, 64-byte aligned, zeroed on
// creation, deep-copied on copy.
template <typename P> class PixelBuffer {
    static_assert(std::is_trivially_copyable_v<P> && std::is_trivially_destructible_v<P>);

public:
    PixelBuffer() = default;
    explicit PixelBuffer(size_t count) : m_count(count)
    {
        if (count) {
            m_data = Storage(static_cast<P*>(detail::allocateAligned(count * sizeof(P))), Free { count * sizeof(P) });
            detail::fillZero(m_data.get(), count * sizeof(P));
        }
    }
    PixelBuffer(size_t count, UnfilledTag) : m_count(count)
    {
        if (count)
            m_data = Storage(static_cast<P*>(detail::allocateAligned(count * sizeof(P))), Free { count * sizeof(P) });
    }
    PixelBuffer(size_t count, const P& fill) : m_count(count)
    {
        if (!count)
            return;
        m_data = Storage(static_cast<P*>(detail::allocateAligned(count * sizeof(P))), Free { count * sizeof(P) });
        struct Fill {
            P* data;
            P value;
        } f { m_data.get(), fill };
        detail::forPieces(count, sizeof(P), [](void* c, size_t b, size_t e) {
            auto* f = static_cast<Fill*>(c);
            for (size_t i = b; i < e; ++i)
                f->data[i] = f->value;
        }, &f);
    }
    PixelBuffer(const PixelBuffer& other) : m_count(other.m_count)
    {
        if (m_count) {
            m_data = Storage(static_cast<P*>(detail::allocateAligned(m_count * sizeof(P))), Free { m_count * sizeof(P) });
            detail::copyBytes(m_data.get(), other.m_data.get(), m_count * sizeof(P));
        }
    }
    PixelBuffer(PixelBuffer&& other) noexcept : m_count(other.m_count), m_data(std::move(other.m_data)) { other.m_count = 0; }
    PixelBuffer& operator=(const PixelBuffer& other)
    {
        if (this != &other)
            *this = PixelBuffer(other);
        return *this;
    }
    PixelBuffer& operator=(PixelBuffer&& other) noexcept
    {
        m_count = other.m_count;
        m_data = std::move(other.m_data);
        other.m_count = 0;
        return *this;
    }

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    P* data() { return m_data.get(); }
    const P* data() const { return m_data.get(); }
    P* begin() { return data(); }
    P* end() { return data() + m_count; }
    const P* begin() const { return data(); }
    const P* end() const { return data() + m_count; }

    // Element-wise, as the pixel type compares (so NaN never equals itself).
    bool operator==(const PixelBuffer& other) const
    {
        if (m_count != other.m_count)
            return false;
        for (size_t i = 0; i < m_count; ++i)
            if (!(m_data[i] == other.m_data[i]))
                return false;
        return true;
    }

private:
    struct Free {
        size_t bytes = 0;
        void operator()(P* p) const { detail::releaseAligned(p, bytes); }
    };
    using Storage = std::unique_ptr<P[], Free>;
    size_t m_count = 0;
    Storage m_data;
};

} // namespace ravx
