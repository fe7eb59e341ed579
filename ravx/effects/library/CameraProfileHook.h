#pragma once

#include <array>
#include <functional>
#include <string>

namespace ravx {

// Camera-profile colour matrix (row-major, working RGB to working RGB) for a profile path.
using CameraProfileMatrix = std::array<float, 9>;
CameraProfileMatrix identityCameraProfile();

// The matrix of the profile at `path`; the empty path is the built-in "Zevrane Default",
// which keeps colours as the RAW development made them.
CameraProfileMatrix cameraProfileMatrix(const std::string& path);

// Installs the reader of profile files (the DCP parser); without one every path reads
// as the built-in profile. Set once at start-up.
void setCameraProfileReader(std::function<CameraProfileMatrix(const std::string& path)> reader);

} // namespace ravx
