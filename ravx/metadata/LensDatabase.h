#pragma once

#include "ravx/metadata/QuorbeckExifData.h"

#include <memory>
#include <string>

namespace ravx {

// The lens-correction database (lensfun), loaded once on first use. Lookups are
// read-only and safe from any thread.
class LensDatabase {
public:
    static LensDatabase& shared();

    std::shared_ptr<const LensMapperReference> findCamera(const std::string& maker, const std::string& model) const;
    std::shared_ptr<const LensMapperReference> findLens(const std::string& cameraMaker, const std::string& cameraModel,
                                                        const std::string& lensModel) const;

    ~LensDatabase();

private:
    LensDatabase();
    struct Data;
    std::unique_ptr<Data> m_data;
};

} // namespace ravx
