#pragma once

#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Platform/QXNotificationObserver.h"

#include <memory>

class QXMainModelProtocol;
class QXSPluginModeManager;
class QXSuperMenuItem;

// The top bar's tools menu: Crop, Free Transform, Clone & Stamp and Erase. Choosing one starts
// the transit to its mode; the tool in force carries the on-state mark. Kept for the document.
class QXToolsSelectionController : public QXASuperMenu {
public:
    static std::unique_ptr<QXToolsSelectionController> selectionControllerWithMainModel(
        const std::shared_ptr<QXMainModelProtocol>& mainModel);
    static std::unique_ptr<QXToolsSelectionController> selectionControllerWithMainModel(
        const std::shared_ptr<QXMainModelProtocol>& mainModel, const QXSPluginModeManager& pluginMode);
    // Without Crop in plug-in mode for the two photo-editing hosts.
    static std::vector<std::shared_ptr<QXSuperMenuItem>> menuItems(QXToolsSelectionController& menu);
    static std::vector<std::shared_ptr<QXSuperMenuItem>> menuItems(QXToolsSelectionController& menu,
                                                                   const QXSPluginModeManager& pluginMode);

    std::shared_ptr<QXMainModelProtocol> mainModel() const { return m_mainModel.lock(); }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel);

    // Centres the menu under the sender the first time, then marks and shows.
    void show(QWidget* sender);
    void validateMenuItems();

    void onCrop();
    void onTransform();
    void onClone();
    void onErase();

private:
    void startTransit(quint64 mode);

    std::weak_ptr<QXMainModelProtocol> m_mainModel;
    QXNotificationObserver m_transitEndObserver;
};
