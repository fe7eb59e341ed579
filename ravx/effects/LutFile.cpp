#include "ravx/effects/LutFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace ravx {

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Splits on blanks into at most `max` numbers; false when a token is not a finite number.
bool parseNumbers(std::string_view s, float* out, int max, int* count)
{
    *count = 0;
    while (true) {
        s = trim(s);
        if (s.empty())
            return true;
        if (*count == max)
            return false;
        size_t end = s.find_first_of(" \t");
        const std::string_view token = s.substr(0, end);
        float v = 0;
        // from_chars refuses a leading '+', which some writers emit.
        const std::string_view digits = token.size() > 1 && token[0] == '+' ? token.substr(1) : token;
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (ec != std::errc() || ptr != digits.data() + digits.size() || !std::isfinite(v))
            return false;
        out[(*count)++] = v;
        s = end == std::string_view::npos ? std::string_view() : s.substr(end);
    }
}

bool parseSize(std::string_view s, int* out)
{
    s = trim(s);
    int v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return false;
    *out = v;
    return true;
}

std::string lineError(int line, const std::string& what) { return "Line " + std::to_string(line) + ": " + what; }

} // namespace

std::shared_ptr<const LutFile> LutFile::read(const std::string& path, std::string* error)
{
    std::string ignored;
    std::string& message = error ? *error : ignored;
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (extension != ".cube") {
        message = "Unsupported LUT format \"" + extension + "\"";
        return nullptr;
    }
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    if (ec) {
        message = "Cannot read the LUT file";
        return nullptr;
    }
    if (bytes > kMaxFileBytes) {
        message = "The LUT file is too large";
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(size_t(bytes), '\0');
    if (!in || !in.read(text.data(), std::streamsize(bytes))) {
        message = "Cannot read the LUT file";
        return nullptr;
    }
    return parseCube(text, &message);
}

std::shared_ptr<const LutFile> LutFile::parseCube(std::string_view text, std::string* error)
{
    std::string ignored;
    std::string& message = error ? *error : ignored;
    if (text.size() > kMaxFileBytes) {
        message = "The LUT file is too large";
        return nullptr;
    }
    auto lut = std::make_shared<LutFile>();
    std::array<float, 3> lo { 0, 0, 0 }, hi { 1, 1, 1 };
    size_t expected = 0;
    int lineNumber = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        const bool keyword = std::isalpha(static_cast<unsigned char>(line.front()));
        if (keyword) {
            if (expected && lut->m_table.size() > 0) {
                message = lineError(lineNumber, "keyword after the table data");
                return nullptr;
            }
            const size_t space = line.find_first_of(" \t");
            const std::string_view key = line.substr(0, space);
            const std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space);
            float v[3];
            int n = 0;
            if (key == "TITLE") {
                lut->m_title = std::string(trim(rest));
                if (lut->m_title.size() >= 2 && lut->m_title.front() == '"' && lut->m_title.back() == '"')
                    lut->m_title = lut->m_title.substr(1, lut->m_title.size() - 2);
            } else if (key == "LUT_3D_SIZE" || key == "LUT_1D_SIZE") {
                int size = 0;
                const bool three = key == "LUT_3D_SIZE";
                if (expected || !parseSize(rest, &size) || size < 2 || size > (three ? kMax3DSize : kMax1DSize)) {
                    message = lineError(lineNumber, "invalid or repeated table size");
                    return nullptr;
                }
                (three ? lut->m_size3D : lut->m_size1D) = size;
                expected = three ? size_t(size) * size * size : size_t(size);
                lut->m_table.reserve(expected * 3);
            } else if (key == "DOMAIN_MIN" || key == "DOMAIN_MAX") {
                if (!parseNumbers(rest, v, 3, &n) || n != 3) {
                    message = lineError(lineNumber, "invalid domain");
                    return nullptr;
                }
                std::copy(v, v + 3, (key == "DOMAIN_MIN" ? lo : hi).begin());
            } else if (key == "LUT_3D_INPUT_RANGE" || key == "LUT_1D_INPUT_RANGE") {
                if (!parseNumbers(rest, v, 2, &n) || n != 2) {
                    message = lineError(lineNumber, "invalid input range");
                    return nullptr;
                }
                lo = { v[0], v[0], v[0] };
                hi = { v[1], v[1], v[1] };
            }
            // Other keywords (writers' own) do not change the table and are skipped.
            continue;
        }
        if (!expected) {
            message = lineError(lineNumber, "table data before its size");
            return nullptr;
        }
        float v[3];
        int n = 0;
        if (!parseNumbers(line, v, 3, &n) || n != 3) {
            message = lineError(lineNumber, "expected three numbers");
            return nullptr;
        }
        if (lut->m_table.size() >= expected * 3) {
            message = lineError(lineNumber, "more entries than the table size");
            return nullptr;
        }
        lut->m_table.insert(lut->m_table.end(), v, v + 3);
    }
    if (!expected) {
        message = "The LUT file has no table size";
        return nullptr;
    }
    if (lut->m_table.size() != expected * 3) {
        message = "The LUT file has " + std::to_string(lut->m_table.size() / 3) + " entries, expected "
            + std::to_string(expected);
        return nullptr;
    }
    for (int c = 0; c < 3; ++c) {
        if (!(hi[size_t(c)] > lo[size_t(c)])) {
            message = "The LUT domain is empty";
            return nullptr;
        }
        lut->m_min[size_t(c)] = lo[size_t(c)];
        lut->m_scale[size_t(c)] = float(lut->size() - 1) / (hi[size_t(c)] - lo[size_t(c)]);
    }
    return lut;
}

void LutFile::apply(float r, float g, float b, float out[3]) const
{
    const int n = size();
    const float last = float(n - 1);
    float p[3] = { (r - m_min[0]) * m_scale[0], (g - m_min[1]) * m_scale[1], (b - m_min[2]) * m_scale[2] };
    int i0[3];
    float f[3];
    for (int c = 0; c < 3; ++c) {
        // NaN compares false both ways and ends at 0.
        const float v = p[c] > 0 ? (p[c] < last ? p[c] : last) : 0.0f;
        i0[c] = std::min(int(v), n - 2);
        f[c] = v - float(i0[c]);
    }
    const float* t = m_table.data();
    if (!is3D()) {
        for (int c = 0; c < 3; ++c) {
            const float a = t[size_t(i0[c]) * 3 + size_t(c)], bb = t[size_t(i0[c] + 1) * 3 + size_t(c)];
            out[c] = a + (bb - a) * f[c];
        }
        return;
    }
    const size_t sx = 3, sy = size_t(n) * 3, sz = size_t(n) * n * 3;
    const float* base = t + size_t(i0[0]) * sx + size_t(i0[1]) * sy + size_t(i0[2]) * sz;
    for (int c = 0; c < 3; ++c) {
        const float c000 = base[c], c100 = base[sx + size_t(c)];
        const float c010 = base[sy + size_t(c)], c110 = base[sx + sy + size_t(c)];
        const float c001 = base[sz + size_t(c)], c101 = base[sx + sz + size_t(c)];
        const float c011 = base[sy + sz + size_t(c)], c111 = base[sx + sy + sz + size_t(c)];
        const float c00 = c000 + (c100 - c000) * f[0], c10 = c010 + (c110 - c010) * f[0];
        const float c01 = c001 + (c101 - c001) * f[0], c11 = c011 + (c111 - c011) * f[0];
        const float c0 = c00 + (c10 - c00) * f[1], c1 = c01 + (c11 - c01) * f[1];
        out[c] = c0 + (c1 - c0) * f[2];
    }
}

} // namespace ravx
