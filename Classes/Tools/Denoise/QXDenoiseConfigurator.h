#pragma once

#include "Classes/Canvas/Tools/QXToolConfiguratorProtocol.h"

#include <QString>

#include <memory>

class QXDenoiseSettings;
class QXMainModelProtocol;
class QXRavxProcessor;

// Prepares denoise mode: a flattened working copy of the document with the noise filter in a
// layer of its own, and the mode's own history. The canvas makes one at each entry.
class QXDenoiseConfigurator : public QXDenoiseConfiguratorProtocol {
public:
    static inline const QString kPreparingTitleKey = QStringLiteral("Preparing...");
    static inline const QString kDenoiseModeEnteredKey = QStringLiteral("Denoise mode entered");
    static inline const QString kCantPrepareTitleKey = QStringLiteral("Denoise can't be done");
    static inline const QString kCantPrepareMessageKey = QStringLiteral("The image could not be prepared for denoising.");
    // The canvas's zoom types.
    static constexpr quint64 kZoomTypeFit = 3;
    static constexpr quint64 kZoomType200 = 4;

    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override { m_mainModel = mainModel; }
    // The hold goes back when the working copy is ready; without one the mode change is
    // cancelled, with an alert, and the document stays as it was.
    void configure(std::unique_ptr<QXTransitHold> hold) override;
    // A new layer above the working copy's active layer (at the top without one), with the
    // noise filter in it, made active and recorded in the settings.
    static void configureDenoiseLayer(const std::shared_ptr<QXRavxProcessor>& processor, QXDenoiseSettings& settings);

private:
    std::weak_ptr<QXMainModelProtocol> m_mainModel;
};
