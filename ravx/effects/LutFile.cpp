/*
 * Reads colour lookup tables from four text formats into one in-memory form and evaluates them.
 * read() picks a parser by file extension, and each parser yields a complete table or null with a
 * message. Whatever the file's order, the table holds three floats per entry, with red changing
 * fastest in 3D. Input is turned into grid coordinates by position(), through either an offset and
 * scale or a list of knots per channel, and apply() interpolates between the entries around that
 * point. The parsers guarantee at least two entries per axis, which the interpolation relies on.
 */
#include "ravx/effects/LutFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace ravx {

namespace {

std::string_view trim(std::string_view s)
{
    // Carriage returns count as blanks because the text is split at line feeds only, so files with
    // Windows line ends read the same.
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
    // On success the count may be anything from 0 to `max`, an empty text giving 0, so callers
    // that need an exact number must check it too.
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
        // std::from_chars ignores the locale, so the decimal separator is a point on every system.
        // The end pointer check refuses tokens such as "1.0x", and the finite check is needed
        // because "inf" and "nan" parse successfully.
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (ec != std::errc() || ptr != digits.data() + digits.size() || !std::isfinite(v))
            return false;
        out[(*count)++] = v;
        s = end == std::string_view::npos ? std::string_view() : s.substr(end);
    }
}

// Splits on blanks into numbers, at most `max` of them; false on a token that is not a finite number.
bool parseNumberList(std::string_view s, std::vector<float>& out, size_t max)
{
    // Clearing keeps the capacity, so a caller that passes the same vector for each line avoids
    // repeated allocation.
    out.clear();
    float v[1];
    while (true) {
        s = trim(s);
        if (s.empty())
            return true;
        if (out.size() == max)
            return false;
        const size_t end = s.find_first_of(" \t");
        int n = 0;
        // Each token goes through parseNumbers() alone, so both functions accept exactly the same
        // spelling of a number.
        if (!parseNumbers(s.substr(0, end), v, 1, &n) || n != 1)
            return false;
        out.push_back(v[0]);
        s = end == std::string_view::npos ? std::string_view() : s.substr(end);
    }
}

// The lines of a text with their numbers, trimmed; blank lines and `#` comments skipped.
class Lines {
public:
    // Only a view is kept: the text must outlive this object and the lines it hands out.
    explicit Lines(std::string_view text) : m_text(text) { }
    bool next(std::string_view& line)
    {
        // The position ends one past the text size, which stops the loop even when the last line
        // has no line feed. For "a\n" it goes 0, 2, 3, the second step yielding an empty line that
        // is skipped.
        while (m_pos <= m_text.size()) {
            const size_t end = std::min(m_text.find('\n', m_pos), m_text.size());
            line = trim(m_text.substr(m_pos, end - m_pos));
            m_pos = end + 1;
            // Skipped lines are counted as well, so the number in an error message matches what a
            // text editor shows.
            ++m_number;
            if (!line.empty() && line.front() != '#')
                return true;
        }
        return false;
    }
    int number() const { return m_number; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
    int m_number = 0;
};

bool parseSize(std::string_view s, int* out)
{
    s = trim(s);
    int v = 0;
    // The whole text must be one integer: "33.0" and "33 33" fail, as does a value too large for
    // int. A negative number does parse, so callers check the range. On failure the output is left
    // untouched.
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
    // The local string gives messages somewhere to go when the caller passes null, so the code
    // below can write them without testing. The parsers use the same arrangement.
    std::string ignored;
    std::string& message = error ? *error : ignored;
    std::string extension = std::filesystem::path(path).extension().string();
    // Lowercasing lets ".CUBE" match. The unsigned char parameter matters because std::tolower is
    // undefined for negative values, which bytes of a non-ASCII name can be.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    using Parser = std::shared_ptr<const LutFile> (*)(std::string_view, std::string*);
    Parser parser = nullptr;
    if (extension == ".cube")
        parser = parseCube;
    else if (extension == ".3dl")
        parser = parse3dl;
    else if (extension == ".csp")
        parser = parseCsp;
    else if (extension == ".look")
        parser = parseLook;
    if (!parser) {
        message = "Unsupported LUT format \"" + extension + "\"";
        return nullptr;
    }
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    if (ec) {
        message = "Cannot read the LUT file";
        return nullptr;
    }
    // The size is checked before the buffer is allocated, so a huge file costs no memory. The
    // parsers repeat the check because they can also be given text directly.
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
    return parser(text, &message);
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
    // The domain is collected here and turned into offset and scale only after the last line, so
    // domain and size keywords may come in either order. Without a domain line, inputs from 0 to 1
    // span the table.
    std::array<float, 3> lo { 0, 0, 0 }, hi { 1, 1, 1 };
    // Zero means that no size has been read yet. That one value serves to refuse a second size,
    // table data before the size, and a file without any size.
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
            // Once entries have begun no keyword is accepted, so size and domain cannot change
            // beneath data already read.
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
                // The size is bounded before it is cubed and reserved, which limits the allocation
                // a header can cause. At least 2 is required because interpolation needs a
                // neighbour and the scale is built from size minus 1.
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
        // Tested before the insert, so the table cannot outgrow the declared size; too few entries
        // are caught after the loop.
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
        // The upper bound must be strictly greater, since the difference is the divisor below. A
        // size of 33 over 0 to 1 gives a scale of 32; over 0 to 2 it gives 16, so an input of 1
        // lands on grid point 16, the middle.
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
    // These are grid coordinates from 0 to n-1, not yet clamped: inputs outside the domain fall
    // outside that range and are held at the edge entries below.
    float p[3] = { position(0, r), position(1, g), position(2, b) };
    int i0[3];
    float f[3];
    for (int c = 0; c < 3; ++c) {
        // NaN compares false both ways and ends at 0.
        const float v = p[c] > 0 ? (p[c] < last ? p[c] : last) : 0.0f;
        // The lower index stops at n-2 so that its upper neighbour exists. With n = 33, a
        // coordinate of 32 gives index 31 and fraction 1, which yields the last entry without
        // reading past it.
        i0[c] = std::min(int(v), n - 2);
        f[c] = v - float(i0[c]);
    }
    const float* t = m_table.data();
    // A 1D table is three independent curves: each channel looks up its own row and reads only its
    // own column.
    if (!is3D()) {
        for (int c = 0; c < 3; ++c) {
            const float a = t[size_t(i0[c]) * 3 + size_t(c)], bb = t[size_t(i0[c] + 1) * 3 + size_t(c)];
            out[c] = a + (bb - a) * f[c];
        }
        return;
    }
    // These are the distances in floats between neighbours along red, green and blue. For n = 33
    // they are 3, 99 and 3267.
    const size_t sx = 3, sy = size_t(n) * 3, sz = size_t(n) * n * 3;
    const float* base = t + size_t(i0[0]) * sx + size_t(i0[1]) * sy + size_t(i0[2]) * sz;
    for (int c = 0; c < 3; ++c) {
        // The digits name the corner of the cell by its red, green and blue step, so c100 is one
        // step along red. Eight corners are blended along red to four values, along green to two
        // and along blue to one.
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

float LutFile::position(int channel, float v) const
{
    // Knots pair an input with a fraction of the table, 0 for the first entry and 1 for the last.
    // When a channel has them, its offset and scale are not used.
    const auto& knots = m_shaper[size_t(channel)];
    if (knots.empty())
        return (v - m_min[size_t(channel)]) * m_scale[size_t(channel)];
    // NaN goes to the first knot, as the table lookup would send it.
    if (!(v > knots.front().first))
        return knots.front().second * float(size() - 1);
    if (v >= knots.back().first)
        return knots.back().second * float(size() - 1);
    // The two returns above leave only inputs strictly inside the knots, so the iterator has a
    // valid predecessor. The parsers require increasing inputs, so the divisor is not zero. With
    // knots (0, 0), (0.25, 0.5), (1, 1) and size 33, an input of 0.5 gives 0.5 + 0.5 * 0.25 / 0.75
    // = 0.667, or grid coordinate 21.33.
    const auto it = std::upper_bound(knots.begin(), knots.end(), v, [](float x, const auto& k) { return x < k.first; });
    const auto& [x1, y1] = *it;
    const auto& [x0, y0] = *(it - 1);
    return (y0 + (y1 - y0) * (v - x0) / (x1 - x0)) * float(size() - 1);
}

const float* LutFile::entry(int r, int g, int b) const
{
    // Only 3D tables have entries by colour. The indices are not checked and must lie from 0 to
    // size minus 1; the pointer refers into the table and lives as long as this object.
    if (!is3D())
        return nullptr;
    const size_t n = size_t(m_size3D);
    return m_table.data() + ((size_t(b) * n + size_t(g)) * n + size_t(r)) * 3;
}

bool LutFile::hasUnitGrid() const
{
    // True when position() reduces to the input times size minus 1 on all three channels, so that
    // grid point i stands for the input i / (size - 1). The comparison is exact, without
    // tolerance.
    for (int c = 0; c < 3; ++c)
        if (!m_shaper[size_t(c)].empty() || m_min[size_t(c)] != 0 || m_scale[size_t(c)] != float(size() - 1))
            return false;
    return true;
}

namespace {

// The smallest usual integer depth (2^bits − 1) that holds `value`.
float integerRange(float value)
{
    // For example, 1000 gives 1023 and 4096 gives 16383. Callers treat the 0 returned for larger
    // values as an error before dividing by it.
    for (int bits : { 8, 10, 12, 14, 16 })
        if (value <= float((1 << bits) - 1))
            return float((1 << bits) - 1);
    return 0; // beyond 16 bits: not an integer LUT this reader knows
}

bool isInteger(float v) { return v == std::floor(v); }

} // namespace

std::shared_ptr<const LutFile> LutFile::parse3dl(std::string_view text, std::string* error)
{
    // An optional input mesh line (the grid's input positions, integers), optional
    // "Mesh <input bits> <output bits>" and "3DMESH" lines, then one "r g b" line per grid
    // point with blue changing fastest. Integer outputs are scaled by their bit depth.
    std::string ignored;
    std::string& message = error ? *error : ignored;
    if (text.size() > kMaxFileBytes) {
        message = "The LUT file is too large";
        return nullptr;
    }
    std::vector<float> mesh, values, numbers;
    int outputBits = 0;
    bool allIntegers = true;
    Lines lines(text);
    std::string_view line;
    const size_t maxValues = size_t(kMax3DSize) * kMax3DSize * kMax3DSize * 3;
    while (lines.next(line)) {
        const std::string_view first = line.substr(0, line.find_first_of(" \t"));
        // The whole first word is searched for a letter, since "3DMESH" begins with a digit.
        if (std::any_of(first.begin(), first.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) {
            float v[2];
            int n = 0;
            if (line.substr(0, 5) == "Mesh " || line.substr(0, 5) == "Mesh\t") {
                // The output depth must be a whole number from 8 to 16, because it later becomes a
                // shift count. "Mesh 5 12" sets 12 bits, so outputs are divided by 4095; the first
                // number is not used.
                if (!parseNumbers(line.substr(5), v, 2, &n) || n != 2 || !(v[1] >= 8 && v[1] <= 16) || !isInteger(v[1])) {
                    message = lineError(lines.number(), "invalid mesh header");
                    return nullptr;
                }
                outputBits = int(v[1]);
            }
            continue; // "3DMESH", "LUT8", "gamma" and writers' own keywords change nothing
        }
        if (!parseNumberList(line, numbers, size_t(kMax3DSize))) {
            message = lineError(lines.number(), "expected numbers");
            return nullptr;
        }
        if (numbers.size() != 3) {
            // A line without exactly three numbers can only be the input mesh: one such line,
            // before any entry, with at least two positions.
            if (!values.empty() || !mesh.empty() || numbers.size() < 2) {
                message = lineError(lines.number(), "expected three numbers");
                return nullptr;
            }
            mesh = numbers;
            // Strictly increasing positions keep the gaps between knots above zero, which
            // position() divides by.
            for (size_t i = 1; i < mesh.size(); ++i)
                if (!(mesh[i] > mesh[i - 1])) {
                    message = lineError(lines.number(), "the input mesh does not increase");
                    return nullptr;
                }
            continue;
        }
        if (values.size() >= maxValues) {
            message = lineError(lines.number(), "more entries than the largest table");
            return nullptr;
        }
        for (float v : numbers) {
            // One fractional value anywhere marks the outputs as already normalised, so they are
            // not scaled unless a mesh header gives a depth.
            allIntegers = allIntegers && isInteger(v);
            values.push_back(v);
        }
    }
    const size_t entries = values.size() / 3;
    // Without a mesh the grid size is the rounded cube root of the entry count, and cubing it
    // again verifies the guess: 35937 entries give 33 and pass, 35936 also round to 33 but fail.
    int n = mesh.empty() ? int(std::lround(std::cbrt(double(entries)))) : int(mesh.size());
    if (entries == 0 || size_t(n) * n * n != entries) {
        message = "The LUT file has " + std::to_string(entries) + " entries, "
            + (mesh.empty() ? std::string("not a cube") : "expected " + std::to_string(size_t(n) * n * n));
        return nullptr;
    }
    if (n < 2 || n > kMax3DSize) {
        message = "invalid or repeated table size";
        return nullptr;
    }
    auto lut = std::make_shared<LutFile>();
    lut->m_size3D = n;
    // Output depth: the mesh header's, else the smallest usual depth that holds every value.
    float maxValue = 0;
    for (float v : values)
        maxValue = std::max(maxValue, v);
    // A depth from the header wins. Otherwise whole numbers with a largest value of 1000 are
    // divided by 1023, while whole numbers no larger than 1 are taken as normalised and kept.
    float outScale = 1;
    if (outputBits)
        outScale = 1.0f / float((1 << outputBits) - 1);
    else if (allIntegers && maxValue > 1) {
        const float range = integerRange(maxValue);
        if (range == 0) {
            message = "The LUT values exceed 16 bits";
            return nullptr;
        }
        outScale = 1.0f / range;
    }
    // Blue fastest in the file, red fastest in the table.
    lut->m_table.resize(values.size());
    // The counter follows the file order while the target index follows the table order. For n = 2
    // the second line of the file is red 0, green 0, blue 1, which goes to entry 4 of the table.
    for (int r = 0, i = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b, ++i) {
                float* e = lut->m_table.data() + ((size_t(b) * size_t(n) + size_t(g)) * size_t(n) + size_t(r)) * 3;
                for (int c = 0; c < 3; ++c)
                    e[c] = values[size_t(i) * 3 + size_t(c)] * outScale;
            }
    if (!mesh.empty()) {
        const float inRange = integerRange(mesh.back());
        bool uniform = mesh.front() == 0 && inRange > 0;
        for (size_t i = 0; i < mesh.size(); ++i) {
            // Half a unit of tolerance allows for positions rounded to integers. The mesh 0, 256,
            // 512, 767, 1023 has an ideal step of 255.75 and deviates by at most 0.5, so it still
            // counts as uniform.
            uniform = uniform && std::fabs(mesh[i] - float(i) * mesh.back() / float(n - 1)) <= 0.5f;
        }
        if (inRange == 0) {
            message = "The LUT's input mesh exceeds 16 bits";
            return nullptr;
        }
        if (uniform) {
            // A uniform mesh ends at the last input value: the domain is [0, last / range].
            for (int c = 0; c < 3; ++c)
                lut->m_scale[size_t(c)] = float(n - 1) * inRange / mesh.back();
        } else {
            // An uneven mesh becomes the same knots for all three channels: in 0, 100, 400, 1023
            // the second point maps input 100/1023 to a third of the table.
            for (auto& knots : lut->m_shaper)
                for (size_t i = 0; i < mesh.size(); ++i)
                    knots.emplace_back(mesh[i] / inRange, float(i) / float(n - 1));
        }
    } else {
        for (int c = 0; c < 3; ++c)
            lut->m_scale[size_t(c)] = float(n - 1);
    }
    return lut;
}

std::shared_ptr<const LutFile> LutFile::parseCsp(std::string_view text, std::string* error)
{
    // "CSPLUTV100", "1D" or "3D", an optional metadata block, per channel a pre-LUT (a
    // count, its inputs, its outputs: positions 0…1 over the table), then the table:
    // "N" and N lines (1D) or "N N N" and N³ lines, red fastest (3D).
    std::string ignored;
    std::string& message = error ? *error : ignored;
    if (text.size() > kMaxFileBytes) {
        message = "The LUT file is too large";
        return nullptr;
    }
    Lines lines(text);
    std::string_view line;
    // The line number is read when the lambda is called, so the message names the line fetched
    // last. The null it returns converts to the empty result pointer.
    auto fail = [&](const std::string& what) {
        message = lineError(lines.number(), what);
        return nullptr;
    };
    if (!lines.next(line) || line != "CSPLUTV100")
        return fail("not a CSPLUTV100 file");
    if (!lines.next(line) || (line != "1D" && line != "3D"))
        return fail("expected 1D or 3D");
    // This has to be stored now, because `line` is overwritten by the next read.
    const bool three = line == "3D";
    if (!lines.next(line))
        return fail("no pre-LUT");
    if (line == "BEGIN METADATA") {
        do {
            if (!lines.next(line))
                return fail("metadata without END METADATA");
        } while (line != "END METADATA");
        if (!lines.next(line))
            return fail("no pre-LUT");
    }
    auto lut = std::make_shared<LutFile>();
    std::vector<float> in, out;
    for (int c = 0; c < 3; ++c) {
        // The count line of the first channel has already been fetched, by the metadata check
        // above, so only the later channels read theirs here.
        if (c > 0 && !lines.next(line))
            return fail("no pre-LUT");
        int count = 0;
        if (!parseSize(line, &count) || count < 2 || count > kMax1DSize)
            return fail("invalid pre-LUT size");
        // The limit passed in refuses extra numbers and the size comparison refuses missing ones.
        if (!lines.next(line) || !parseNumberList(line, in, size_t(count)) || in.size() != size_t(count))
            return fail("expected " + std::to_string(count) + " pre-LUT inputs");
        if (!lines.next(line) || !parseNumberList(line, out, size_t(count)) || out.size() != size_t(count))
            return fail("expected " + std::to_string(count) + " pre-LUT outputs");
        // A plain 0 to 1 pre-LUT is not stored, so the channel takes the direct offset and scale
        // route and hasUnitGrid() can still hold.
        bool identity = count == 2 && in[0] == 0 && in[1] == 1 && out[0] == 0 && out[1] == 1;
        for (int i = 1; i < count; ++i)
            if (!(in[size_t(i)] > in[size_t(i) - 1]))
                return fail("pre-LUT inputs do not increase");
        if (!identity)
            for (int i = 0; i < count; ++i)
                lut->m_shaper[size_t(c)].emplace_back(in[size_t(i)], std::clamp(out[size_t(i)], 0.0f, 1.0f));
    }
    if (!lines.next(line))
        return fail("no table size");
    float sizes[3];
    int n = 0;
    if (!parseNumbers(line, sizes, 3, &n) || n != (three ? 3 : 1))
        return fail("invalid or repeated table size");
    // Range first: casting a float beyond int's range is undefined.
    if (!(sizes[0] >= 2 && sizes[0] <= float(three ? kMax3DSize : kMax1DSize)))
        return fail("invalid or repeated table size");
    const int size = int(sizes[0]);
    // Comparing with the cast value refuses fractions: 33.5 becomes 33 and no longer matches. A 3D
    // table must also have the same size on all axes.
    if (sizes[0] != float(size)
        || (three && (sizes[1] != sizes[0] || sizes[2] != sizes[0])))
        return fail("invalid or repeated table size");
    (three ? lut->m_size3D : lut->m_size1D) = size;
    const size_t expected = three ? size_t(size) * size * size : size_t(size);
    lut->m_table.reserve(expected * 3);
    float v[3];
    // From here to the end each remaining line must be an entry, so trailing text is an error.
    while (lines.next(line)) {
        if (!parseNumbers(line, v, 3, &n) || n != 3)
            return fail("expected three numbers");
        if (lut->m_table.size() >= expected * 3)
            return fail("more entries than the table size");
        lut->m_table.insert(lut->m_table.end(), v, v + 3);
    }
    if (lut->m_table.size() != expected * 3) {
        message = "The LUT file has " + std::to_string(lut->m_table.size() / 3) + " entries, expected " + std::to_string(expected);
        return nullptr;
    }
    // Positions from the pre-LUTs; a channel without one maps 0…1 straight onto the table.
    for (int c = 0; c < 3; ++c)
        lut->m_scale[size_t(c)] = float(size - 1);
    return lut;
}

std::shared_ptr<const LutFile> LutFile::parseLook(std::string_view text, std::string* error)
{
    // XML whose <LUT> holds <size>"N"</size> and <data>"…"</data>: N³ little-endian
    // 32-bit floats as hexadecimal, red fastest. Only these elements are read.
    std::string ignored;
    std::string& message = error ? *error : ignored;
    if (text.size() > kMaxFileBytes) {
        message = "The LUT file is too large";
        return nullptr;
    }
    const size_t lutStart = text.find("<LUT>");
    // A missing opening tag carries its "not found" value over to the end position, so one test
    // below covers both tags.
    const size_t lutEnd = lutStart == std::string_view::npos ? lutStart : text.find("</LUT>", lutStart);
    if (lutEnd == std::string_view::npos) {
        message = "The look file has no LUT element";
        return nullptr;
    }
    const std::string_view body = text.substr(lutStart + 5, lutEnd - lutStart - 5);
    // Finds the first element with exactly this tag, without attributes, inside the LUT body. The
    // content is a view into the file's text, not a copy.
    auto element = [&](std::string_view name, std::string_view& content) {
        std::string open = "<", close = "</";
        open.append(name).push_back('>');
        close.append(name).push_back('>');
        const size_t a = body.find(open);
        const size_t b = a == std::string_view::npos ? a : body.find(close, a);
        if (b == std::string_view::npos)
            return false;
        content = body.substr(a + open.size(), b - a - open.size());
        return true;
    };
    // Quotes and blanks around and inside the values are part of the format, not of the data.
    auto strip = [](std::string_view s) {
        std::string out;
        for (char c : s)
            if (c != '"' && c != ' ' && c != '\t' && c != '\r' && c != '\n')
                out += c;
        return out;
    };
    std::string_view sizeText, dataText;
    if (!element("size", sizeText) || !element("data", dataText)) {
        message = "The look file's LUT has no size or no data";
        return nullptr;
    }
    int n = 0;
    if (!parseSize(strip(sizeText), &n) || n < 2 || n > kMax3DSize) {
        message = "The look file's LUT size is invalid";
        return nullptr;
    }
    const std::string hex = strip(dataText);
    const size_t expected = size_t(n) * n * n * 3;
    // Eight digits make one float, so a size of 33 needs 107811 values and 862488 digits. This
    // exact match is what lets the loop below index the digits without bounds checks.
    if (hex.size() != expected * 8) {
        message = "The look file's LUT has " + std::to_string(hex.size() / 8) + " values, expected " + std::to_string(expected);
        return nullptr;
    }
    auto lut = std::make_shared<LutFile>();
    lut->m_size3D = n;
    lut->m_table.resize(expected);
    for (size_t i = 0; i < expected; ++i) {
        uint32_t bits = 0;
        for (int byte = 0; byte < 4; ++byte) {
            unsigned value = 0;
            const char* digits = hex.data() + i * 8 + size_t(byte) * 2;
            // Both characters must be consumed, otherwise a pair such as "3G" would pass as 3.
            const auto [ptr, ec] = std::from_chars(digits, digits + 2, value, 16);
            if (ec != std::errc() || ptr != digits + 2) {
                message = "The look file's LUT data is not hexadecimal";
                return nullptr;
            }
            // The first byte in the file is the lowest. "0000803F" builds 0x3F800000, which is
            // 1.0.
            bits |= uint32_t(value) << (8 * byte);
        }
        float v = 0;
        std::memcpy(&v, &bits, sizeof v);
        // Any bit pattern can appear in the data, including NaN and infinity, so the finite rule
        // that parseNumbers() applies to the other formats is repeated here.
        if (!std::isfinite(v)) {
            message = "The look file's LUT holds a value that is not a number";
            return nullptr;
        }
        lut->m_table[i] = v;
    }
    for (int c = 0; c < 3; ++c)
        lut->m_scale[size_t(c)] = float(n - 1);
    return lut;
}

std::vector<std::string> LutFile::builtinLutPaths()
{
    std::error_code ec;
    // The folder is found relative to the running executable through Linux's /proc, so the working
    // directory does not matter. If the link cannot be read the list is empty.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    const auto folder = executable.parent_path() / "RAVXResources" / "LUTs";
    std::vector<std::string> paths;
    // With the error code passed in, a missing folder gives an iterator already at its end, and
    // thus an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == ".cube")
            paths.push_back(entry.path().string());
    // Directory order is unspecified, so sorting gives callers a repeatable list.
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace ravx
