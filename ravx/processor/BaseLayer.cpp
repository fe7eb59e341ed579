/*
 * Holds the state layers have in common (placement, switches, amounts, blend mode, tags) and an
 * optional mask store, and folds them into hashes that tell a renderer when pixels may differ.
 * Mask calls go to the LayerMask when there is one and give null or RectZero otherwise. The
 * working mask and preview are made from the current transform settings, so those are set before
 * either is asked for. stateHash builds on the virtual stateHashWithoutMask, which lets a subclass
 * mix in its own state.
 */
#include "ravx/processor/BaseLayer.h"

#include "ravx/render/Hasher.h"

#include <algorithm>

namespace ravx {

// The copy gets a LayerMask object of its own, so the two layers have different store addresses
// and stateHash differs between them while a mask is present.
BaseLayer::BaseLayer(const BaseLayer& o)
    : std::enable_shared_from_this<BaseLayer>(), m_transformSettings(o.m_transformSettings), m_enabled(o.m_enabled),
      m_useMask(o.m_useMask), m_opacity(o.m_opacity), m_effectAmount(o.m_effectAmount), m_blendMode(o.m_blendMode),
      m_level(o.m_level), m_tags(o.m_tags), m_mask(o.m_mask ? std::make_unique<LayerMask>(*o.m_mask) : nullptr),
      m_reblend(o.m_reblend)
{
}

void BaseLayer::setTransformSettings(const ImageTransformSettings& settings)
{
    m_transformSettings = settings;
}

void BaseLayer::setBlendMode(int mode)
{
    // The range is checked before the cast, so -1 or BlendModeCount itself leaves the current mode
    // standing.
    if (mode >= 0 && mode < BlendModeCount)
        m_blendMode = BlendModeType(mode);
}

void BaseLayer::createMaskWithSize(const _Size<int>& size, float value)
{
    if (size.isEmpty()) {
        m_mask.reset();
        return;
    }
    auto raster = std::make_shared<MaskImage>(size);
    std::fill(raster->data(), raster->data() + raster->pixelCount(), value);
    m_mask = std::make_unique<LayerMask>(std::move(raster));
}

void BaseLayer::setMask(const MaskImage& mask)
{
    setMask(std::make_shared<MaskImage>(mask));
}

void BaseLayer::setMask(std::shared_ptr<MaskImage> mask)
{
    if (!mask || mask->isEmpty()) {
        m_mask.reset();
        return;
    }
    // Replacing the store would lose its setting, so it is read first and put on the new one.
    const MaskSetting setting = m_mask ? m_mask->setting() : MaskSetting {};
    m_mask = std::make_unique<LayerMask>(std::move(mask));
    m_mask->setSetting(setting);
}

void BaseLayer::removeMask()
{
    m_mask.reset();
}

std::shared_ptr<const MaskImage> BaseLayer::mask() const
{
    return m_mask ? m_mask->raster() : nullptr;
}

std::shared_ptr<const MaskImage> BaseLayer::workingMask()
{
    return m_mask ? m_mask->workingMask(m_transformSettings) : nullptr;
}

std::shared_ptr<const MaskImage> BaseLayer::maskPreview()
{
    return m_mask ? m_mask->preview(m_transformSettings) : nullptr;
}

_Rect<int> BaseLayer::getWorkingMaskUpdateRect()
{
    return m_mask ? m_mask->takeWorkingMaskUpdateRect() : RectZero;
}

_Rect<int> BaseLayer::getMaskPreviewUpdateRect()
{
    return m_mask ? m_mask->takePreviewUpdateRect() : RectZero;
}

std::shared_ptr<const MaskImage> BaseLayer::maskPreviewForTransform(const ImageTransformSettings& settings)
{
    return m_mask ? m_mask->maskForTransform(settings) : nullptr;
}

void BaseLayer::setNeedReblend(bool need)
{
    // A counter, not a flag: passing false cannot take back an earlier request.
    if (need)
        ++m_reblend;
}

void BaseLayer::resetMaskCache()
{
    if (m_mask)
        m_mask->dropDerived();
    ++m_reblend;
}

uint64_t BaseLayer::stateHash() const
{
    render::Hasher h;
    h.add(stateHashWithoutMask());
    h.add(m_mask ? m_mask->generation() : uint64_t(0));
    h.add(m_mask ? static_cast<const void*>(m_mask.get()) : nullptr);
    return h.value();
}

uint64_t BaseLayer::stateHashWithoutMask() const
{
    render::Hasher h;
    h.add(int(kind())).add(m_enabled).add(m_useMask).add(m_opacity).add(m_effectAmount).add(int(m_blendMode));
    h.add(m_reblend);
    // Region, output size, canvas and crop are left out, so scrolling or zooming alone does not
    // change this hash; whoever compares renders must add the mapping.
    const auto& t = m_transformSettings;
    h.add(t.transformMode).add(t.transform).add(t.orientation);
    return h.value();
}

} // namespace ravx
