// The document's mask and brush commands and menus.
#include "Classes/Commands/QXCommandObjects.h"
#include "Classes/Commands/QXDocumentCommands.h"
#include "Classes/Commands/QXDocumentMaskMenus.h"
#include "Classes/Commands/QXDocumentMenuItems.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXModes.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/QXMenuItemSlider.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Masks/QXIPMask.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

using namespace qxcommands;

namespace {

// Null when the variant holds no QObject or one that is not a widget; the menu commands return
// false in that case.
QWidget* senderWidget(const QVariant& object) { return qobject_cast<QWidget*>(object.value<QObject*>()); }

// Ends the luminosity overlay exactly once: when the mask is applied, or when the
// last road that could have applied it goes away (no copy, no mask, a cancelled render).
struct ProgressEnding {
    // A QPointer, because the window can be closed while the mask is still being computed.
    QPointer<QWidget> window;
    std::function<void()> clear;
    bool ended = false;
    void end()
    {
        // The flag makes a second call harmless: after the applied mask has called end(), the
        // destructor calls it again and nothing happens.
        if (ended)
            return;
        ended = true;
        if (clear)
            clear();
        QXProgress::endProgressForWindow(window);
    }
    ~ProgressEnding()
    {
        // The last holder may be a render dropped on the processing queue.
        if (qxdispatch::isMainThread()) {
            end();
            return;
        }
        if (ended)
            return;
        // The lambda takes copies of the window and the callback, since this object is gone by the
        // time the main thread runs it. Capturing `this` would leave it dangling.
        qxdispatch::asyncMain([window = window, clear = clear] {
            if (clear)
                clear();
            QXProgress::endProgressForWindow(window);
        });
    }
};

} // namespace

// ---------------------------------------------------------------- menus

std::shared_ptr<QXSuperMenu> QXDocumentCommands::editMaskMenuForLayer(const std::shared_ptr<QXIPLayer>& layer, qint64 type)
{
    return qxmaskmenus::editMaskMenu(mainModel(), layer, type);
}

std::shared_ptr<QXSuperMenu> QXDocumentCommands::maskMenuForSubbar() { return qxmaskmenus::maskMenuForSubbar(mainModel()); }

std::shared_ptr<QXSuperMenu> QXDocumentCommands::brushMenuForSubbar() { return brushMenuForSubbarWithCloseCallback(nullptr); }

std::shared_ptr<QXSuperMenu> QXDocumentCommands::brushMenuForSubbarWithCloseCallback(std::function<void()> callback)
{
    using namespace qxmaskmenus;
    // The two pen-pressure items come from the cached fields, so togglePenAdjust can update the
    // state of the very items shown in this menu.
    const auto model = mainModel();
    auto menu = std::make_shared<QXSuperMenu>();
    menu->setSettings(QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle());
    menu->addItem(headerItem(kBrushSettingsHeader));
    QXDocumentMenuItems::addItem(sizeSlider(model), menu.get());
    QXDocumentMenuItems::addItem(softnessSlider(model), menu.get());
    QXDocumentMenuItems::addItem(opacitySlider(model), menu.get());
    menu->addItem(QXSuperMenuItem::separatorItem());
    menu->addItem(headerItem(kPenPressureHeader));
    QXDocumentMenuItems::addItem(penAdjustRadiusItem(), menu.get());
    QXDocumentMenuItems::addItem(penAdjustOpacityItem(), menu.get());
    // The menu stores the close callback, so a strong pointer captured in it would make the menu
    // own itself and never be freed.
    std::weak_ptr<QXSuperMenu> weakMenu = menu;
    // `alive` expires together with this object, and the fields below may be touched only while it
    // holds. The caller's callback runs before that check, so a pushed toolbar button is released
    // even when the commands are already gone.
    menu->setCloseCallback([this, alive = std::weak_ptr<bool>(m_alive), weakMenu, callback] {
        if (callback)
            callback();
        if (alive.expired())
            return;
        m_penAdjustOpacityItem.reset();
        m_penAdjustRadiusItem.reset();
        if (const auto strong = weakMenu.lock())
            strong->setCloseCallback({});
    });
    return menu;
}

std::shared_ptr<QXSuperMenuItem> QXDocumentCommands::penAdjustItem(std::shared_ptr<QXSuperMenuItem>& field, qint64 mark)
{
    // `field` is one of the two member pointers, taken by reference so that the item made here is
    // stored. When no item can be made the field stays empty and the next call tries again.
    if (!field) {
        field = QXDocumentMenuItems::itemForMark(mainModel(), mark, QVariant());
        if (field)
            field->setState(mark == QXUIIdPenAdjustRadius ? penAdjustRadiusItemState() : penAdjustOpacityItemState());
    }
    return field;
}

std::shared_ptr<QXSuperMenuItem> QXDocumentCommands::penAdjustRadiusItem() { return penAdjustItem(m_penAdjustRadiusItem, QXUIIdPenAdjustRadius); }
std::shared_ptr<QXSuperMenuItem> QXDocumentCommands::penAdjustOpacityItem() { return penAdjustItem(m_penAdjustOpacityItem, QXUIIdPenAdjustOpacity); }

QXBaseSettings* QXDocumentCommands::penAdjustOfCurrentMode() const
{
    // The pointer does not own the settings; they belong to the app state, so callers use it at
    // once and don't store it. Null means the current mode has no pen-pressure flags, and the item
    // states then read 0.
    const auto state = appState();
    if (!state)
        return nullptr;
    switch (currentMode()) {
    case QXModeBrush: return &state->brushSettings();
    case QXModeClone: return &state->cloneAndStampSettings();
    default: return nullptr;
    }
}

int QXDocumentCommands::penAdjustRadiusItemState() const
{
    const QXBaseSettings* settings = penAdjustOfCurrentMode();
    return settings && settings->penAdjustRadius() ? 1 : 0;
}

int QXDocumentCommands::penAdjustOpacityItemState() const
{
    const QXBaseSettings* settings = penAdjustOfCurrentMode();
    return settings && settings->penAdjustOpacity() ? 1 : 0;
}

// ---------------------------------------------------------------- commands

std::shared_ptr<QXIPLayer> QXDocumentCommands::maskTargetLayer(const QVariant& object) const
{
    // An explicit layer always wins. Enable, clear, invert and delete use this fallback, while
    // fill, copy, paste and the luminosity mask take only the layer they are given.
    if (const auto layer = layerFromObject(object))
        return layer;
    const auto images = processor();
    if (!images)
        return nullptr;
    return images->editedLayer() ? images->editedLayer() : activeLayer();
}

bool QXDocumentCommands::reactionQXUIIdMaskSubbarMenu(const QVariant& object)
{
    auto menu = maskMenuForSubbar();
    QWidget* sender = senderWidget(object);
    if (!menu || !sender)
        return false;
    // The button may be destroyed while its menu is open. The weak pointer is then null, the
    // dynamic_cast gives null too, and the release is skipped.
    QPointer<QWidget> weakSender = sender;
    menu->setCloseCallback([weakSender] {
        if (auto* button = dynamic_cast<QXAbstractButton*>(weakSender.data()))
            button->setPushed(false);
    });
    // Without this member the local pointer would be the only owner here, and the menu could
    // vanish when the method returns.
    m_shownMenu = menu;
    menu->show(sender);
    return true;
}

bool QXDocumentCommands::reactionQXUIIdBrushSubbarMenu(const QVariant& object)
{
    QWidget* sender = senderWidget(object);
    QPointer<QWidget> weakSender = sender;
    // The callback releases the toolbar button that opened the menu;
    // brushMenuForSubbarWithCloseCallback then drops the pen-pressure items.
    auto menu = brushMenuForSubbarWithCloseCallback([weakSender] {
        if (auto* button = dynamic_cast<QXAbstractButton*>(weakSender.data()))
            button->setPushed(false);
    });
    if (!sender)
        return false;
    m_shownMenu = menu;
    menu->show(sender);
    return true;
}

bool QXDocumentCommands::reactionQXUIIdBrushContextMenu(const QVariant& object)
{
    // The argument is a map: "aView" holds the widget to open over and is required, "theEvent" an
    // optional position.
    const QVariantMap info = object.toMap();
    QWidget* view = senderWidget(info.value(QStringLiteral("aView")));
    if (!view)
        return false;
    auto menu = brushMenuForSubbar();
    m_shownMenu = menu;
    const QVariant event = info.value(QStringLiteral("theEvent"));
    // A value that converts to a point opens the menu there; an absent or different value leaves
    // the placement to the menu.
    if (event.canConvert<QPointF>())
        menu->show(view, event.toPointF());
    else
        menu->show(view);
    return true;
}

bool QXDocumentCommands::reactionQXUIIdMaskEnable(const QVariant& object)
{
    const auto layer = maskTargetLayer(object);
    if (!layer)
        return false;
    layer->setMaskEnabled(!layer->maskEnabled());
    return true;
}

bool QXDocumentCommands::reactionQXUIIdMaskShow(const QVariant&)
{
    const auto state = appState();
    if (!state)
        return false;
    // The flag lives in the brush settings, not in the layer, so the command ignores its argument.
    state->brushSettings().setShowMask(!state->brushSettings().showMask());
    return true;
}

bool QXDocumentCommands::reactionQXUIIdMaskClear(const QVariant& object)
{
    const auto layer = maskTargetLayer(object);
    const auto mask = layer ? layer->mask() : nullptr;
    if (!mask)
        return false;
    // False here, in contrast to the delete command, which passes true because the mask is about
    // to be removed.
    mask->clearMaskWithNextDelete(false);
    const auto images = processor();
    // Posted only for the layer being edited, so clearing another layer's mask leaves the gradient
    // tools as they are.
    if (images && layer == images->editedLayer())
        QXNotificationCenter::defaultCenter().post(kQXRadialGradientMaskClearNotification, appState().get());
    return true;
}

bool QXDocumentCommands::reactionQXUIIdMaskInvert(const QVariant& object)
{
    const auto layer = maskTargetLayer(object);
    const auto images = processor();
    // The base image layer keeps its mask as it is.
    if (!layer || (images && std::static_pointer_cast<QXIPLayer>(images->initialLayer()) == layer))
        return false;
    // A layer without a mask gives false, and no mask is created for it.
    if (const auto mask = layer->mask()) {
        mask->invertMask();
        return true;
    }
    return false;
}

bool QXDocumentCommands::reactionQXUIIdMaskFill(const QVariant& object)
{
    const auto layer = layerFromObject(object);
    const auto mask = layer ? layer->mask() : nullptr;
    if (!mask)
        return false;
    mask->fillMask();
    return true;
}

bool QXDocumentCommands::reactionQXUIIdMaskCopy(const QVariant& object)
{
    const auto images = processor();
    if (!images)
        return false;
    // True only says that a processor was there; the layer is passed on even when the object held
    // none. Paste, by contrast, returns the processor's own answer.
    images->copyMaskFromLayer(layerFromObject(object));
    return true;
}

bool QXDocumentCommands::reactionQXUIIdMaskPaste(const QVariant& object)
{
    const auto images = processor();
    return images && images->pasteMaskToLayer(layerFromObject(object));
}

bool QXDocumentCommands::reactionQXUIIdMaskDelete(const QVariant& object)
{
    const auto layer = maskTargetLayer(object);
    // The weak pointer is for the callback further down, and the locked one keeps the mask alive
    // through this method, even once the layer has let go of it.
    const std::weak_ptr<QXLayerMask> weakMask = layer ? layer->mask() : nullptr;
    const auto mask = weakMask.lock();
    if (!mask)
        return false;
    mask->clearMaskWithNextDelete(true);
    const auto images = processor();
    // The gradient tools drop their handles before the mask goes.
    if (images && layer == images->editedLayer())
        QXNotificationCenter::defaultCenter().post(kQXRadialGradientMaskClearNotification, appState().get());
    // Drawing is finished while the layer still has its mask; applying null below takes it away.
    mask->finishDrawing();
    // The callback marks the mask as deleted once the change is applied. It holds the mask weakly,
    // so it does not prolong its life.
    layer->applyMask(
        nullptr, whileAlive(weakMask, [](const auto& strong) { strong->updateMaskDeleted(true); }));
    return true;
}

bool QXDocumentCommands::togglePenAdjust(bool radius)
{
    // In a mode without pen-pressure settings nothing is toggled, but the item is still refreshed,
    // to 0.
    if (QXBaseSettings* settings = penAdjustOfCurrentMode()) {
        if (radius)
            settings->setPenAdjustRadius(!settings->penAdjustRadius());
        else
            settings->setPenAdjustOpacity(!settings->penAdjustOpacity());
    }
    // Runs after the toggle, so the state is read from the new value. An item made by this very
    // call already starts with it.
    if (const auto item = radius ? penAdjustRadiusItem() : penAdjustOpacityItem())
        item->setState(radius ? penAdjustRadiusItemState() : penAdjustOpacityItemState());
    return true;
}

bool QXDocumentCommands::reactionQXUIIdPenAdjustRadius(const QVariant&) { return togglePenAdjust(true); }
bool QXDocumentCommands::reactionQXUIIdPenAdjustOpacity(const QVariant&) { return togglePenAdjust(false); }

bool QXDocumentCommands::reactionQXUIIdMaskCreateLuminosity(const QVariant& object)
{
    const auto layer = layerFromObject(object);
    auto* document = dynamic_cast<QXDocument*>(mainModel().get());
    const auto state = appState();
    const auto images = processor();
    if (!layer || !document || !state || !images)
        return false;
    // The path runs from the innermost position outward: its last entry is the top-level index. An
    // empty path or a missing window ends the command before any progress is shown.
    const std::optional<QList<qint64>> path = document->indexPathForLayer(layer);
    QWidget* window = qobject_cast<QWidget*>(state->currentWindow.data());
    if (!path || path->isEmpty() || !window)
        return false;

    fireEvent(QXEditImageScreenAction::luminosityMaskCreation());
    QXProgress::beginProgressForWindow(window, QXSLocalization::localizedStringForKey(kCreatingLuminosityMaskTitle));
    // Shared by the callbacks below. The overlay ends when the mask has been applied or when the
    // last of them is dropped, so an early return needs no clean-up of its own.
    auto ending = std::make_shared<ProgressEnding>();
    ending->window = window;
    std::weak_ptr<bool> alive = m_alive;
    // Releases the processor copy held for the computation, but only while this object still
    // exists.
    ending->clear = whileAlive(alive, [this](const auto&) { m_createLuminosityMaskProcessor.reset(); });
    // Without an initial layer the processor never answers; the overlay must not stay.
    if (!images->initialLayer())
        return false;

    std::weak_ptr<QXMainModelProtocol> weakModel = mainModel();
    const QList<qint64> indexes = *path;
    // The callback keeps the layer alive and holds the model weakly. `this` may be used in it only
    // after `alive` has been checked.
    images->obtainCopyAndDisableShowMask(true, false, true, [this, alive, weakModel, layer, indexes, ending](std::shared_ptr<QXRavxProcessor> copy) {
        // Returning here gives up this callback's hold on `ending`, which is how a missing copy
        // still closes the overlay.
        if (!copy || alive.expired())
            return;
        // Held in a member so that the copy outlives this callback while the mask is computed;
        // `ending->clear` lets it go.
        m_createLuminosityMaskProcessor = copy;
        // The copy renders the image up to and including the chosen layer.
        const QList<std::shared_ptr<QXIPLayer>> top = copy->layers();
        // For the path {1, 4} this switches off top-level layers 5 and up. The loop below then
        // enters layer 4 and switches off its sublayers from 2 up, leaving sublayer 1 as the last
        // one rendered.
        for (qsizetype i = indexes.last() + 1; i < top.size(); ++i)
            top[i]->setEnabled(false);
        // An index beyond the copy's list gives null, which stops the walk below instead of
        // reading past the end.
        std::shared_ptr<QXIPLayer> level = indexes.last() < top.size() ? top[indexes.last()] : nullptr;
        // Starts at size - 2 because the last entry was used above. A path with one entry gives
        // -1, so the loop is skipped for a top-level layer.
        for (qsizetype k = indexes.size() - 2; k >= 0 && level; --k) {
            const auto& subs = level->layers();
            for (qsizetype i = indexes[k] + 1; i < subs.size(); ++i)
                subs[i]->setEnabled(false);
            level = indexes[k] < subs.size() ? subs[indexes[k]] : nullptr;
        }
        copy->obtainLuminosityMask(
            whileAlive(weakModel, [layer, ending](const auto& model, std::shared_ptr<QXIPMask> mask) {
                // The history step comes after this check, so a render that yields no mask leaves
                // no entry behind.
                if (!mask)
                    return;
                if (const auto history = model->historyManager())
                    history->registerHistoryWithActionName(kLuminosityMaskCreatedActionName);
                // The overlay stays up until the layer reports the mask as applied, not merely
                // computed. The mask goes to the original layer, not to its counterpart in the
                // copy.
                layer->applyMask(mask, [ending] { ending->end(); });
            }));
    }, false);
    return true;
}
