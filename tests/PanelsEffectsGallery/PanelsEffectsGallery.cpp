// Pictures of the effect panels over a real document: a generated panel (the tones of the
// Light filter, with its swatches), a tab-group panel (HSL), a pop-up-group panel
// (Vignette), the swatch strip, the tool part of a two-effect filter with its blend-mode menu
// and the mask functions panel, saved as PNG files in screenshots/ of the build folder.

#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Masks/QXMaskFunctionsController.h"
#include "Classes/Panels/Effects/EffectPanel/QXEffectViewController.h"
#include "Classes/Panels/Effects/ToolPart/QXAdjustViewController.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/QXCoreInjectorService.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Classes/Panels/Effects/Presets/QXEffectParametersPresetCellController.h"
#include "Classes/Panels/Effects/Presets/QXEffectParametersPresetsViewController.h"
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace effectpanelstest;

namespace {

// Shared by the panels and the windows around them, so a panel fills its picture from edge to
// edge.
constexpr int kPanelWidth = 260;

// Grabs the widget into a PNG file and prints the path with the outcome. The result is returned
// rather than acted on, so the caller can go on with the next picture.
bool save(QWidget& widget, const QString& folder, const QString& name)
{
    // A window given a fixed size before this call keeps it, since adjusting stays within the
    // minimum and maximum size; other widgets shrink or grow to their size hint. The events are
    // then processed so that the grab sees the final layout.
    widget.adjustSize();
    QCoreApplication::processEvents();
    const QString path = QDir(folder).filePath(name);
    const bool saved = widget.grab().save(path, "PNG");
    QTextStream(stdout) << (saved ? "saved " : "could not save ") << path << Qt::endl;
    return saved;
}

// A window holding the panel of `effect` of `filter`.
bool savePanel(TestDocument& doc, const std::shared_ptr<QXIPLayer>& filter, const QString& effectID,
    const QString& folder, const QString& name, const std::function<void(QXIPEffect&)>& prepare = {})
{
    // A filter without this effect counts as a failed picture, and no window is made for it.
    const auto effect = effectOf(filter, effectID);
    if (!effect)
        return false;
    // The values are changed before the models are bound, so the panel is built with them already
    // in place.
    if (prepare)
        prepare(*effect);
    // Declared before the window and therefore destroyed after it: the models stay alive for as
    // long as the panel can use them.
    const EffectBinding models = bindEffect(doc, filter, effect);
    QWidget window;
    window.setAutoFillBackground(true);
    // The window is the parent and deletes the panel when it goes out of scope.
    auto* panel = new QXEffectViewController(&window);
    panel->setMainModel(&doc);
    panel->setViewModel(models.viewModel);
    panel->setFixedWidth(kPanelWidth);
    window.show();
    QCoreApplication::processEvents();
    // The panel's height is read only after the window has been shown and its events processed,
    // when the layout has settled.
    window.setFixedSize(kPanelWidth, panel->height());
    return save(window, folder, name);
}

} // namespace

int main(int argc, char** argv)
{
    // A platform chosen by the caller is respected, and an empty value counts as unset. This has
    // to happen before the application object is created, because its constructor loads the
    // platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The directory is removed when this object is destroyed at the end of main, so it stays
    // available to everything below. The variable is set before the first document or panel is
    // created.
    QTemporaryDir container;
    qputenv("ZEVRANE_CONTAINER", container.path().toUtf8());
    QXApplicationAppearance::apply();

    const QString folder
        = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(folder);

    TestDocument doc;
    const auto light = doc.addFilter(QStringLiteral("LightAdjustmentLayer"));
    const auto hsl = doc.addFilter(QStringLiteral("HSLAdjustmentLayer"));
    const auto vignette = doc.addFilter(QStringLiteral("VignetteAdjustmentLayer"));

    // The results are gathered with &=, which evaluates its right side even when ok is already
    // false, so one failed picture does not keep the others from being made.
    bool ok = true;
    ok &= savePanel(doc, light, QStringLiteral("RAVXHighlightsEffect"), folder,
        QStringLiteral("effect-panel-generated.png"), [](QXIPEffect& effect) {
            // If the parameter is not found the panel is still saved, with its values as they are.
            if (const auto shadows = effect.parameterWithIdentifier(QStringLiteral("Shadows")))
                shadows->setValue(35);
        });
    ok &= savePanel(doc, hsl, QStringLiteral("RAVXHSLEffect"), folder,
        QStringLiteral("effect-panel-tab-groups.png"), [](QXIPEffect& effect) {
            if (const auto red = effect.parameterWithIdentifier(QStringLiteral("RedHue")))
                red->setValue(-25);
        });
    ok &= savePanel(doc, vignette, QStringLiteral("RAVXVignetteEffect"), folder,
        QStringLiteral("effect-panel-popup-groups.png"));

    QWidget stripWindow;
    stripWindow.setAutoFillBackground(true);
    auto* strip = new QXEffectParametersPresetsViewController(&stripWindow);
    strip->setEffect(effectOf(hsl, QStringLiteral("RAVXHSLEffect")));
    // The height comes from the strip's own preferred size, which is asked for after the effect
    // has been set.
    strip->setGeometry(0, 0, kPanelWidth, int(strip->preferredContentSize().height()));
    stripWindow.setFixedSize(kPanelWidth, int(strip->preferredContentSize().height()));
    stripWindow.show();
    QCoreApplication::processEvents();
    // Index 2 is the third cell. Without such a cell the strip is saved with no selection made
    // here.
    if (auto* cell = strip->cellAtIndex(2))
        cell->selectedAction();
    ok &= save(stripWindow, folder, QStringLiteral("effect-presets-strip.png"));

    // The tool part of the Light filter (two effects) and its blend-mode menu.
    const auto filterModel = std::make_shared<QXFilterModel>();
    // The filter model gets its document and layer before the view model wraps it, and the
    // controller is bound last.
    filterModel->setMainModel(&doc);
    filterModel->setLayer(light);
    const auto adjustModel = std::make_shared<QXAdjustViewModel>();
    adjustModel->setModel(filterModel);
    QXAdjustViewController toolPart;
    toolPart.setViewModel(adjustModel);
    toolPart.setFixedWidth(kPanelWidth);
    toolPart.show();
    QCoreApplication::processEvents();
    ok &= save(toolPart, folder, QStringLiteral("tool-part-two-effects.png"));
    // Opens the menu; the events are processed before its popover window is looked up and grabbed.
    toolPart.blendModeAction();
    QCoreApplication::processEvents();
    const auto blendMenu = toolPart.blendMenu();
    // The menu, its popover controller and the window may each be missing. Any gap leaves a null
    // pointer, which the next statement turns into a failure without calling save.
    QWidget* menuWindow = blendMenu && blendMenu->popoverController()
        ? blendMenu->popoverController()->popoverWindow()
        : nullptr;
    ok &= menuWindow && save(*menuWindow, folder, QStringLiteral("tool-part-blend-menu.png"));
    // The menu is closed here because the tool part stays alive until the end of main, while more
    // windows are shown and grabbed.
    if (blendMenu)
        blendMenu->close();

    // The mask functions panel over the application's document.
    QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
    qxcommands::registerCommandClasses();
    const auto document = QXDocument::create();
    // This document takes over the history and the processor of the test document, so the mask
    // panel works on the same active layer that was filled above.
    document->setHistoryManager(doc.history);
    document->setImageProcessor(doc.processor);
    // The mask has to exist before its feather can be set, and the layer becomes the edited one
    // before the panel receives its document.
    doc.activeLayer()->createMask();
    doc.activeLayer()->mask()->setFeather(35);
    doc.processor->setEditedLayer(doc.activeLayer());
    QWidget maskWindow;
    maskWindow.setAutoFillBackground(true);
    auto* maskPanel = new QXMaskFunctionsController(&maskWindow);
    maskPanel->setMainModel(document.get());
    maskPanel->loadViewIfNeeded();
    maskPanel->setFixedWidth(kPanelWidth);
    maskWindow.show();
    QCoreApplication::processEvents();
    // The hint is read after the panel has been loaded and shown. Window and panel then get the
    // same height, so the picture has no empty strip below the controls.
    maskWindow.setFixedSize(kPanelWidth, maskPanel->sizeHint().height());
    maskPanel->setFixedHeight(maskPanel->sizeHint().height());
    ok &= save(maskWindow, folder, QStringLiteral("mask-functions.png"));
    document->close();
    // The exit code is 0 only if each picture was saved, so a script can rely on it.
    return ok ? 0 : 1;
}
