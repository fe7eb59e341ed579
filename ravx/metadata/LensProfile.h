#pragma once

#include "ravx/core/Geometry.h"

#include <memory>
#include <string>

namespace ravx {

class LensCorrectionGrid;

// What a lens database knows of one lens on one camera: the lens's calibration (distortion,
// transverse chromatic aberration, vignetting, each by focal length and aperture) and the
// camera's crop factor. Immutable once made; safe to use from any thread.
class LensProfile {
public:
    enum Correction : int {
        CorrectDistortion = 1,
        CorrectChromaticAberration = 2,
        CorrectVignetting = 4,
    };

    ~LensProfile();

    const std::string& maker() const;
    const std::string& model() const;
    // The corrections the calibration holds data for (a set of Correction bits).
    int corrections() const;

    // The mapping that makes `corrections` (those the calibration has) for a shot at this
    // focal length (millimetres) and aperture (f-number) on an image of `imageSize`; a
    // focal length or aperture that is unknown (not above 0) takes the lens's shortest
    // focal length or its widest aperture. Distortion correction is scaled so that the
    // corrected image leaves no uncovered border. Null when nothing applies.
    std::shared_ptr<const LensCorrectionGrid> correctionGrid(const _Size<int>& imageSize, float focalLength,
                                                             float aperture, int corrections) const;

private:
    friend class LensDatabase;
    struct Data;
    explicit LensProfile(std::unique_ptr<Data> data);
    std::unique_ptr<Data> m_data;
};

} // namespace ravx
