/*
 * Folds bytes one by one into a running 64-bit value, so the order of add calls is part of the
 * key.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace ravx::render {

// Incremental 64-bit FNV-1a: the cache keys of the renderer are built with it.
class Hasher {
public:
    void bytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            m_value ^= p[i];
            m_value *= 0x100000001b3ull;
        }
    }
    // Hashes the object's memory, padding included, so 0.0f and -0.0f give different input
    // although they compare equal.
    template <typename T> Hasher& add(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&value, sizeof(T));
        return *this;
    }
    Hasher& add(const std::string& text)
    {
        // The length goes first so that "ab", "c" and "a", "bc" feed different bytes.
        add(text.size());
        bytes(text.data(), text.size());
        return *this;
    }
    uint64_t value() const { return m_value; }

private:
    uint64_t m_value = 0xcbf29ce484222325ull;
};

} // namespace ravx::render
