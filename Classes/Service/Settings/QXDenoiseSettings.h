#pragma once

#include <QString>

#include <memory>

class QXIPLayer;
class QXIPParameter;

// The denoise mode's record of what it added to the working copy: the new layer and the noise
// filter inside it. Kept for the document's life; each entry into the mode replaces the layers.
class QXDenoiseSettings {
public:
    static inline const QString kDenoiseEffectLayerIdentifier = QStringLiteral("QuietmarkEffectAdjustmentLayer");
    static inline const QString kDenoiseEffectIdentifier = QStringLiteral("RAVXQuietmarkEffect");
    static inline const QString kDenoiseParameterIdentifier = QStringLiteral("DullParameter");

    const std::shared_ptr<QXIPLayer>& denoiseLayer() const { return m_denoiseLayer; }
    void setDenoiseLayer(std::shared_ptr<QXIPLayer> layer) { m_denoiseLayer = std::move(layer); }
    const std::shared_ptr<QXIPLayer>& denoiseEffectLayer() const { return m_denoiseEffectLayer; }
    void setDenoiseEffectLayer(std::shared_ptr<QXIPLayer> layer) { m_denoiseEffectLayer = std::move(layer); }
    // Asked afresh every time: "DullParameter" of the filter's first "RAVXQuietmarkEffect";
    // null when that effect lacks it or there is no such effect.
    std::shared_ptr<QXIPParameter> denoiseEffectParameter() const;

    // Whether the bar has applied the first preset to the current layer: a bar made again for
    // the same working copy (after a failed apply) keeps the user's choice.
    bool tuned() const { return m_tuned; }
    void setTuned(bool tuned) { m_tuned = tuned; }

private:
    std::shared_ptr<QXIPLayer> m_denoiseLayer;
    std::shared_ptr<QXIPLayer> m_denoiseEffectLayer;
    bool m_tuned = false;
};
