/*
 * Builds the two-row open menu and carries out the row that was chosen. Each row carries a tag,
 * and its callback leads through selectAction to handleActionWithOpenSelectionItem, which acts on
 * the tag alone.
 */
#include "Classes/Application/MainView/StartScreen/QXOpenSelectionController.h"

#include "Classes/Commands/QXUIConst.h"
#include "Classes/Service/Services/QXApplicationDelegateProtocol.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "QXCore/Helpers/QXWhileAlive.h"

std::shared_ptr<QXOpenSelectionController> QXOpenSelectionController::selectionControllerWithMainModel(
    const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    auto menu = std::make_shared<QXOpenSelectionController>();
    menu->setSettings(QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle());
    menu->m_mainModel = mainModel;
    // The rows belong to the menu, so a strong pointer in their callbacks would make menu and rows
    // keep each other alive.
    const std::weak_ptr<QXOpenSelectionController> weak = menu;
    const std::pair<Tag, QString> rows[] = { { OpenImages, QStringLiteral("Open Images...") },
        { BatchProcessing, QStringLiteral("Batch Processing...") } };
    for (const auto& [tag, title] : rows) {
        auto item = std::make_shared<QXAppStyleMenuItem>(QXSLocalization::localizedStringForKey(title),
            QPixmap(),
            whileAlive(weak, [](const auto& self, QXSuperMenuItem& chosen) { self->selectAction(chosen); }));
        item->setTag(tag);
        menu->addItem(item);
    }
    // Does nothing until the owner sets its own callback, as the top bar does to release its open
    // button.
    menu->setCloseCallback([] { });
    return menu;
}

void QXOpenSelectionController::selectAction(QXSuperMenuItem& item)
{
    handleActionWithOpenSelectionItem(item.tag());
}

// Opening first sends the open mark to the model's reaction, if there is one, and then asks the
// delegate; batch processing goes to the delegate only. An unknown tag does nothing.
void QXOpenSelectionController::handleActionWithOpenSelectionItem(qint64 tag)
{
    QXApplicationDelegateProtocol* delegate = QXApplicationDelegateProtocol::shared();
    if (tag == OpenImages) {
        if (const auto model = mainModel())
            if (const auto reaction = model->reaction())
                reaction->reactionMark(QXUIIdOpenDocument);
        if (delegate)
            delegate->openDocument();
    } else if (tag == BatchProcessing) {
        if (delegate)
            delegate->showBatchProcessing();
    }
}
