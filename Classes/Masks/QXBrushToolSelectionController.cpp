/*
 * Builds a menu that switches between the brush, radial and gradient mask modes and starts a
 * luminosity mask. Each item carries its kind as represented object and, for modes, the mode
 * number as tag; the validator and the action read these to decide what to do. The menu may be
 * made for a given layer, which the actions then work on. The actions do nothing once the main
 * model is gone.
 */
#include "Classes/Masks/QXBrushToolSelectionController.h"

#include "Classes/Commands/QXCommandObjects.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

namespace {
// The kinds start at 1 because toInt() gives 0 for an item without a represented object, and
// validateMenuItem then refuses it.
enum ItemKind { ModeItem = 1, LuminosityItem = 2 };
const char* const kChangeModeHoldTag = "QXBrushToolSelectionController.cpp changeModeAction 113";
} // namespace

std::shared_ptr<QXBrushToolSelectionController> QXBrushToolSelectionController::selectionControllerWithMainModel(
    const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    return selectionControllerWithMainModel(mainModel, nullptr);
}

std::shared_ptr<QXBrushToolSelectionController> QXBrushToolSelectionController::selectionControllerWithMainModel(
    const std::shared_ptr<QXMainModelProtocol>& mainModel, const std::shared_ptr<QXIPLayer>& layer)
{
    auto menu = std::make_shared<QXBrushToolSelectionController>();
    auto settings = QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle();
    menu->setSettings(settings);
    menu->setCloseCallback([] { });
    menu->m_mainModel = mainModel;
    menu->m_representedLayer = layer;
    // Remembers that a layer was given, so that luminosityMaskAction can tell a menu made without
    // a layer from one whose layer can no longer be had.
    menu->m_hasRepresentedLayer = bool(layer);

    // The menu is owned by whoever shows it; the items reach it through a weak pointer.
    std::weak_ptr<QXBrushToolSelectionController> weak = menu;
    const auto add = [&](const QString& title, qint64 tag, ItemKind kind) {
        auto item = std::make_shared<QXSuperMenuItem>(QXSLocalization::localizedStringForKey(title));
        item->setTag(tag);
        item->setRepresentedObject(int(kind));
        // A strong pointer here would let the menu keep itself alive through its own items. Once
        // the menu is gone, the item counts as invalid.
        item->setValidator([weak](QXSuperMenuItem& it) {
            const auto strong = weak.lock();
            return strong && strong->validateMenuItem(it);
        });
        item->setAction(whileAlive(weak, [kind](const auto& strong, QXSuperMenuItem& it) {
            kind == ModeItem ? strong->changeModeAction(it) : strong->luminosityMaskAction(it);
        }));
        menu->addItem(item);
    };
    add(kBrushTitle, QXModeBrush, ModeItem);
    add(kRadialMaskTitle, QXModeRadial, ModeItem);
    add(kGradientMaskTitle, QXModeGradient, ModeItem);
    menu->addItem(QXSuperMenuItem::separatorItem());
    // Tag 0 is a filler: neither the validator nor the action reads the tag of this kind.
    add(kLuminosityTitle, 0, LuminosityItem);
    return menu;
}

bool QXBrushToolSelectionController::validateMenuItem(QXSuperMenuItem& item)
{
    const int kind = item.representedObject().toInt();
    if (kind == LuminosityItem)
        return true;
    if (kind != ModeItem)
        return false;
    const auto mainModel = m_mainModel.lock();
    // Without a main model or app state the mode items stay enabled but none is ticked.
    const auto state = mainModel ? mainModel->appState() : nullptr;
    const bool current = state && state->currentMode() == quint64(item.tag());
    item.setState(current ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
    return true;
}

void QXBrushToolSelectionController::changeModeAction(QXSuperMenuItem& item)
{
    const auto mainModel = m_mainModel.lock();
    if (!mainModel)
        return;
    const auto processor = mainModel->imageProcessor();
    const auto layer = representedLayer();
    // The layer is put in place before the mode change below. Only a layer in the processor's list
    // becomes the active one, while a layer outside it still becomes the edited one.
    if (processor && layer) {
        if (processor->layers().contains(layer))
            processor->setActiveLayer(layer);
        processor->setEditedLayer(layer);
    }
    if (const auto state = mainModel->appState()) {
        state->transitStart(quint64(item.tag()));
        state->transitRelease(QString::fromLatin1(kChangeModeHoldTag));
    }
}

void QXBrushToolSelectionController::luminosityMaskAction(QXSuperMenuItem&)
{
    const auto mainModel = m_mainModel.lock();
    if (!mainModel)
        return;
    auto layer = representedLayer();
    // The edited layer stands in only when the menu was made without a layer. If a layer was given
    // but is gone, the request goes out with a null layer instead of landing on a different one.
    if (!layer && !m_hasRepresentedLayer)
        if (const auto processor = mainModel->imageProcessor())
            layer = processor->editedLayer();
    mainModel->reactionQXUIIdMaskCreateLuminosity(
        qxcommands::objectForLayer(std::static_pointer_cast<QXLayerProtocol>(layer)));
}
