#pragma once

#include <string>
#include <vector>

namespace ravx {

// Camera names in the one form they are compared and stored in: camera-profile
// lookups, the per-camera default profile and profile file names all meet there.
// The form is stable across versions: keys written with it stay valid.
class CamerasProfiles {
public:
    // Rewrites `name` in place: ASCII letters lower-cased, every character other
    // than a letter, a digit or a non-ASCII byte dropped, a maker's long company
    // name at the start shortened to its usual name, and a maker name repeated
    // right after itself (maker followed by a model that starts with the maker)
    // kept once. Applying it twice changes nothing.
    static void canonizeName(std::string& name);
    static std::string canonicalName(std::string name)
    {
        canonizeName(name);
        return name;
    }

    // The names a camera is sold under, in canonical form, the given name first and
    // then its other names in a fixed order; just the name for a camera with no
    // other names, nothing for an empty name.
    static std::vector<std::string> getAlsoKnownAsNames(const std::string& canonicalName);
};

} // namespace ravx
