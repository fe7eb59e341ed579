/*
 * Orders bracket files by exposure and gives each its distance in stops from the middle one. The
 * measure is EXIF exposure when all files have it, otherwise mean picture brightness, and the
 * sorted values are then divided by the middle value and put through log2.
 */
#include "ravx/hdr/ExposureSorting.h"

#include "ravx/io/ImageReader.h"
#include "ravx/metadata/MetadataReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ravx {

namespace {

// Exposure in linear units (t x ISO / N^2), none when the record lacks a part.
std::optional<double> exifExposure(const QuorbeckExifData& r)
{
    // Written as !(x > 0) so that NaN is refused along with zero and negative values.
    if (!(r.shutterSpeed > 0) || !(r.fNumber > 0))
        return std::nullopt;
    // A missing ISO counts as 100 and does not reject the record. For example, 0.01 s at ISO 200
    // and f/4 gives 0.01 x 200 / 16 = 0.125.
    const double iso = r.isoSpeed > 0 ? r.isoSpeed : 100.0;
    return double(r.shutterSpeed) * iso / (double(r.fNumber) * r.fNumber);
}

// Mean linear luminance of a small rendition; none when the picture cannot be read.
std::optional<double> meanBrightness(const std::string& path)
{
    const auto data = ImageReader::instance()->readImageData(
        path, { 128, 128 }, ImageReader::ReadFlagsBase | ImageReader::ReadFlagNewOpenMethod
            | ImageReader::ReadFlagRawDevelop | ImageReader::ReadFlagFastRawPreview);
    if (!data || data->isEmpty())
        return std::nullopt;
    double sum = 0;
    for (size_t i = 0; i < data->pixelCount(); ++i) {
        const auto& p = data->data()[i];
        // Rec. 2020 luminance weights: the data is in the working space.
        sum += 0.2627 * p.r + 0.6780 * p.g + 0.0593 * p.b;
    }
    const double mean = sum / double(data->pixelCount());
    // An all-black picture counts as unknown, because the later log2 needs a positive value.
    return mean > 0 ? std::optional<double>(mean) : std::nullopt;
}

} // namespace

std::vector<std::pair<std::string, float>> getSortedPathsAndEVsFromPaths(const std::vector<std::string>& paths)
{
    struct Item {
        std::string path;
        std::optional<double> exposure;
    };
    std::vector<Item> items;
    items.reserve(paths.size());
    bool allExif = true;
    for (const auto& path : paths) {
        items.push_back({ path, exifExposure(readQuorbeckExif(path)) });
        allExif = allExif && items.back().exposure;
    }
    // One gap switches every file to brightness, since the two measures have different scales and
    // cannot be ranked together.
    if (!allExif)
        for (auto& item : items)
            item.exposure = meanBrightness(item.path);

    // Files without a value go last and keep their input order among themselves.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.exposure && b.exposure)
            return *a.exposure < *b.exposure;
        return a.exposure.has_value() && !b.exposure.has_value();
    });
    const size_t known = size_t(std::count_if(items.begin(), items.end(), [](const Item& i) { return i.exposure; }));
    // The known values come first after sorting. An even count takes the lower middle: 1, 2, 4, 8
    // is measured from 2, giving -1, 0, 1, 2.
    const double middle = known ? *items[(known - 1) / 2].exposure : 1.0;
    std::vector<std::pair<std::string, float>> result;
    result.reserve(items.size());
    for (const auto& item : items)
        result.emplace_back(item.path, item.exposure ? float(std::log2(*item.exposure / middle))
                                                     : std::numeric_limits<float>::quiet_NaN());
    return result;
}

} // namespace ravx
