/*
 * Decides whether menu items are enabled and builds the rows that run marks. Existing QAction
 * items are judged from their properties, while itemForMark makes rows that carry their own
 * validator and action callbacks. Both routes translate between marks and identifiers through
 * QXUserInterfaceService and put the enabled question to the model's validator. A chosen row ends
 * in menuAction, which passes its identifier and object to the model's reaction.
 */
#include "Classes/Commands/QXDocumentMenuItems.h"

#include "Classes/Commands/QXUserInterfaceService.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"
#include "Frameworks/QXServices/UI/Menus/QXMenuTags.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QAction>

bool QXDocumentMenuItems::validateMenuItem(QXMainModelProtocol& mainModel, QAction* item)
{
    return validateMenuItem(mainModel, item, QXSPluginModeManager::sharedManager().isPluginMode());
}

bool QXDocumentMenuItems::validateMenuItem(QXMainModelProtocol& mainModel, QAction* item, bool pluginMode)
{
    if (!item)
        return false;
    // An action without this property yields an empty string, fails the prefix test and falls
    // through to the rules below.
    const QString identifier = item->property(kIdentifierProperty).toString();
    if (identifier.startsWith(QLatin1String("QXUI"))) {
        const qint64 mark = QXUserInterfaceService::sharedInstance().markForIdentifier(identifier);
        const auto validator = mainModel.validator();
        if (!validator)
            return false;
        // The title is refreshed on each validation, even if the item turns out disabled; without
        // a new title the old text stays.
        if (const auto title = validator->titleMarkWithObject(mark, item->data()))
            item->setText(qxmenu::itemText(QXSLocalization::localizedStringForKey(*title)));
        const bool enabled = validator->enabledMarkWithObject(mark, item->data());
        item->setEnabled(enabled);
        return enabled;
    }
    if (item->property(kActionProperty).toString() == kInstallPluginsAction) {
        item->setVisible(!pluginMode);
        item->setEnabled(!pluginMode);
        return !pluginMode;
    }
    const auto state = mainModel.appState();
    // With no app state the item counts as enabled.
    const bool enabled = !(state && state->isCurrentMode({ QXModeLoad, QXModeOnboarding, QXModeHDRMerge }));
    item->setEnabled(enabled);
    return enabled;
}

std::shared_ptr<QXMarkMenuItem> QXDocumentMenuItems::itemForMark(const std::shared_ptr<QXMainModelProtocol>& mainModel,
                                                                 qint64 mark, const QVariant& object)
{
    const auto validator = mainModel ? mainModel->validator() : nullptr;
    if (!validator || validator->hiddenMark(mark))
        return nullptr;
    const auto title = validator->titleMarkWithObject(mark, object);
    if (!title)
        return nullptr;
    auto item = std::make_shared<QXMarkMenuItem>(QXSLocalization::localizedStringForKey(*title));
    item->setQxIdentifier(QXUserInterfaceService::sharedInstance().identifierForMark(mark));
    item->setRepresentedObject(object);
    // The callbacks are stored in the row, so a strong reference here would let a lingering menu
    // keep the model alive.
    std::weak_ptr<QXMainModelProtocol> weakModel = mainModel;
    // The object is read from the row at validation time, so replacing it later also changes what
    // is checked. A vanished model or validator disables the row.
    item->setValidator([weakModel, mark](QXSuperMenuItem& row) {
        const auto model = weakModel.lock();
        const auto checks = model ? model->validator() : nullptr;
        return checks && checks->enabledMarkWithObject(mark, row.representedObject());
    });
    // The downcast holds because this callback is installed only on the QXMarkMenuItem created
    // above.
    item->setAction(whileAlive(weakModel, [](const auto& model, QXSuperMenuItem& row) {
        menuAction(*model, static_cast<QXMarkMenuItem&>(row));
    }));
    return item;
}

void QXDocumentMenuItems::addItem(const std::shared_ptr<QXSuperMenuItem>& item, QXSuperMenu* menu)
{
    if (item && menu)
        menu->addItem(item);
}

void QXDocumentMenuItems::menuAction(QXMainModelProtocol& mainModel, const QXMarkMenuItem& item)
{
    if (const auto reaction = mainModel.reaction())
        reaction->reactionIdentifierWithObject(item.qxIdentifier(), item.representedObject());
}
