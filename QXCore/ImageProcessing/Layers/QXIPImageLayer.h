#pragma once

#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXImageLayerProtocol.h"
#include "QXCore/ImageProcessing/Layers/QXLayerWithLensProtocol.h"
#include "QXCore/Services/ImageIO/QXExifInfo.h"
#include "ravx/processor/ImageLayer.h"

#include <mutex>
#include <optional>

class QXIPParameter;

// A layer with pixels of its own: the opened photograph, or a texture. Its first sublayer is
// the develop filter, made on first request and hidden until used; it is only hidden, reset
// or refreshed, never removed while the photograph is RAW.
class QXIPImageLayer : public QXIPLayer, public QXImageLayerProtocol, public QXLayerWithLensProtocol {
public:
    // The parameter of the develop filter that holds the camera profile.
    static inline const QString kQXDCPParameterIdentifier = QStringLiteral("Texture");
    static constexpr quint64 kQXDCPOptionalDataType = 5;

    // Until it gets pixels the layer sits on an adjustment engine layer; its tag makes a
    // later wrap of that engine layer give an image layer again.
    QXIPImageLayer();
    explicit QXIPImageLayer(std::shared_ptr<ravx::BaseLayer> cppLayer)
        : QXIPLayer(std::move(cppLayer))
    {
    }
    quint32 loadState() const override
    {
        const auto image = imageLayer();
        return image ? quint32(image->getLoadState()) : 0;
    }

    // The develop filter at index 0, made (hidden, with the camera's default profile and
    // without a history step) when there is none; nullptr when the catalogue gives none.
    std::shared_ptr<QXIPLayer> developLayer() const override;
    bool isRaw() const override;
    bool isAdjustmentLayer() const override { return false; }
    bool needSaveLensToPreset() const { return true; }
    // True when the develop filter's camera profile has no path: the built-in one applies.
    bool hasZevraneDefaultDCP() const;
    // Read once from the engine image (or, when that lacks the exposure values, from the
    // source file) and cached until update().
    std::optional<QXExifInfo> exifInfo() const override;
    // A summary given from outside (a bracket's) stands until replaced; one read from the
    // source is read again after every update.
    void setExifInfo(const std::optional<QXExifInfo>& info)
    {
        const std::lock_guard lock(m_exifMutex);
        m_exifInfo = info;
        m_exifInfoGiven = info.has_value();
    }
    std::shared_ptr<ravx::Image> cppSourceImage() const;
    std::shared_ptr<ravx::ImageLayer> imageLayer() const;
    std::shared_ptr<QXIPLayer> makeDevelopLayerCandidate() const;
    static std::shared_ptr<QXIPParameter> dcpParamFromDevelopLayer(const std::shared_ptr<QXIPLayer>& developLayer);
    // Gives the develop filter the camera's default profile unless it has one already.
    void applyDefaultDcpToDevelopLayer(const std::shared_ptr<QXIPLayer>& developLayer) const;

    void setLayers(const Layers& layers) override;
    void addLayers(const Layers& layers) override;
    void removeLayer(const std::shared_ptr<QXIPLayer>& layer) override;
    void setState(const std::shared_ptr<QXLayerStateModelProtocol>& state) override;
    // Refreshes the develop filter from the catalogue, keeping values the user changed.
    void update();

private:
    std::shared_ptr<QXIPLayer> makeDevelopLayer();
    // Renders on the processing queue and panels on the main thread both ask for the summary.
    mutable std::mutex m_exifMutex;
    mutable std::optional<QXExifInfo> m_exifInfo;
    bool m_exifInfoGiven = false;
};
