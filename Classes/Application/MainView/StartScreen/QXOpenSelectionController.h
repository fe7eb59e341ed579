#pragma once

#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"

#include <memory>

class QWidget;
class QXMainModelProtocol;
class QXSuperMenuItem;

// The small menu under the top bar's open button: "Open Images..." and "Batch Processing...".
class QXOpenSelectionController : public QXASuperMenu {
public:
    enum Tag : qint64 { OpenImages = 0, BatchProcessing = 1 };

    static std::shared_ptr<QXOpenSelectionController> selectionControllerWithMainModel(
        const std::shared_ptr<QXMainModelProtocol>& mainModel);

    std::shared_ptr<QXMainModelProtocol> mainModel() const { return m_mainModel.lock(); }
    void selectAction(QXSuperMenuItem& item);
    void handleActionWithOpenSelectionItem(qint64 tag);

private:
    std::weak_ptr<QXMainModelProtocol> m_mainModel;
};
