#pragma once

#include "Classes/Canvas/Tools/QXToolConfiguratorProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Platform/QXNotificationObserver.h"

#include <QRectF>
#include <QSizeF>

#include <memory>

class QXMainModelProtocol;
class QXRavxProcessor;
class QXTransitHold;
class QXIPImage;

// Prepares free transform when the mode is entered: picks the layer to transform, has the
// processor render the layer alone, the rest of the picture and the layer's mask at low
// resolution, opens a temporary stretch of the document history with the mode's own history
// manager, then gives the canvas its hold back and announces the finished configuration.
// Made by the canvas at the mode's pre-enter step and dropped at its pre-escape step; an answer
// arriving after that changes nothing.
class QXTransformConfigurator : public QXTransformConfiguratorProtocol {
public:
    static inline const QString kPreparingTitleKey = QStringLiteral("Preparing...");
    static inline const QString kApplyStepName = QStringLiteral("Free Transform: Apply");
    static inline const QString kModeEnteredStepName = QStringLiteral("Free Transform mode entered");
    static constexpr double kLowResMaxSide = 1700;
    static constexpr double kPlaceholderWhite = 0.2;

    QXTransformConfigurator() = default;
    ~QXTransformConfigurator() override;

    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override { m_mainModel = mainModel; }
    void configure(std::unique_ptr<QXTransitHold> hold) override;

    bool previewObtained() const { return m_previewObtained; }
    bool backgroundObtained() const { return m_backgroundObtained; }
    bool maskObtained() const { return m_maskObtained; }
    std::shared_ptr<QXRavxProcessor> backgroundProc() const { return m_backgroundProc; }

    // (W, H): the crop rectangle's size for a crop other than the identity, else the canvas.
    static QSizeF referenceSize(QXRavxProcessor& processor);
    // s = min(1700 / W, 1700 / H, 1): the grey placeholder's size, each side rounded.
    static QSizeF placeholderSize(const QSizeF& reference);
    // s′ = min(1700 / W, 1700 / H), not capped at 1: the mask preview's requested size.
    static QSizeF maskRequestSize(const QSizeF& reference);

private:
    void imageProcessorDidLoad();
    void obtainImageProcessor();
    void finishIfNeedConfiguration();
    // No layer or no preview of it: the mode cannot open; the app stays where it was.
    void failConfiguration();
    void endProgress();

    std::weak_ptr<QXMainModelProtocol> m_mainModel;
    std::unique_ptr<QXTransitHold> m_hold;
    bool m_previewObtained = false;
    bool m_backgroundObtained = false;
    bool m_maskObtained = false;
    bool m_progressShown = false;
    std::shared_ptr<QXRavxProcessor> m_backgroundProc;
    QXNotificationObserver m_didLoadObserver;
    // Answers hold this weakly: gone with the configurator, they change nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
