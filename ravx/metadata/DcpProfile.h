#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ravx {

class TiffDirectory;

// A camera profile as a DNG file or a camera-profile (.dcp) file carries it. Only
// what the file holds is filled; applying it to pixels is the develop effect's.
struct DcpProfile {
    // A hue/saturation/value table: per entry a hue shift (degrees), a saturation
    // scale and a value scale; value divisions outermost, then hue, then saturation,
    // as the file lays them out.
    struct HueSatTable {
        std::array<uint32_t, 3> dims { 0, 0, 0 }; // hue, saturation, value divisions
        std::vector<float> data;                  // dims[0] * dims[1] * dims[2] * 3 floats
        bool isEmpty() const { return data.empty(); }
        bool operator==(const HueSatTable&) const = default;
    };

    std::string profileName;
    std::string uniqueCameraModel;
    std::string copyright;
    std::string calibrationSignature;
    int calibrationIlluminant1 = 0;
    int calibrationIlluminant2 = 0;
    // 3 x 3, row-major; empty when absent.
    std::vector<double> colorMatrix1, colorMatrix2;     // XYZ -> camera
    std::vector<double> forwardMatrix1, forwardMatrix2; // white-balanced camera -> XYZ (D50)
    HueSatTable hueSatMap1, hueSatMap2;                 // share their dimensions in the file
    uint32_t hueSatMapEncoding = 0;                     // 0 linear, 1 sRGB
    HueSatTable lookTable;
    uint32_t lookTableEncoding = 0;
    std::vector<float> toneCurve; // (x, y) pairs, x rising from 0 to 1
    uint32_t embedPolicy = 0;
    std::optional<double> baselineExposureOffset;
    std::optional<uint32_t> defaultBlackRender;

    bool isValid() const { return colorMatrix1.size() == 9; }
    bool operator==(const DcpProfile&) const = default;
};

// Tag numbers of the camera-profile fields.
namespace DcpTag {
inline constexpr uint16_t UniqueCameraModel = 50708;
inline constexpr uint16_t ColorMatrix1 = 50721;
inline constexpr uint16_t ColorMatrix2 = 50722;
inline constexpr uint16_t CalibrationIlluminant1 = 50778;
inline constexpr uint16_t CalibrationIlluminant2 = 50779;
inline constexpr uint16_t ProfileCalibrationSignature = 50932;
inline constexpr uint16_t ProfileName = 50936;
inline constexpr uint16_t ProfileHueSatMapDims = 50937;
inline constexpr uint16_t ProfileHueSatMapData1 = 50938;
inline constexpr uint16_t ProfileHueSatMapData2 = 50939;
inline constexpr uint16_t ProfileToneCurve = 50940;
inline constexpr uint16_t ProfileEmbedPolicy = 50941;
inline constexpr uint16_t ProfileCopyright = 50942;
inline constexpr uint16_t ForwardMatrix1 = 50964;
inline constexpr uint16_t ForwardMatrix2 = 50965;
inline constexpr uint16_t ProfileLookTableDims = 50981;
inline constexpr uint16_t ProfileLookTableData = 50982;
inline constexpr uint16_t ProfileHueSatMapEncoding = 51107;
inline constexpr uint16_t ProfileLookTableEncoding = 51108;
inline constexpr uint16_t BaselineExposureOffset = 51109;
inline constexpr uint16_t DefaultBlackRender = 51110;
} // namespace DcpTag

// The profile fields of a directory (a .dcp file's, or a DNG's first). Fields
// whose sizes do not agree with their dimensions are left out; none when the
// directory has no usable colour matrix, or a table whose values cannot give finite
// colours; then `error`, when given, says why.
std::optional<DcpProfile> dcpProfileFromDirectory(const TiffDirectory& directory, std::string* error = nullptr);

// A camera-profile file's bytes ("IIRC"/"MMCR" header) or file.
std::optional<DcpProfile> parseDcp(std::span<const uint8_t> bytes, std::string* error = nullptr);
std::optional<DcpProfile> readDcpFile(const std::string& path, std::string* error = nullptr);

// The profile as camera-profile file bytes (little-endian), and written to a file
// through a temporary file and a rename, so a failure leaves any old file whole.
std::vector<uint8_t> encodeDcp(const DcpProfile& profile);
bool writeDcpFile(const DcpProfile& profile, const std::string& path);

// Writes the camera profile a DNG file embeds to `destinationPath`; false when
// the file is not a DNG, has no profile or the file cannot be written.
bool extractDngCameraProfile(const std::string& dngPath, const std::string& destinationPath);

} // namespace ravx
