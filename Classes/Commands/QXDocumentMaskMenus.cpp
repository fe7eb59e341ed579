/*
 * Builds the mask menus and the value sliders for layer masks and brush tools. A menu starts as a
 * list of marks and separator strings, which the longer editMaskMenu walks in order, asking
 * QXDocumentMenuItems for ordinary rows and the two layer slider functions for density and
 * feather. A slider carries two callbacks, one copying the model's value into the control and one
 * writing a changed value back, and the first is run once before the slider is returned. The
 * callbacks hold the layer or app state weakly, so an open menu does not keep a document's objects
 * alive.
 */
#include "Classes/Commands/QXDocumentMaskMenus.h"

#include "Classes/Commands/QXCommandObjects.h"
#include "Classes/Commands/QXDocumentMenuItems.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXModes.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/UI/Common/QXMenuItemSlider.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuItemSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

namespace qxmaskmenus {

namespace {

// A missing processor or layer counts as not top level, which leaves Show Mask out of the menu.
bool isTopLevel(const QXRavxProcessor* processor, const std::shared_ptr<QXIPLayer>& layer)
{
    return processor && layer && processor->layers().contains(layer);
}

// Returns null for an unknown type, and editMaskMenu passes that on as no menu at all.
std::shared_ptr<QXSuperMenu> menuOfType(qint64 type)
{
    auto menu = std::make_shared<QXSuperMenu>();
    switch (type) {
    case 0:
        break; // the plain menu of the menu bar
    case 1:
        menu->setSettings(QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle());
        break;
    case 2:
        menu->setSettings(QXSuperMenuSettingsApplicationStyle::applicationToolBarStyleWithArrowUp());
        break;
    default:
        QXLOG(QStringLiteral("Could you please implement other cases"));
        return nullptr;
    }
    return menu;
}

// The settings of the brush tool of the current mode: brush (1) or clone and stamp (3).
QXBaseSettings* brushToolSettings(QXAppStateService& state)
{
    // The pointer is borrowed from the state and must not be deleted. Null means that the mode has
    // no sliders here, and brushSlider then returns nothing.
    switch (state.currentMode()) {
    case QXModeBrush:
        return &state.brushSettings();
    case QXModeClone:
        return &state.cloneAndStampSettings();
    default:
        return nullptr;
    }
}

// Leaves the value unset; the caller has to install updateValueBlock and run it.
std::shared_ptr<QXMenuItemSlider> slider(const QString& title, quint64 type, QXSliderValues range)
{
    auto item = std::make_shared<QXMenuItemSlider>();
    item->sliderTitle = title;
    item->sliderType = type;
    item->sliderParam = range;
    return item;
}

// Each bound becomes a whole number before it is multiplied: with factor 2, a maximum of 50 gives
// 100, while a bound of 2.5 would give 4, not 5.
QXSliderValues rangeOf(QXBaseSettings::ValueTriple triple, int factor = 1)
{
    return { qint64(triple.minimum) * factor, qint64(triple.maximum) * factor, qint64(triple.defaultValue) * factor };
}

// Brush and clone settings share one shape without a shared interface for these three.
template <class F> auto withSettings(QXBaseSettings* settings, F&& f)
{
    // Needs a non-null pointer to one of the two classes, because whatever is not QXBrushSettings
    // is cast to the clone settings without a check. Both returns must deduce the same type, so f
    // has to yield one type for either class.
    if (auto* brush = dynamic_cast<QXBrushSettings*>(settings))
        return f(*brush);
    return f(*static_cast<QXCloneAndStampSettings*>(settings));
}

} // namespace

QVariantList editMaskItemsForType(qint64 type, bool topLevelLayer)
{
    if (type == 0)
        return { QXUIIdMaskFill, QXUIIdMaskCopy, QXUIIdMaskPaste };
    QVariantList items { QXUIIdMaskFill, QXUIIdMaskInvert, QXUIIdMaskClear, kQXMaskMenuSeparator, QXUIIdMaskCopy, QXUIIdMaskPaste };
    // Type 2 stops at Paste even for a top-level layer, so it gets six entries where type 1 gets
    // eight.
    if (type == 1 && topLevelLayer)
        items << kQXMaskMenuSeparator << QXUIIdMaskShow;
    return items;
}

std::shared_ptr<QXSuperMenu> editMaskMenu(const std::shared_ptr<QXMainModelProtocol>& mainModel,
                                          const std::shared_ptr<QXIPLayer>& layer, qint64 type, const QVariantList& items)
{
    auto menu = menuOfType(type);
    if (!menu)
        return nullptr;
    // Without a layer the rows carry an invalid QVariant; mark rows can still be built, but the
    // sliders are left out.
    const QVariant object = layer ? qxcommands::objectForLayer(std::static_pointer_cast<QXLayerProtocol>(layer)) : QVariant();
    for (const QVariant& entry : items) {
        // Strings must be caught before the number conversion, since the separator text would
        // convert to 0 and be taken for mark 0. A string other than the separator is skipped.
        if (entry.typeId() == QMetaType::QString) {
            if (entry.toString() == kQXMaskMenuSeparator)
                menu->addItem(QXSuperMenuItem::separatorItem());
            continue;
        }
        const qint64 mark = entry.toLongLong();
        // The sliders do not go through itemForMark, so the validator's hidden and title checks do
        // not apply to them. addItem drops the null they return when there is no layer.
        if (mark == QXUIIdMaskFeather)
            QXDocumentMenuItems::addItem(featherSliderForLayer(layer), menu.get());
        else if (mark == QXUIIdMaskDensity)
            QXDocumentMenuItems::addItem(densitySliderForLayer(layer), menu.get());
        else
            QXDocumentMenuItems::addItem(QXDocumentMenuItems::itemForMark(mainModel, mark, object), menu.get());
    }
    return menu;
}

std::shared_ptr<QXSuperMenu> editMaskMenu(const std::shared_ptr<QXMainModelProtocol>& mainModel,
                                          const std::shared_ptr<QXIPLayer>& layer, qint64 type)
{
    const auto processor = mainModel ? mainModel->imageProcessor() : nullptr;
    return editMaskMenu(mainModel, layer, type, editMaskItemsForType(type, isTopLevel(processor.get(), layer)));
}

std::shared_ptr<QXSuperMenu> maskMenuForSubbar(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    const auto processor = mainModel ? mainModel->imageProcessor() : nullptr;
    const auto layer = processor ? processor->editedLayer() : nullptr;
    // The list is written out here instead of coming from editMaskItemsForType, so Show Mask is
    // offered for nested layers too. Type 1 is then passed only for the toolbar style.
    QVariantList items { QXUIIdMaskFill, QXUIIdMaskInvert, QXUIIdMaskClear, kQXMaskMenuSeparator,
                         QXUIIdMaskCopy, QXUIIdMaskPaste, kQXMaskMenuSeparator, QXUIIdMaskShow };
    const auto state = mainModel->appState();
    if (state && state->currentMode() == QXModeBrush)
        items << kQXMaskMenuSeparator << QXUIIdMaskDensity << QXUIIdMaskFeather;
    return editMaskMenu(mainModel, layer, 1, items);
}

std::shared_ptr<QXMenuItemSlider> densitySliderForLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    if (!layer)
        return nullptr;
    auto item = slider(QStringLiteral("Density"), 0, { 0, 100, 0 });
    item->setRepresentedObject(qxcommands::objectForLayer(std::static_pointer_cast<QXLayerProtocol>(layer)));
    std::weak_ptr<QXIPLayer> weak = layer;
    // A shared pointer to the item inside its own callback would form a cycle and the item would
    // never be freed, so the callback holds a plain pointer. It must therefore not be run after
    // the item is gone.
    QXMenuItemSlider* raw = item.get();
    // The mask is fetched again on each call because the layer may gain, lose or replace it while
    // the slider exists. With no mask, the slider keeps the value it had.
    item->updateValueBlock = whileAlive(weak, [raw](const auto& strong) {
        if (strong->mask())
            raw->sliderValue = strong->mask()->density();
    });
    // Writes to whichever mask the layer has at that moment, and does nothing once the layer or
    // mask is gone. The empty result means no cursor is asked for.
    item->didChangeBlock = [weak](double value) -> std::optional<QCursor> {
        if (const auto strong = weak.lock(); strong && strong->mask())
            strong->mask()->setDensity(value);
        return std::nullopt;
    };
    item->updateValueBlock();
    return item;
}

std::shared_ptr<QXMenuItemSlider> featherSliderForLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    if (!layer)
        return nullptr;
    auto item = slider(QStringLiteral("Feather"), 1, { 0, 100, 0 });
    item->setRepresentedObject(qxcommands::objectForLayer(std::static_pointer_cast<QXLayerProtocol>(layer)));
    auto formatter = std::make_shared<QXSIntegerFormatter>();
    // This multiplier belongs to the displayed number; reading and writing the feather below use a
    // factor of 10.
    formatter->setMultiplier(kFeatherFormatterMultiplier);
    item->setNumberFormatter(formatter);
    std::weak_ptr<QXIPLayer> weak = layer;
    QXMenuItemSlider* raw = item.get();
    // The slider runs at a tenth of the stored feather: a stored 250 shows as 25, and moving the
    // slider to 30 stores 300. The two factors must stay each other's inverse, or the value would
    // drift with each refresh and change.
    item->updateValueBlock = whileAlive(weak, [raw](const auto& strong) {
        if (strong->mask())
            raw->sliderValue = strong->mask()->feather() / 10.0;
    });
    item->didChangeBlock = [weak](double value) -> std::optional<QCursor> {
        if (const auto strong = weak.lock(); strong && strong->mask())
            strong->mask()->setFeather(value * 10.0);
        return std::nullopt;
    };
    item->updateValueBlock();
    return item;
}

namespace {

using SettingsRead = std::function<double(QXBaseSettings&)>;
using SettingsWrite = std::function<void(QXBaseSettings&, double)>;

// A slider over the brush tool settings of the mode the menu is built in; nothing outside
// the brush and clone modes. The settings are looked up again at each refresh and change.
std::shared_ptr<QXMenuItemSlider> brushSlider(const std::shared_ptr<QXMainModelProtocol>& mainModel, const QString& title,
                                              const std::function<QXSliderValues(QXBaseSettings&)>& range,
                                              SettingsRead read, SettingsWrite write, std::optional<QCursor> cursor)
{
    const auto state = mainModel ? mainModel->appState() : nullptr;
    QXBaseSettings* settings = state ? brushToolSettings(*state) : nullptr;
    if (!settings)
        return nullptr;
    // The range is read once, when the slider is built, unlike the value.
    auto item = slider(title, 0, range(*settings));
    QXMenuItemSlider* raw = item.get();
    std::weak_ptr<QXAppStateService> weakState = state;
    // The mode is fixed at this point, so a slider built in brush mode goes on editing the brush
    // settings even if the user switches to clone while it exists.
    const quint64 mode = state->currentMode();
    const auto settingsOfMode = [weakState, mode]() -> QXBaseSettings* {
        const auto s = weakState.lock();
        if (!s)
            return nullptr;
        // Anything but brush can only mean clone here, as brushToolSettings has already turned the
        // other modes away. The cast gives both branches a common pointer type.
        return mode == QXModeBrush ? static_cast<QXBaseSettings*>(&s->brushSettings()) : &s->cloneAndStampSettings();
    };
    item->updateValueBlock = [settingsOfMode, read, raw] {
        if (QXBaseSettings* current = settingsOfMode())
            raw->sliderValue = read(*current);
    };
    // The cursor is returned even when the state is gone and nothing was written.
    item->didChangeBlock = [settingsOfMode, write, cursor](double value) -> std::optional<QCursor> {
        if (QXBaseSettings* current = settingsOfMode())
            write(*current, value);
        return cursor;
    };
    item->updateValueBlock();
    return item;
}

} // namespace

// A radius of 25 shows as 50, and moving the slider to 80 stores a radius of 40. The range, read
// and write functions must all keep the same factor of two.
std::shared_ptr<QXMenuItemSlider> sizeSlider(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // The slider shows the diameter: every bound is twice the radius's.
    return brushSlider(
        mainModel, QStringLiteral("Size"), [](QXBaseSettings& t) { return rangeOf(t.sizeValues(), 2); },
        [](QXBaseSettings& t) { return withSettings(&t, [](auto& s) { return s.brushRadius() * 2; }); },
        [](QXBaseSettings& t, double v) { withSettings(&t, [v](auto& s) { s.setBrushRadius(v / 2); return 0; }); },
        std::nullopt);
}

// Range and value pass through unscaled in both directions.
std::shared_ptr<QXMenuItemSlider> softnessSlider(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    return brushSlider(
        mainModel, QStringLiteral("Softness"), [](QXBaseSettings& t) { return rangeOf(t.softnessValues()); },
        [](QXBaseSettings& t) { return withSettings(&t, [](auto& s) { return s.softness(); }); },
        [](QXBaseSettings& t, double v) { withSettings(&t, [v](auto& s) { s.setSoftness(v); return 0; }); },
        std::nullopt);
}

// Unlike size and softness, each change also hands back an arrow cursor.
std::shared_ptr<QXMenuItemSlider> opacitySlider(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    return brushSlider(
        mainModel, QStringLiteral("Opacity"), [](QXBaseSettings& t) { return rangeOf(t.opacityValues()); },
        [](QXBaseSettings& t) { return withSettings(&t, [](auto& s) { return s.opacity(); }); },
        [](QXBaseSettings& t, double v) { withSettings(&t, [v](auto& s) { s.setOpacity(v); return 0; }); },
        QCursor(Qt::ArrowCursor));
}

// Disabled so that the title cannot be chosen like a command.
std::shared_ptr<QXSuperMenuItem> headerItem(const QString& title)
{
    auto item = std::make_shared<QXAppStyleMenuItem>(title);
    item->setEnabled(false);
    return item;
}

} // namespace qxmaskmenus
