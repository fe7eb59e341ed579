#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ravx {

// The EXIF record of a file, defined by the metadata reader (ravx/metadata).
struct QuorbeckExifData;

using MetadataValue = std::variant<bool, int64_t, double, std::string, std::vector<double>>;

// What the engine knows about an image besides its pixels: the EXIF record, the file's
// embedded colour profile, orientation and named entries the readers and effects share.
// A value type; an image source holds one and hands out copies.
class ImageMetadata {
public:
    // Named entries. The lens-correction entries decide distortionCorrectionType().
    static constexpr const char* kLensProfileDistortionKey = "LensProfileDistortion"; // a lens profile applies
    static constexpr const char* kOpcodeDistortionAmountKey = "OpcodeDistortionAmount"; // strength of a file's own correction
    static constexpr const char* kFileExtensionKey = "FileExtension";
    static constexpr const char* kBitsPerSampleKey = "BitsPerSample";
    // The white balance a RAW's pixels were developed with (the camera's as-shot one):
    // kelvin, and tint in the engine's units. Absent when the pixels carry daylight.
    static constexpr const char* kAsShotTemperatureKey = "AsShotTemperature";
    static constexpr const char* kAsShotTintKey = "AsShotTint";

    ImageMetadata() = default;

    bool isEmpty() const { return !m_exif && m_iccProfile.empty() && m_entries.empty() && m_orientation == 1; }

    const std::shared_ptr<const QuorbeckExifData>& exif() const { return m_exif; }
    void setExif(std::shared_ptr<const QuorbeckExifData> exif) { m_exif = std::move(exif); }

    // The ICC profile embedded in the file (empty when none).
    const std::vector<uint8_t>& iccProfile() const { return m_iccProfile; }
    void setIccProfile(std::vector<uint8_t> profile) { m_iccProfile = std::move(profile); }

    // EXIF orientation 1…8 of the file; values outside become 1.
    int orientation() const { return m_orientation; }
    void setOrientation(int orientation) { m_orientation = orientation >= 1 && orientation <= 8 ? orientation : 1; }

    std::optional<MetadataValue> entry(const std::string& key) const
    {
        const auto it = m_entries.find(key);
        return it == m_entries.end() ? std::nullopt : std::optional<MetadataValue>(it->second);
    }
    bool hasEntry(const std::string& key) const { return m_entries.count(key) != 0; }
    // A number entry as double (bool and integers convert); nothing for other kinds.
    std::optional<double> number(const std::string& key) const
    {
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return std::nullopt;
        if (const auto* d = std::get_if<double>(&it->second))
            return *d;
        if (const auto* i = std::get_if<int64_t>(&it->second))
            return double(*i);
        if (const auto* b = std::get_if<bool>(&it->second))
            return *b ? 1.0 : 0.0;
        return std::nullopt;
    }
    void setEntry(const std::string& key, MetadataValue value) { m_entries[key] = std::move(value); }
    void removeEntry(const std::string& key) { m_entries.erase(key); }
    const std::map<std::string, MetadataValue>& entries() const { return m_entries; }

    // 1 when a lens profile corrects distortion, else 2 when the file's own correction is
    // stronger than 0.01, else 0.
    int distortionCorrectionType() const
    {
        if (hasEntry(kLensProfileDistortionKey))
            return 1;
        const auto amount = number(kOpcodeDistortionAmountKey);
        return amount && *amount > 0.01 ? 2 : 0;
    }

private:
    std::shared_ptr<const QuorbeckExifData> m_exif;
    std::vector<uint8_t> m_iccProfile;
    int m_orientation = 1;
    std::map<std::string, MetadataValue> m_entries;
};

} // namespace ravx
