#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ravx {

// A colour lookup table read from a file: a 3D table (trilinear interpolation) or a
// 1D table per channel, optionally behind a per-channel shaper (the pre-LUT of .csp
// files and the input mesh of .3dl files). Values are display-referred, as LUT files
// are authored. Formats: .cube, .3dl, .csp and .look (XML with hex-encoded floats).
// Reading is bounded: files, tables and lines that are too large, and values that are
// not finite, are refused with a message rather than trusted.
class LutFile {
public:
    static constexpr int kMax3DSize = 128;
    static constexpr int kMax1DSize = 65536;
    static constexpr size_t kMaxFileBytes = 64u << 20;

    // Reads the file at `path` by its extension; null with `error` set when it cannot.
    static std::shared_ptr<const LutFile> read(const std::string& path, std::string* error);
    // Parse the text of a file of each format.
    static std::shared_ptr<const LutFile> parseCube(std::string_view text, std::string* error);
    static std::shared_ptr<const LutFile> parse3dl(std::string_view text, std::string* error);
    static std::shared_ptr<const LutFile> parseCsp(std::string_view text, std::string* error);
    static std::shared_ptr<const LutFile> parseLook(std::string_view text, std::string* error);

    // The LUTs that ship in the engine's resource bundle ("LUTs" beside the executable's
    // RAVXResources), by path, sorted by name; empty when the bundle is missing.
    static std::vector<std::string> builtinLutPaths();

    bool is3D() const { return m_size3D > 0; }
    int size() const { return is3D() ? m_size3D : m_size1D; }
    const std::string& title() const { return m_title; }

    // Looks up one colour; inputs outside the domain are clamped to it.
    void apply(float r, float g, float b, float out[3]) const;
    // The 3D table's entry at grid point (r, g, b), red fastest, or null for 1D tables,
    // and whether a shaper or domain stands between input values and grid positions
    // (callers that bake the table over the unit cube must then go through apply()).
    const float* entry(int r, int g, int b) const;
    bool hasUnitGrid() const;

private:
    std::string m_title;
    int m_size3D = 0;
    int m_size1D = 0;
    std::array<float, 3> m_min { 0, 0, 0 };
    std::array<float, 3> m_scale { 1, 1, 1 }; // (size − 1) / (max − min)
    std::vector<float> m_table; // 3D: rgb triples, red fastest; 1D: rgb triples per entry
    // Per-channel shaper: input → position 0…1 over the table, piecewise linear through
    // (x, y) knots with increasing x. Empty when inputs map straight onto the domain.
    std::array<std::vector<std::pair<float, float>>, 3> m_shaper;

    float position(int channel, float v) const;
};

} // namespace ravx
