#pragma once

#include <memory>

namespace ravx {

class Image;

// What an effect may know about the document it works on: its source image (for
// camera profiles, lens data and the RAW road).
class EffectParametersContext {
public:
    EffectParametersContext() = default;
    explicit EffectParametersContext(std::shared_ptr<Image> image) : m_image(std::move(image)) { }

    const std::shared_ptr<Image>& image() const { return m_image; }

private:
    std::shared_ptr<Image> m_image;
};

} // namespace ravx
