#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ravx {

// A colour lookup table read from a file: a 3D table (trilinear interpolation) or a
// 1D table per channel. Values are display-referred, as LUT files are authored.
// Reading is bounded: files, tables and lines that are too large, and values that are
// not finite, are refused with a message rather than trusted.
class LutFile {
public:
    static constexpr int kMax3DSize = 128;
    static constexpr int kMax1DSize = 65536;
    static constexpr size_t kMaxFileBytes = 64u << 20;

    // Reads the file at `path` by its extension; null with `error` set when it cannot.
    static std::shared_ptr<const LutFile> read(const std::string& path, std::string* error);
    // Parses the text of a .cube file.
    static std::shared_ptr<const LutFile> parseCube(std::string_view text, std::string* error);

    bool is3D() const { return m_size3D > 0; }
    int size() const { return is3D() ? m_size3D : m_size1D; }
    const std::string& title() const { return m_title; }

    // Looks up one colour; inputs outside the domain are clamped to it.
    void apply(float r, float g, float b, float out[3]) const;

private:
    std::string m_title;
    int m_size3D = 0;
    int m_size1D = 0;
    std::array<float, 3> m_min { 0, 0, 0 };
    std::array<float, 3> m_scale { 1, 1, 1 }; // (size − 1) / (max − min)
    std::vector<float> m_table; // 3D: rgb triples, red fastest; 1D: rgb triples per entry
};

} // namespace ravx
