#pragma once

#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ravx {

// Named points: (name, map from name to value) pairs, such as hot spots or strength presets.
using EffectNamedPoints = std::vector<std::pair<std::string, std::map<std::string, float>>>;

// Extra data a parameter carries beside its number. An empty list of floats means none.
using EffectOptionalData = std::variant<std::vector<float>, std::string, EffectNamedPoints>;

// What kind of extra data a parameter takes, numbered as the interface numbers them.
enum class OptionalDataKind : int {
    None = 0,
    Numbers = 1,     // list of floats (curve points)
    Text = 2,        // UTF-8 text
    NamedPoints = 3, // EffectNamedPoints
    FilePath = 4,    // path of a texture file (text)
    ProfilePath = 5, // path of a LUT or camera-profile file (text); empty = the built-in one
};

inline bool hasOptionalData(const EffectOptionalData& data)
{
    if (const auto* numbers = std::get_if<std::vector<float>>(&data))
        return !numbers->empty();
    if (const auto* text = std::get_if<std::string>(&data))
        return !text->empty();
    return !std::get<EffectNamedPoints>(data).empty();
}

} // namespace ravx
