#include "Classes/Application/QXAppShellRegistration.h"

#include "Classes/Application/Controllers/QXDocumentController.h"
#include "Classes/Application/MainView/QXMainViewRegistration.h"
#include "Classes/Application/Placeholders/QXPlaceholderTopbarController.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Application/Window/QXWindowController.h"
#include "Classes/Batch/UI/QXZevraneBatchProcessingFront.h"
#include "Classes/Canvas/Preview/QXCanvasRegistration.h"
#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/Document/Periphery/QXDocumentPeripheryRegistration.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Export/QXExportService.h"
#include "Classes/Layers/QXLayerListViewController.h"
#include "Classes/Layers/QXLayerMenuController.h"
#include "Classes/Presets/QXPresetHelpers.h"
#include "Classes/Masks/QXBrushToolSelectionController.h"
#include "Classes/Masks/QXMasksRegistration.h"
#include "Classes/Panels/Effects/AdjustList/Header/QXAdjustListHeaderController.h"
#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"
#include "Classes/Panels/Special/QXSpecialPanelsRegistration.h"
#include "Classes/Export/QXZevShareModel.h"
#include "Classes/HDR/Info/QXVtrInfoViewController.h"
#include "Classes/HDR/Road/QXHDRMergeDocument.h"
#include "Classes/PluginHost/Menu/QXPluginsMenu.h"
#include "Classes/Presets/QXPresetsRegistration.h"
#include "Classes/Sharing/QXShareEntries.h"
#include "Classes/Tools/QXToolsRegistration.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainProtocol.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "Classes/Service/Services/QXTopbarProtocol.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/QXCoreInjectorService.h"

#include <mutex>

void QXAppShellRegistration::registerApplicationServices()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The core's locator goes behind the application's before anyone asks the latter.
        QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
        // The catalogue installs itself as the shared one; the shipped workspaces name its filters.
        QXIPEffectsProvider::sharedEffectsProvider();
        auto& locator = QXInjectorService::shared();
        qxcommands::registerCommandClasses(locator);
        qxcanvas::registerCanvasClasses(locator);
        // The side panel's EXIF strip is the one that also shows a merge's brackets (EV range and
        // image count); for any other picture it reads as the plain strip.
        QXProperClass::registerClass<QXVtrInfoViewController, QXImageInfoProtocol>(
            QXProperClass::properClassName(QStringLiteral("QXInfoViewController")));
        qxmasks::registerMaskClasses();
        // A filter row's brush button opens the mask tool menu for that filter.
        QXAdjustListHeaderController::setBrushMenuPresenter(
            [](QObject* mainModel, const std::shared_ptr<QXIPLayer>& layer, QWidget* anchor) {
                static std::shared_ptr<QXBrushToolSelectionController> shown;
                auto* document = dynamic_cast<QXDocument*>(mainModel);
                if (!document || !anchor)
                    return;
                shown = QXBrushToolSelectionController::selectionControllerWithMainModel(
                    document->shared_from_this(), layer);
                shown->show(anchor);
            });
        qxdocumentperiphery::registerPeripheryClasses();
        QXAdjustListViewController::registerWithLocator(locator);
        QXLayerListViewController::registerWithLocator(locator);
        // "Save Filters Preset..." of the layer menus makes its preset through the presets' road.
        QXLayerMenuController::setPresetCreator([](QWidget* sender, const std::shared_ptr<QXIPLayer>& layer,
                                                   const std::shared_ptr<QXRavxProcessor>& processor) {
            QXPresetHelpers::create(sender, layer, processor);
        });
        qxspecialpanels::registerSpecialPanels();
        qxtools::registerToolClasses();
        qxpresets::registerPresetClasses();
        qxmainview::registerMainViewClasses(locator);
        if (locator.resolveImplementationClassForProtocol(typeid(QXTopbarProtocol)).isEmpty()) {
            QXProperClass::registerClass<QXPlaceholderTopbarController, QXTopbarProtocol>(
                QStringLiteral("QXPlaceholderTopbarController"));
            locator.addEntry<QXTopbarProtocol>(QXInjectorService::Table::DeepLayer, QStringLiteral("QXPlaceholderTopbarController"));
        }
        // Every road out of a document renders through the export service; the share menus
        // share the current document, and the upload services sit in them.
        QXExportService::registerWithLocator();
        QXZevShareModel::setActiveDocumentProvider([]() -> std::shared_ptr<QXMainModelProtocol> {
            QXDocumentController* controller = QXDocumentController::sharedDocumentController();
            return controller ? controller->currentMainModel() : nullptr;
        });
        qxshare::registerWithShareManager();
        // The shell's batch command opens the batch window through its front.
        QXZevraneBatchProcessingFront::registerAsShared();
        // Document action 4 and the styled Plug-ins menu come from the plug-in host.
        QXPluginsMenu::registerWithDocument();
        // A merged HDR picture opens as a document of its own.
        QXHDRMergeDocument::setDocumentPresenter([](const std::shared_ptr<QXDocument>& document) {
            if (QXDocumentController* controller = QXDocumentController::sharedDocumentController())
                controller->displayDocument(document);
        });
        // The document's main view is the one its window shows.
        QXDocument::setMainViewControllerFactory([](QXDocument& document) -> QWidget* {
            QXWindowController* controller = QXDocumentController::windowControllerOf(document);
            QXMainProtocol* content = controller ? controller->contentViewController() : nullptr;
            return content ? content->view() : nullptr;
        });
    });
}
