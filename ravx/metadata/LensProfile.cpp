/*
 * Turns one lens's lensfun calibration into a grid of source positions and gains for a given shot.
 * correctionGrid first reduces the request to what the calibration offers, then sets up a lensfun
 * modifier and asks it for geometry and vignetting at each node. The modifier lives only for that
 * call, and the finished grid does not refer back to the profile.
 */
#include "ravx/metadata/LensProfile.h"

#include "ravx/metadata/LensCorrectionGrid.h"
#include "ravx/metadata/LensProfileData.h"

#include <algorithm>
#include <cmath>

namespace ravx {

LensProfile::LensProfile(std::unique_ptr<Data> data) : m_data(std::move(data)) { }
// Defined here because unique_ptr needs the complete Data type to destroy it, and the public
// header only declares it.
LensProfile::~LensProfile() = default;

const std::string& LensProfile::maker() const { return m_data->maker; }
const std::string& LensProfile::model() const { return m_data->model; }

int LensProfile::corrections() const
{
    // The calibration lists are null-terminated arrays, so a non-null first entry means there is
    // at least one measurement.
    const lfLens& lens = m_data->lens;
    int c = 0;
    if (lens.CalibDistortion && lens.CalibDistortion[0])
        c |= CorrectDistortion;
    if (lens.CalibTCA && lens.CalibTCA[0])
        c |= CorrectChromaticAberration;
    if (lens.CalibVignetting && lens.CalibVignetting[0])
        c |= CorrectVignetting;
    return c;
}

std::shared_ptr<const LensCorrectionGrid> LensProfile::correctionGrid(const _Size<int>& imageSize, float focalLength,
                                                                      float aperture, int corrections) const
{
    // Asking for all three (7) from a lens with distortion and vignetting data (5) leaves 5;
    // asking only for a missing one leaves 0 and gives null.
    corrections &= this->corrections();
    if (!corrections || imageSize.width < 2 || imageSize.height < 2)
        return nullptr;
    const lfLens& lens = m_data->lens;
    const float focal = focalLength > 0 ? focalLength : (lens.MinFocal > 0 ? lens.MinFocal : 50.0f);
    const float fNumber = aperture > 0 ? aperture : (lens.MinAperture > 0 ? lens.MinAperture : 8.0f);
    // Scaling goes with distortion only: the scale of 0 passed below lets lensfun choose one that
    // hides the borders, and 1 leaves the size alone.
    int flags = 0;
    if (corrections & CorrectDistortion)
        flags |= LF_MODIFY_DISTORTION | LF_MODIFY_SCALE;
    if (corrections & CorrectChromaticAberration)
        flags |= LF_MODIFY_TCA;
    if (corrections & CorrectVignetting)
        flags |= LF_MODIFY_VIGNETTING;
    lfModifier modifier(&lens, m_data->cropFactor, imageSize.width, imageSize.height);
    // Focus distance is not in the shot data; it matters little for vignetting.
    const int done = modifier.Initialize(&lens, LF_PF_F32, focal, fNumber, 1000.0f,
                                         (flags & LF_MODIFY_SCALE) ? 0.0f : 1.0f, lens.Type, flags, false);
    // Initialize answers with the steps it really enabled. Scale is left out of this test, as
    // scaling alone corrects nothing.
    if (!(done & (LF_MODIFY_DISTORTION | LF_MODIFY_TCA | LF_MODIFY_VIGNETTING)))
        return nullptr;

    // About 128 cells along the long side; corrections bend over hundreds of pixels.
    const int step = std::max(4, std::max(imageSize.width, imageSize.height) / 128);
    // A 6000 × 4000 image gets step 46, which makes 132 × 88 nodes.
    auto grid = std::make_shared<LensCorrectionGrid>(imageSize, step);
    // The lens model counts pixel centres at whole numbers; image coordinates at + 0.5.
    float coords[6];
    for (int j = 0; j < grid->rows(); ++j)
        for (int i = 0; i < grid->columns(); ++i) {
            LensCorrectionGrid::Node& n = grid->node(i, j);
            const float x = float(i * step) - 0.5f, y = float(j * step) - 0.5f;
            // When no geometry correction is active this answers false and the node keeps its
            // identity position, which the vignetting step below can still use.
            if (modifier.ApplySubpixelGeometryDistortion(x, y, 1, 1, coords)) {
                n.rx = coords[0] + 0.5f;
                n.ry = coords[1] + 0.5f;
                n.gx = coords[2] + 0.5f;
                n.gy = coords[3] + 0.5f;
                n.bx = coords[4] + 0.5f;
                n.by = coords[5] + 0.5f;
            }
            // This has to follow the geometry step, because it reads the green source position
            // just stored in the node.
            if (done & LF_MODIFY_VIGNETTING) {
                // Vignetting belongs to where the light fell on the sensor: the source position.
                alignas(16) float pixel[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
                modifier.ApplyColorModification(pixel, n.gx - 0.5f, n.gy - 0.5f, 1, 1,
                                                LF_CR_3(RED, GREEN, BLUE), int(sizeof(float) * 3));
                // A white pixel goes in, so the green value that comes out is the gain itself; a
                // result that is not finite counts as no correction.
                n.gain = std::isfinite(pixel[1]) ? pixel[1] : 1.0f;
            }
        }
    return grid;
}

} // namespace ravx
