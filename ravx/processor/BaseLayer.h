#pragma once

#include "ravx/core/ImageData.h"
#include "ravx/core/Settings.h"
#include "ravx/processor/LayerMask.h"
#include "ravx/render/BlendMode.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace ravx {

// Kind numbers of engine layers.
enum LayerKind : int {
    LayerKindImage = 1,
    LayerKindAdjustment = 2,
};

// One entry of a processor's flat, pre-order layer list: a level (0 top level, 1 its
// sublayers, …), switches, amounts, blend mode, tags, mask and transform settings.
// Used on its processor's queue only.
class BaseLayer : public std::enable_shared_from_this<BaseLayer> {
public:
    virtual ~BaseLayer() = default;

    // Where the layer's content lies and which region its working images show.
    virtual void setTransformSettings(const ImageTransformSettings& settings);
    ImageTransformSettings transformSettings() const { return m_transformSettings; }

    virtual LayerKind kind() const = 0;
    // An independent copy: effects, mask and settings are copied, immutable sources shared.
    virtual std::shared_ptr<BaseLayer> copy() const = 0;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    float getEffectAmount() const { return m_effectAmount; }
    void setEffectAmount(float amount) { m_effectAmount = amount; }
    BlendModeType blendMode() const { return m_blendMode; }
    // Numbers outside 0..13 leave the mode unchanged.
    void setBlendMode(int mode);
    unsigned long level() const { return m_level; }
    void setLevel(unsigned long level) { m_level = level; }

    void setTag(const std::string& tag) { m_tags.insert(tag); }
    void removeTag(const std::string& tag) { m_tags.erase(tag); }
    bool isTagPresent(const std::string& tag) const { return m_tags.count(tag) != 0; }

    // Mask.
    bool isUseMask() const { return m_useMask; }
    void setUseMask(bool use) { m_useMask = use; }
    bool hasMask() const { return m_mask != nullptr; }
    void createMaskWithSize(const _Size<int>& size, float value);
    void setMask(const MaskImage& mask);
    void setMask(std::shared_ptr<MaskImage> mask);
    void removeMask();
    // The raster (shared, read-only; copy it to keep a snapshot), or null.
    std::shared_ptr<const MaskImage> mask() const;
    // The mask at the region and output size of the transform settings; null without a mask.
    std::shared_ptr<const MaskImage> workingMask();
    // The whole (cropped) canvas fitted into 500 × 500; null without a mask.
    std::shared_ptr<const MaskImage> maskPreview();
    // The parts that changed since the last read, in working-mask and preview pixels
    // (RectZero when nothing did); reading resets them.
    _Rect<int> getWorkingMaskUpdateRect();
    _Rect<int> getMaskPreviewUpdateRect();
    std::shared_ptr<const MaskImage> maskPreviewForTransform(const ImageTransformSettings& settings);
    void setNeedReblend(bool need);
    void resetMaskCache();
    LayerMask* maskStore() { return m_mask.get(); }

    virtual bool hasSky() const { return false; }

    // Changes with every setting that changes this layer's own pixels (not its sublayers').
    uint64_t stateHash() const;
    // The same but for the mask's pixels (its generation tells those).
    virtual uint64_t stateHashWithoutMask() const;

protected:
    BaseLayer() = default;
    BaseLayer(const BaseLayer& other);

    ImageTransformSettings m_transformSettings;

private:
    bool m_enabled = true;
    bool m_useMask = true;
    float m_opacity = 1.0f;
    float m_effectAmount = 1.0f;
    BlendModeType m_blendMode = BlendModeNormal;
    unsigned long m_level = 0;
    std::set<std::string> m_tags;
    std::unique_ptr<LayerMask> m_mask;
    uint64_t m_reblend = 0;
};

} // namespace ravx
