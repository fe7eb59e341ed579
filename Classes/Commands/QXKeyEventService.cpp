/*
 * Turns a key press into an editor command. The static entry points check the window and keyboard
 * focus, then a short-lived service object offers the key to the model's reaction and, if that
 * declines, picks action methods by character. Each action tests its own modifiers and reports
 * whether it used the key, which lets two actions share a character through a short-circuit "or".
 * The service holds the model weakly, while handlingUnicodeValues keeps it locked for as long as
 * the actions run. Mode changes are made as a transitStart followed by a transitRelease.
 */
#include "Classes/Commands/QXKeyEventService.h"

#include "Classes/Commands/QXCommandObjects.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Commands/QXUserInterfaceService.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Keys/QXUnicodeService.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

constexpr quint64 kNone = QXUIConst::kNoModifier;
constexpr quint64 kShift = QXUIConst::kShift;
constexpr quint64 kCommand = QXUIConst::kCommand;
constexpr quint64 kCommandShift = QXUIConst::kCommandShift;
constexpr quint64 kFunction = QXUIConst::kFunctionKey;

// Line edits and spin boxes count as input even when read-only, whereas the two multi-line editors
// count only while they can be edited. A read-only text view with focus therefore does not block
// shortcuts.
bool isTextInput(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return false;
}

QString holdTag(const char* operation, int line)
{
    return QStringLiteral("[QXKeyEventService %1]:%2").arg(QLatin1String(operation)).arg(line);
}

} // namespace

// ---------------------------------------------------------------- entry

bool QXKeyEventService::executeWithMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel,
                                             const QXUnicodeValues& values)
{
    if (!mainModel)
        return false;
    const auto state = mainModel->appState();
    if (!state)
        return false;
    // Both the active-window and the focus test are skipped when the state has no widget as its
    // window.
    if (auto* window = qobject_cast<QWidget*>(state->currentWindow.data())) {
        if (window != QApplication::activeWindow())
            return false;
        // Typing into a text field never runs commands.
        if (isTextInput(QApplication::focusWidget()))
            return false;
    }
    // The service lives only for this one key; the caller's shared pointer keeps the model alive
    // behind its weak one.
    QXKeyEventService service(mainModel);
    return service.handlingUnicodeValues(values);
}

// A null event is reported as unhandled and is never converted.
bool QXKeyEventService::executeWithMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel, const QKeyEvent* event)
{
    return event && executeWithMainModel(mainModel, QXUnicodeService::unicodeValuesForEvent(event));
}

// '+' and '=' are separate entries, so either character is accepted with Command.
const QList<QXUnicodeValues>& QXKeyEventService::allowedUnicodeValues()
{
    static const QList<QXUnicodeValues> allowed {
        QXMakeUnicodeValues('i', kNone),    QXMakeUnicodeValues('+', kCommand), QXMakeUnicodeValues('=', kCommand),
        QXMakeUnicodeValues('-', kCommand), QXMakeUnicodeValues('0', kCommand), QXMakeUnicodeValues('1', kCommand),
    };
    return allowed;
}

bool QXKeyEventService::imageFullScreenAllowedUnicodeValues(const QXUnicodeValues& values)
{
    return allowedUnicodeValues().contains(values);
}

// Outside plug-in mode the owner is not consulted. Among plug-in hosts, only Photoshop and
// Photoshop Elements rule cropping out.
bool QXKeyEventService::cropModeAllowedForHost(const QXSPluginModeManager& pluginMode)
{
    if (!pluginMode.isPluginMode())
        return true;
    return pluginMode.pluginOwner() != QXSPluginModeManager::Photoshop
        && pluginMode.pluginOwner() != QXSPluginModeManager::PhotoshopElements;
}

QXKeyEventService::QXKeyEventService(const std::shared_ptr<QXMainModelProtocol>& mainModel)
    : m_mainModel(mainModel)
{
}

bool QXKeyEventService::handlingUnicodeValues(const QXUnicodeValues& values)
{
    // This local lock keeps the model alive until the chosen action returns, and the state check
    // covers the actions as well. Several of them lock the model again and use it without testing
    // it, so they depend on being called from here.
    const auto model = m_mainModel.lock();
    const auto state = model ? model->appState() : nullptr;
    if (!state)
        return false;
    if (QXProgress::isProgressActive(qobject_cast<QWidget*>(state->currentWindow.data())))
        return false;
    if (state->currentMode() == QXModeOnboarding)
        return false;
    auto& rules = QXUserInterfaceService::sharedInstance();
    const qint64 mark = rules.markForUnicodeValues(values);
    // The reaction goes first, so a shortcut it accepts never reaches the character switch,
    // whatever the behavior rule says.
    if (const auto reaction = model->reaction(); reaction && reaction->reactionMark(mark))
        return true;
    const auto behavior = rules.behaviorForUnicodeValues(values, state->currentMode());
    // Only an explicit disabled rule stops the key here; having no rule for it lets the switch go
    // ahead.
    if (behavior && !behavior->enable)
        return false;
    // Characters from 0x8000 up match nothing.
    switch (qint16(values.character)) {
    case 28:
    case 29:
    case 30:
    // The layer action takes only 30 and 31 with Shift, so the rest of these codes and modifiers
    // fall to the preset action.
    case 31: return selectLayersActionForUnicodeValues(values) || selectPresetActionForUnicodeValues(values);
    case 9: return showHidePanelsActionForUnicodeValues(values);
    case ' ': return quickPreviewActionForUnicodeValues(values);
    case '/': return showMaskActionForUnicodeValues(values);
    case ';': return compareActionForUnicodeValues(values);
    case '[':
    case ']':
    case '{':
    // brushAction declines Command in every mode, and that is how Command with a bracket gets
    // through to rotation.
    case '}': return brushActionForUnicodeValues(values) || rotateActionForUnicodeValues(values);
    case 'b': return batchProcessingActionForUnicodeValues(values) || drawingModeActionForUnicodeValues(values);
    case 'c': return cropModeActionForUnicodeValues(values);
    case 'd': return denoiseModeActionForUnicodeValues(values);
    case 'e': return eraseModeActionForUnicodeValues(values);
    case 'f': return imageFullScreenActionForUnicodeValues(values);
    case 'g': return gradientModeActionForUnicodeValues(values);
    // The modifiers keep the two apart: a plain key toggles the image info, and Command inverts
    // the mask.
    case 'i': return infoActionForUnicodeValues(values) || invertMaskActionForUnicodeValues(values);
    // A plain key toggles the clipping display, and Command goes on to clone mode.
    case 'j': return showHideClippingActionForUnicodeValues(values) || cloneModeActionForUnicodeValues(values);
    case 'r': return radialGradientModeActionForUnicodeValues(values);
    case 's': return exportToImageActionForUnicodeValues(values);
    case 't': return transformModeActionForUnicodeValues(values);
    case 'u': return uiConfiguratorActionForUnicodeValues(values);
    case 'w': return pipetteActionForUnicodeValues(values);
    case 'z': return undoRedoActionForUnicodeValues(values);
    default: return false;
    }
}

// Refusing in these modes leaves the key unhandled and the state untouched. Otherwise the start
// has to come before the release, and the two stay paired so that no started transition is left
// held by this call.
bool QXKeyEventService::switchToMode(quint64 mode)
{
    const auto model = m_mainModel.lock();
    const auto state = model ? model->appState() : nullptr;
    if (!state || state->isCurrentMode({ QXModeTransit, QXModeLoad, QXModeOnboarding, QXModeHDRMerge }))
        return false;
    state->transitStart(mode);
    state->transitRelease(holdTag(__func__, __LINE__));
    return true;
}

// ---------------------------------------------------------------- actions

bool QXKeyEventService::selectLayersActionForUnicodeValues(const QXUnicodeValues& values)
{
    // Shift is tested as a bit, so extra modifiers alongside it are accepted. The preset action
    // below instead wants exactly the function flag.
    if ((values.character != 30 && values.character != 31) || !(values.modifierFlags & kShift))
        return false;
    const auto model = m_mainModel.lock();
    QXNotificationCenter::defaultCenter().post(QXKeyUpOrDownArrowDidPressNotification, model->appState().get(),
        { { QXNotificationUserInfoNSEventKeyCode, quint16(values.character) } });
    return true;
}

bool QXKeyEventService::selectPresetActionForUnicodeValues(const QXUnicodeValues& values)
{
    const auto model = m_mainModel.lock();
    const auto state = model->appState();
    if (values.modifierFlags != kFunction || !state->isPresetsVisible())
        return false;
    // The payload is a direction flag: code 28 sends true, and the other codes send false.
    QXNotificationCenter::defaultCenter().post(QXKeyLeftOrRightArrowDidPressNotification, state.get(),
        { { kQXNotificationUserInfo, values.character == 28 } });
    return true;
}

bool QXKeyEventService::showHidePanelsActionForUnicodeValues(const QXUnicodeValues& values)
{
    if (values.modifierFlags != kNone)
        return false;
    // The app state is the sender, so an observer that filters by sender has to register for that
    // object.
    QXNotificationCenter::defaultCenter().post(kQXKeyTABDidClickNotification, m_mainModel.lock()->appState().get());
    return true;
}

bool QXKeyEventService::showMaskActionForUnicodeValues(const QXUnicodeValues& values)
{
    const auto state = m_mainModel.lock()->appState();
    if (values.modifierFlags != kNone || !state->isCurrentMode({ 1, 9, 10, 100, 200 }))
        return false;
    // The flag lives in the brush settings in each of the accepted modes, so the toggle carries
    // over from one to another.
    auto& brush = state->brushSettings();
    brush.setShowMask(!brush.showMask());
    return true;
}

bool QXKeyEventService::compareActionForUnicodeValues(const QXUnicodeValues& values)
{
    const auto state = m_mainModel.lock()->appState();
    if (values.modifierFlags != kNone || !state->isCurrentMode({ QXModeHand, QXModeDenoise }))
        return false;
    QXNotificationCenter::defaultCenter().post(QXKeySemicolonDidPressNotification, state.get());
    return true;
}

bool QXKeyEventService::brushActionForUnicodeValues(const QXUnicodeValues& values)
{
    const auto state = m_mainModel.lock()->appState();
    // "]" and "}" step up, "[" and "{" down (the brace is the bracket with bit 0x20).
    const qint64 step = (values.character | 0x20) == '}' ? 1 : -1;
    // An unmodified key changes the radius, and Shift changes softness or, for dodge and burn,
    // strength. Any other modifier changes nothing and returns false, leaving the key to
    // rotateAction.
    const bool plain = values.modifierFlags == kNone;
    const bool shifted = values.modifierFlags == kShift;
    switch (state->currentMode()) {
    case QXModeBrush:
        if (plain)
            state->brushSettings().changeBrushRadiusWithStep(double(step));
        else if (shifted)
            state->brushSettings().changeSoftnessWithStep(double(step));
        return plain || shifted;
    case QXModeClone:
        if (plain)
            state->cloneAndStampSettings().changeCloneBrushRadiusWithStep(step);
        else if (shifted)
            state->cloneAndStampSettings().changeCloneSoftnessWithStep(step);
        return plain || shifted;
    case QXModeErase:
        // Erase has no Shift variant, so a shifted bracket is reported as unhandled in this mode.
        if (plain)
            state->eraseSettings().changeEraseBrushRadiusWithStep(step);
        return plain;
    case QXModeDodgeBurn: {
        // These settings can be absent, unlike the other three, which are used directly.
        const auto dodgeBurn = state->dodgeBurnSettings();
        if (!dodgeBurn)
            return false;
        if (plain)
            dodgeBurn->changeBrushRadiusWithStep(step);
        else if (shifted)
            dodgeBurn->changeStrengthWithStep(step);
        return plain || shifted;
    }
    default:
        return false;
    }
}

bool QXKeyEventService::rotateActionForUnicodeValues(const QXUnicodeValues& values)
{
    const auto model = m_mainModel.lock();
    const auto state = model->appState();
    const auto images = model->imageProcessor();
    // Exactly Command is required, so adding Shift prevents the rotation.
    if (values.modifierFlags != kCommand || !images || !state->isCurrentMode({ 1, 2, 100, 200, 7 }))
        return false;
    // "[" turns counter-clockwise, every other bracket or brace clockwise.
    images->rotateFlip(values.character == '[' ? 0 : 1);
    return true;
}

// Shared gate for the brush, gradient and radial keys: no modifier, a processor present, and an
// active layer that canEditLayer accepts. The mode is switched only after all three hold, so a
// refused layer leaves the current tool in place.
bool QXKeyEventService::modeSwitchWhenEditable(const QXUnicodeValues& values, quint64 mode)
{
    const auto images = m_mainModel.lock()->imageProcessor();
    if (values.modifierFlags != kNone || !images
        || !images->canEditLayer(std::dynamic_pointer_cast<QXIPLayer>(images->activeLayer())))
        return false;
    return switchToMode(mode);
}

bool QXKeyEventService::drawingModeActionForUnicodeValues(const QXUnicodeValues& values)
{
    return modeSwitchWhenEditable(values, QXModeBrush);
}

bool QXKeyEventService::gradientModeActionForUnicodeValues(const QXUnicodeValues& values)
{
    return modeSwitchWhenEditable(values, QXModeGradient);
}

bool QXKeyEventService::radialGradientModeActionForUnicodeValues(const QXUnicodeValues& values)
{
    return modeSwitchWhenEditable(values, QXModeRadial);
}

// The modifier test has to stand first, because switchToMode changes the state as soon as it is
// called. The clone, erase and denoise actions below rely on the same order.
bool QXKeyEventService::transformModeActionForUnicodeValues(const QXUnicodeValues& values)
{
    return values.modifierFlags == kCommand && switchToMode(QXModeTransform);
}

bool QXKeyEventService::cloneModeActionForUnicodeValues(const QXUnicodeValues& values)
{
    return values.modifierFlags == kCommand && switchToMode(QXModeClone);
}

bool QXKeyEventService::eraseModeActionForUnicodeValues(const QXUnicodeValues& values)
{
    return values.modifierFlags == kCommand && switchToMode(QXModeErase);
}

bool QXKeyEventService::denoiseModeActionForUnicodeValues(const QXUnicodeValues& values)
{
    return values.modifierFlags == kCommand && switchToMode(QXModeDenoise);
}

bool QXKeyEventService::cropModeActionForUnicodeValues(const QXUnicodeValues& values)
{
    // The host is asked before the switch, so a host that rules cropping out never sees the mode
    // change begin.
    return values.modifierFlags == kNone && cropModeAllowedForHost(QXSPluginModeManager::sharedManager())
        && switchToMode(QXModeCrop);
}

bool QXKeyEventService::invertMaskActionForUnicodeValues(const QXUnicodeValues& values)
{
    const auto model = m_mainModel.lock();
    // Tests the character, model and state itself, so it does not depend on the checks made by the
    // key switch.
    if (values.character != 'i' || values.modifierFlags != kCommand || !model || !model->appState()
        || model->appState()->currentMode() != QXModeBrush)
        return false;
    const auto processor = model->imageProcessor();
    // Works on the edited layer, whereas modeSwitchWhenEditable asks about the active one. Without
    // a processor, layer or mask the key stays unhandled.
    const auto layer = processor ? processor->editedLayer() : nullptr;
    const auto mask = layer ? layer->mask() : nullptr;
    if (!mask)
        return false;
    mask->invertMask();
    return true;
}

bool QXKeyEventService::imageFullScreenActionForUnicodeValues(const QXUnicodeValues& values)
{
    const auto model = m_mainModel.lock();
    return values.character == 'f' && values.modifierFlags == kNone && model
        && toggleFullScreenPreview(*model, holdTag(__func__, __LINE__));
}

// Works only from hand or brush mode and always ends in a switch to hand. Leaving the preview does
// not bring brush mode back: the second press finds hand mode, selects it again and only flips the
// flag. The tag comes from the caller so that the release is labelled with the operation that
// asked for it.
bool QXKeyEventService::toggleFullScreenPreview(QXMainModelProtocol& model, const QString& tag)
{
    const auto state = model.appState();
    if (!state || !state->isCurrentMode({ QXModeHand, QXModeBrush }))
        return false;
    // A sheet is a window-modal dialog shown on the window.
    if (const auto* window = qobject_cast<QWidget*>(state->currentWindow.data())) {
        // Only direct children are looked at, and one blocks the toggle only if it is a window,
        // visible and window-modal all at once. Nothing has been changed yet at this point, so
        // returning false leaves mode and preview as they were.
        for (const QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isWindow() && child->isVisible() && child->windowModality() == Qt::WindowModal)
                return false;
    }
    // The mode is switched before the flag is flipped, so the preview does not begin with the
    // brush still selected.
    state->transitStart(QXModeHand);
    state->transitRelease(tag);
    state->setImageFullScreen(!state->isImageFullScreen());
    return true;
}

bool QXKeyEventService::infoActionForUnicodeValues(const QXUnicodeValues& values)
{
    if (values.modifierFlags != kNone)
        return false;
    const auto state = m_mainModel.lock()->appState();
    state->setImageInfoAvailable(!state->isImageInfoAvailable());
    return true;
}

bool QXKeyEventService::showHideClippingActionForUnicodeValues(const QXUnicodeValues& values)
{
    if (values.modifierFlags != kNone)
        return false;
    const auto state = m_mainModel.lock()->appState();
    state->setClippedPixelsShown(!state->isClippedPixelsShown());
    return true;
}

bool QXKeyEventService::pipetteActionForUnicodeValues(const QXUnicodeValues& values)
{
    if (values.modifierFlags != kNone)
        return false;
    // The sender is the document object, not the app state used by the other notifications here.
    QXNotificationCenter::defaultCenter().post(kQXPipetSwitchNotification, m_mainModel.lock()->documentObject());
    return true;
}

bool QXKeyEventService::undoRedoActionForUnicodeValues(const QXUnicodeValues& values)
{
    // The comparison is exact, so a further modifier on top of Command or Command with Shift makes
    // the key unhandled.
    if (values.modifierFlags != kCommand && values.modifierFlags != kCommandShift)
        return false;
    const auto history = m_mainModel.lock()->historyManager();
    if (!history)
        return false;
    // Command with Shift redoes, and Command alone undoes. Once a history manager exists the key
    // counts as used, even if there was nothing left to undo or redo.
    if (values.modifierFlags == kCommandShift)
        history->redo();
    else
        history->undo();
    return true;
}
