#pragma once

#include "Classes/Canvas/Tools/QXToolConfiguratorProtocol.h"
#include "Classes/Tools/Common/QXToolPreparation.h"

#include <memory>

class QXMainModelProtocol;

// Prepares clone and stamp (mode 3): once the image has loaded it installs the tool's own
// history as the document's alternate one and obtains a clone-and-stamp processor over the
// rendered picture, which the completion gets on the main thread.
class QXCloneConfigurator : public QXCloneConfiguratorProtocol {
public:
    static inline const QString kPreparingTitleKey = QStringLiteral("Preparing...");
    static inline const QString kFirstHistoryStepNameKey = QStringLiteral("Clone and Stamp mode entered");

    QXCloneConfigurator() = default;
    explicit QXCloneConfigurator(const std::shared_ptr<QXMainModelProtocol>& mainModel) { setMainModel(mainModel); }

    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override { m_mainModel = mainModel; }
    std::shared_ptr<QXMainModelProtocol> mainModel() const { return m_mainModel.lock(); }

    // Dropped before the answer, the completion is dropped uncalled (and with it whatever hold
    // it keeps), the overlay ends and the clipped-pixel display comes back.
    void configure(Completion completion) override;

private:
    std::weak_ptr<QXMainModelProtocol> m_mainModel;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Completion m_completionHandler;
    QXToolPreparation m_preparation;
};
