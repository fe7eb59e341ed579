#pragma once

#include <memory>
#include <string>

namespace ravx {

class LensProfile;

// A lens-correction profile the lens database holds for a camera or a lens: the
// maker and model under which it is filed there.
struct LensMapperReference {
    std::string maker;
    std::string model;
    bool operator==(const LensMapperReference&) const = default;
};

// The shooting data of one file. A value not present in the file stays at its
// default: -1 for numbers, false for flags, empty texts, no references.
struct QuorbeckExifData {
    float isoSpeed = -1;
    float shutterSpeed = -1; // exposure time in seconds
    float fNumber = -1;
    float focalLength = -1; // millimetres
    float ev = -1;          // exposure value at ISO 100: log2(N² / t) - log2(ISO / 100)
    float minFocalLength = -1; // the lens's focal range (tag 0xa432), else the focal length itself
    float maxFocalLength = -1;
    // No EXIF field of a single file gives a shutter range; these stay -1 unless a
    // maker note supplies them.
    float minShutter = -1;
    float maxShutter = -1;
    float exposureBias = -1;
    bool isAppleCamera = false;
    bool isRaw = false;
    bool isHDR = false;
    std::string extension; // lower case, no dot
    std::string cameraName; // maker
    std::string cameraModel;
    std::string lensModel;
    std::string dateTimeOriginal; // "yyyy:MM:dd HH:mm:ss" as the file gives it
    std::string dateTime;         // the file's last change, same form (TIFF tag 306)
    int colorSpace = -1;          // EXIF colour space: 1 sRGB, 65535 uncalibrated
    int compression = -1;         // TIFF compression of the main image
    int orientation = -1;         // EXIF 1..8
    int width = -1;               // pixel size as stored (before orientation)
    int height = -1;
    int bitsPerSample = -1;
    std::shared_ptr<const LensMapperReference> cameraMapper;
    std::shared_ptr<const LensMapperReference> lensMapper;
    // The lens's calibration, when the lens database knows the lens.
    std::shared_ptr<const LensProfile> lensProfile;

    // A known camera alone corrects nothing; only a known lens does.
    bool hasLensProfile() const { return lensProfile != nullptr; }
};

} // namespace ravx
