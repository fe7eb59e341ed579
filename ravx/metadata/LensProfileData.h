#pragma once

#include "ravx/metadata/LensProfile.h"

#include <lensfun/lensfun.h>

#include <string>

namespace ravx {

// The inside of a LensProfile: its own copy of the database's lens, so that a profile
// outlives the database and never touches it again.
struct LensProfile::Data {
    lfLens lens;
    float cropFactor = 1; // of the camera that took the picture
    std::string maker, model;
};

} // namespace ravx
