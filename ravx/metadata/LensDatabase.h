#pragma once

#include "ravx/metadata/QuorbeckExifData.h"

#include <memory>
#include <string>

namespace ravx {

class LensProfile;

// The lens-correction database (lensfun). Loading it is not safe alongside any other
// use, so the shared one is loaded once, on first use, inside a function-local static;
// after that every lookup only reads and is safe from any thread.
class LensDatabase {
public:
    // The system's database.
    static LensDatabase& shared();
    // A database of one file in the same XML form (tests, a user's own profiles); null
    // when the file cannot be read.
    static std::unique_ptr<LensDatabase> load(const std::string& path);

    std::shared_ptr<const LensMapperReference> findCamera(const std::string& maker, const std::string& model) const;
    std::shared_ptr<const LensMapperReference> findLens(const std::string& cameraMaker, const std::string& cameraModel,
                                                        const std::string& lensModel) const;
    // The calibration of the lens as mounted on this camera (the camera only gives the
    // crop factor; without it the lens's own is taken); null when the lens is unknown.
    std::shared_ptr<const LensProfile> findProfile(const std::string& cameraMaker, const std::string& cameraModel,
                                                   const std::string& lensModel) const;

    ~LensDatabase();

private:
    explicit LensDatabase(bool system);
    struct Data;
    std::unique_ptr<Data> m_data;
};

} // namespace ravx
