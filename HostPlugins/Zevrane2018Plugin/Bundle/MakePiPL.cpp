// Writes the plug-in's resource file: one PiPL naming the filter, its entry point,
// and the documents it takes (RGB, 8 and 16 bits, three planes or four with
// transparency). Run at build time into the bundle.
#include <cstdint>
#include <fstream>
#include <string>

namespace {

void put32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((v >> shift) & 0xFF));
}

void property(std::string& out, const std::string& key, const std::string& value)
{
    out += "8BIM" + key;
    put32(out, 0);
    put32(out, uint32_t(value.size()));
    out += value;
    while (out.size() % 4)
        out.push_back('\0');
}

std::string pascal(const std::string& text)
{
    return char(text.size()) + text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::string pipl("PiPL\0\0\0\1", 8);
    property(pipl, "kind", "8BFM");
    property(pipl, "vers", std::string("\0\4\0\0", 4));
    property(pipl, "name", pascal("Zevrane 2018..."));
    property(pipl, "catg", pascal("QuorBeck"));
    property(pipl, "mi64", pascal("PluginMain"));
    // Image modes: RGB (bit 3) and RGB48 (bit 11), as the high bits of a 16-bit set.
    std::string modes(4, '\0');
    const uint16_t bits = uint16_t((0x8000 >> 3) | (0x8000 >> 11));
    modes[0] = char(bits >> 8), modes[1] = char(bits & 0xFF);
    property(pipl, "mode", modes);
    // Filter cases: flat, flat with selection, floating, layer with editable
    // transparency, with and without selection: each taken as the host has it.
    std::string cases;
    for (int i = 0; i < 7; ++i)
        cases += std::string("\1\1\0\0", 4);
    property(pipl, "fici", cases);
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << pipl;
    return file.good() ? 0 : 1;
}
