#pragma once

#include "ravx/color/CameraProfileTransform.h"

#include <memory>
#include <string>

namespace ravx {

// The camera profiles the RAW development applies, read once per file version. An empty
// path is the built-in "Zevrane Default" (the development's own colour); a file that is
// missing, too large or not a readable profile also renders as the built-in one, so a
// document whose profile went away still opens. Safe from any thread.
class CameraProfileCache {
public:
    static constexpr const char* kZevraneDefaultProfileName = "Zevrane Default";
    // Larger files are no camera profile (real ones stay below a few megabytes).
    static constexpr uint64_t kMaximumFileSize = 32u << 20;

    static CameraProfileCache& instance();

    // The profile at `path`, none for the built-in one or an unusable file.
    std::shared_ptr<const DcpProfile> profile(const std::string& path);
    // Its transform for a scene lit at `kelvin`; none when it changes nothing.
    std::shared_ptr<const CameraProfileTransform> transform(const std::string& path, double kelvin);

    void clear();

private:
    struct Entry;
    CameraProfileCache();
    ~CameraProfileCache();
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace ravx
