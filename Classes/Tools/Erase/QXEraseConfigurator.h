#pragma once

#include "Classes/Canvas/Tools/QXToolConfiguratorProtocol.h"
#include "Classes/Tools/Common/QXToolPreparation.h"

#include <memory>

class QXMainModelProtocol;
class QXRavxProcessor;

// Prepares erase (mode 5): once the image has loaded it obtains a processor over the rendered
// picture, makes it the app state's working processor with the erase layer on top, installs the
// mode's own history and then, a turn later, ends "Preparing..." and gives the canvas's hold back.
class QXEraseConfigurator : public QXEraseConfiguratorProtocol {
public:
    static inline const QString kFirstHistoryStepNameKey = QStringLiteral("Erase mode entered");

    QXEraseConfigurator() = default;
    explicit QXEraseConfigurator(const std::shared_ptr<QXMainModelProtocol>& mainModel) { setMainModel(mainModel); }

    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override { m_mainModel = mainModel; }
    std::shared_ptr<QXMainModelProtocol> mainModel() const { return m_mainModel.lock(); }

    // Dropped before it is ready, it gives the hold back; the canvas, leaving the mode, ends
    // the overlay.
    void configure(std::unique_ptr<QXTransitHold> hold) override;

private:
    void obtained(const std::shared_ptr<QXRavxProcessor>& working);
    void endProgress();

    std::weak_ptr<QXMainModelProtocol> m_mainModel;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<QXTransitHold> m_hold;
    QXToolPreparation m_preparation;
};
