/*
 * Hooks the presets code into places that reach it indirectly. Two callbacks go to the document
 * and the adjust header, and both end in QXPresetHelpers. Four classes are then registered in
 * pairs of calls: QXProperClass ties a name string to a class and its protocol, and the shared
 * QXInjectorService enters the same string and protocol in one of its tables. A rename therefore
 * has to change both calls of a pair.
 */
#include "Classes/Presets/QXPresetsRegistration.h"

#include "Classes/Document/QXDocument.h"
#include "Classes/Panels/Effects/AdjustHeader/QXAdjustHeaderViewController.h"
#include "Classes/Presets/Panel/QXPresetViewController.h"
#include "Classes/Presets/Panel/QXPresetViewModel.h"
#include "Classes/Presets/QXPresetHelpers.h"
#include "Classes/Presets/QXSaveAsPresetViewController.h"
#include "Classes/Presets/Workspaces/QXWorkspaceSelectionController.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "QXCore/Services/Presets/QXPreset.h"

#include <mutex>

void qxpresets::registerPresetClasses()
{
    static std::once_flag once;
    // The flag is shared by the whole process, so a second call registers nothing. A caller on
    // another thread waits until the first run has finished.
    std::call_once(once, [] {
        // The document registered the step already; the apply runs without one of its own.
        QXDocument::setPresetInstaller([](const std::shared_ptr<QXPreset>& preset,
                                          const std::shared_ptr<QXRavxProcessor>& processor, std::function<void()> done) {
            // The completion holds its own copy of done, so it stays usable if it is called after
            // this lambda has returned. Its bool is dropped: the document learns that the
            // installation ended, not how.
            QXPresetHelpers::installLayersCreatedWithPreset(
                preset, processor, [done](bool) {
                    // Calling an empty std::function throws std::bad_function_call, so a document
                    // that passes no completion needs this test.
                    if (done)
                        done();
                },
                false);
        });
        // The filters header's save-preset button and menu item open the name sheet.
        QXAdjustHeaderViewController::setPresetCreator(
            [](QWidget* anchor, const std::shared_ptr<QXIPLayer>& layer, const std::shared_ptr<QXRavxProcessor>& processor) {
                QXPresetHelpers::create(anchor, layer, processor);
            });
        auto& locator = QXInjectorService::shared();
        QXProperClass::registerClass<QXSaveAsPresetViewController, QXAdjustSavePresetProtocol>(
            QStringLiteral("QXSaveAsPresetViewController"));
        locator.addEntry<QXAdjustSavePresetProtocol>(QXInjectorService::Table::Toolbar,
                                                     QStringLiteral("QXSaveAsPresetViewController"));
        QXProperClass::registerClass<QXPresetViewController, QXPresetViewProtocol>(QStringLiteral("QXPresetViewController"));
        locator.addEntry<QXPresetViewProtocol>(QXInjectorService::Table::DeepLayer, QStringLiteral("QXPresetViewController"));
        QXProperClass::registerClass<QXPresetViewModel, QXPresetViewModelProtocol>(QStringLiteral("QXPresetViewModel"));
        locator.addEntry<QXPresetViewModelProtocol>(QXInjectorService::Table::Model, QStringLiteral("QXPresetViewModel"));
        QXProperClass::registerClass<QXWorkspaceSelectionController, QXWorkspaceSelectionProtocol>(
            QStringLiteral("QXWorkspaceSelectionController"));
        locator.addEntry<QXWorkspaceSelectionProtocol>(QXInjectorService::Table::Toolbar,
                                                       QStringLiteral("QXWorkspaceSelectionController"));
    });
}
