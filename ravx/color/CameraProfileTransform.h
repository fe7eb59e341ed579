#pragma once

#include "ravx/metadata/DcpProfile.h"

#include <array>
#include <memory>
#include <vector>

namespace ravx {

// A camera profile made ready for pixels of the working space (linear Rec. 2020, D65,
// already white-balanced by the RAW development). The development has turned camera RGB
// into colour with the camera's standard matrix, which is the built-in "Zevrane Default";
// a profile renders that colour as its own matrices say:
//   working -> XYZ -> camera (colour matrix) -> white-balanced camera -> forward matrix
//   -> XYZ D50, or without forward matrices the colour matrix's inverse with Bradford
//   adaptation; then in linear ProPhoto RGB the hue/saturation map, the look table and the
//   tone curve (on the largest and smallest channel, the middle one following, so hues
//   hold); then back to the working space.
// A profile with colour matrices only changes nothing: its matrices describe the camera
// as the development already saw it. Matrices of two illuminants are mixed by the inverse
// of the scene's colour temperature, as profiles expect.
class CameraProfileTransform {
public:
    // Null when the profile has no usable colour matrix or its matrices cannot be inverted.
    static std::shared_ptr<const CameraProfileTransform> create(const DcpProfile& profile, double sceneKelvin);

    // Whether the transform leaves every pixel as it is.
    bool isIdentity() const { return m_identity; }
    // Changes n pixels of three planes in place.
    void apply(float* r, float* g, float* b, int n) const;

    // Working RGB -> linear ProPhoto RGB before the tables, and back after them (row-major).
    const std::array<double, 9>& toProPhoto() const { return m_toProPhoto; }
    const std::array<double, 9>& fromProPhoto() const { return m_fromProPhoto; }

    // Colour temperature of a calibration illuminant (EXIF light source numbers); 0 when unknown.
    static double illuminantTemperature(int lightSource);

private:
    struct Table {
        std::array<uint32_t, 3> dims { 0, 0, 0 }; // hue, saturation, value
        std::vector<float> data;
        bool srgbValues = false;
        bool isEmpty() const { return data.empty(); }
    };
    static Table tableOf(const DcpProfile::HueSatTable& table, uint32_t encoding);
    // Looks up hue, saturation and value (hue 0..6, saturation 0..1, value > 0) and changes them.
    static void applyTable(const Table& table, float& h, float& s, float& v);
    float tone(float v) const;

    std::array<double, 9> m_toProPhoto {};
    std::array<double, 9> m_fromProPhoto {};
    float m_matrix[9] {}; // m_fromProPhoto x m_toProPhoto, for profiles without tables
    Table m_hueSat;
    Table m_look;
    std::vector<float> m_toneTable; // tone curve over 0..1, empty for none
    bool m_hasTables = false; // a hue/saturation map or a look table
    bool m_tables = false;    // those or a tone curve
    bool m_identity = true;
};

} // namespace ravx
