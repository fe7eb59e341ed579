/*
 * Answers what the interface asks about a command's mark: its title, its key, and whether it is
 * hidden, enabled or changes the mode. Calls that name no mode fill in the current one and then
 * take the same path as those that do. Hidden and mode-change answers come straight from the
 * shared rules, while titles and keys come from two helpers without state of their own. The
 * enabled answer takes two steps: the rules decide first, and then a live check looks at the
 * document's layers, history, zoom and brush limits. Nothing is cached here, so an answer holds
 * only for the moment it is given.
 */
#include "Classes/Commands/QXUIValidator.h"

#include "Classes/Commands/QXCommandObjects.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Commands/QXUserInterfaceService.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Keys/QXLocalizedKeyEquivalent.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

using namespace qxcommands;

namespace {

// The rules are one shared object, so validators of different documents get their rule answers
// from the same place. What depends on a document belongs in liveCheck.
QXUserInterfaceService& rules()
{
    return QXUserInterfaceService::sharedInstance();
}

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

} // namespace

// ---------------------------------------------------------------- titles and keys

std::optional<QString> QXUIValidator::titleMark(qint64 mark)
{
    return titleMarkWithObject(mark, QVariant());
}

std::optional<QString> QXUIValidator::titleMarkWithObject(qint64 mark, const QVariant& object)
{
    // The helper gets a plain pointer, which may be null, and uses it only during the call.
    return QXUIValidatorTitle::titleMark(mark, currentMode(), mainModel().get(), object);
}

std::optional<QString> QXUIValidator::titleMarkForMode(qint64 mark, quint64 mode)
{
    return QXUIValidatorTitle::titleMark(mark, mode, mainModel().get(), QVariant());
}

std::optional<QString> QXUIValidator::keyEquivalentMark(qint64 mark)
{
    return QXUIValidatorKeyEquivalent::keyEquivalentMark(mark, currentMode());
}

std::optional<QString> QXUIValidator::keyEquivalentMarkForMode(qint64 mark, quint64 mode)
{
    return QXUIValidatorKeyEquivalent::keyEquivalentMark(mark, mode);
}

// ---------------------------------------------------------------- rules

bool QXUIValidator::changeModeMark(qint64 mark)
{
    return changeModeMarkForMode(mark, currentMode());
}

bool QXUIValidator::changeModeMarkForMode(qint64 mark, quint64 mode)
{
    return rules().changedMode(mark, mode);
}

bool QXUIValidator::hiddenMark(qint64 mark)
{
    return hiddenMarkForMode(mark, currentMode());
}

bool QXUIValidator::hiddenMarkForMode(qint64 mark, quint64 mode)
{
    return rules().hidden(mark, mode);
}

bool QXUIValidator::enabledMark(qint64 mark)
{
    return enabledMarkForMode(mark, currentMode(), QVariant());
}

bool QXUIValidator::enabledMarkWithObject(qint64 mark, const QVariant& object)
{
    return enabledMarkForMode(mark, currentMode(), object);
}

bool QXUIValidator::enabledMarkForMode(qint64 mark, quint64 mode, const QVariant& object)
{
    // Also NO for a hidden mark and for -1.
    if (!rules().enabled(mark, mode))
        return false;
    // The live check runs only for a mark the rules allow, so it can turn a command off but never
    // bring back one the rules refuse.
    return liveCheck(mark, object);
}

// ---------------------------------------------------------------- live checks

bool QXUIValidator::liveCheck(qint64 mark, const QVariant& object)
{
    // Each of these can be missing. The checks below test the pointer before using it, so a
    // missing object disables the command that depends on it.
    const auto model = mainModel();
    const auto state = appState();
    const auto images = processor();
    switch (mark) {
    case QXUIIdSelectGradient:
    case QXUIIdSelectRadial:
    case QXUIIdSelectBrush:
        return images && images->canEditLayer(activeLayer());
    case QXUIIdZoomIn:
        return state && state->zoomInAvailable;
    case QXUIIdZoomOut:
        return state && state->zoomOutAvailable;
    case QXUIIdUndo: {
        const auto history = historyManager();
        return history && history->canUndo();
    }
    case QXUIIdRedo: {
        const auto history = historyManager();
        return history && history->canRedo();
    }
    case QXUIIdExportToImage:
        return model && model->canExportToImage();
    case QXUIIdChangeFilterCatalogVisibility:
        return state && state->isAdjustersVisible();
    case QXUIIdMaskEnable:
    case QXUIIdMaskClear:
    case QXUIIdMaskCopy:
    case QXUIIdMaskDelete: {
        // A valid object decides alone: if no layer can be had from it, the command is off and the
        // active layer is not tried. Only without an object does the edited layer come first and
        // the active layer second.
        std::shared_ptr<QXIPLayer> target;
        if (object.isValid())
            target = layerFromObject(object);
        else if (images)
            target = images->editedLayer() ? images->editedLayer() : activeLayer();
        // The null test has to stay ahead of hasMask. A dodge and burn layer is refused even when
        // it has a mask.
        return target && !isDodgeBurnLayer(target) && target->hasMask();
    }
    case QXUIIdMaskPaste:
        // The layer comes from the object alone, with no fall back to the edited or active layer.
        // Unlike the mask commands above, paste does not ask for an existing mask.
        return !isDodgeBurnLayer(layerFromObject(object)) && images && images->canReadMaskFromPasteboard();
    case QXUIIdBrushSizeInc:
    case QXUIIdBrushSizeDec:
    case QXUIIdBrushSoftInc:
    case QXUIIdBrushSoftDec:
        return brushLimitAllows(mark);
    // These are listed to keep them out of the default case, where a dodge and burn layer would
    // turn them off.
    case QXUIIdFilterReset:
    case QXUIIdToggleFullScreen:
    case QXUIIdToggleFullScreenPreview:
        return true;
    default:
        return !isDodgeBurnLayer(layerFromObject(object));
    }
}

bool QXUIValidator::brushLimitAllows(qint64 mark)
{
    // A limit holds a command back only when it is known to be reached, so without an app state
    // the answer is yes, the opposite of the zoom checks.
    const auto state = appState();
    if (!state)
        return true;
    // Two flags stand for the four marks: softness up, for example, gives increase true and radius
    // false. Any other mark would be read as softness down, so only these four may be passed in.
    const bool increase = mark == QXUIIdBrushSizeInc || mark == QXUIIdBrushSoftInc;
    const bool radius = mark == QXUIIdBrushSizeInc || mark == QXUIIdBrushSizeDec;
    switch (state->currentMode()) {
    case QXModeBrush: {
        const auto& brush = state->brushSettings();
        // Each direction looks only at its own end: at the largest radius the size can't go up but
        // can still go down.
        if (radius)
            return increase ? !brush.isBrushRadiusMax() : !brush.isBrushRadiusMin();
        return increase ? !brush.isSoftnessMax() : !brush.isSoftnessMin();
    }
    case QXModeClone: {
        const auto& clone = state->cloneAndStampSettings();
        if (radius)
            return increase ? !clone.isCloneBrushRadiusMax() : !clone.isCloneBrushRadiusMin();
        return increase ? !clone.isCloneSoftnessMax() : !clone.isCloneSoftnessMin();
    }
    case QXModeErase: {
        // Erase has no softness, so its softness commands are never held back.
        if (!radius)
            return true;
        const auto& erase = state->eraseSettings();
        return increase ? !erase.isEraseBrushRadiusMax() : !erase.isEraseBrushRadiusMin();
    }
    case QXModeDodgeBurn: {
        // These settings can be missing, and then there is no limit to apply.
        const auto dodgeBurn = state->dodgeBurnSettings();
        if (!dodgeBurn)
            return true;
        if (radius)
            return increase ? !dodgeBurn->isBrushRadiusMax() : !dodgeBurn->isBrushRadiusMin();
        return increase ? !dodgeBurn->isSoftnessMax() : !dodgeBurn->isSoftnessMin();
    }
    default:
        return true;
    }
}

// ---------------------------------------------------------------- titles

std::optional<QString> QXUIValidatorTitle::titleMark(qint64 mark, quint64, QXMainModelProtocol* mainModel,
                                                     const QVariant& object)
{
    // The mode plays no part in a title. A mark without a case gets nullopt, which the caller can
    // tell from an empty title.
    switch (mark) {
    case QXUIIdUndo:
    case QXUIIdRedo: {
        const bool undo = mark == QXUIIdUndo;
        const QString word = undo ? QStringLiteral("Undo") : QStringLiteral("Redo");
        const auto history = mainModel ? mainModel->historyManager() : nullptr;
        const bool possible = history && (undo ? history->canUndo() : history->canRedo());
        // The name is asked for only when the action is possible. Otherwise, or when the name is
        // empty, the title is the bare word.
        const auto name = possible ? (undo ? history->undoActionName() : history->redoActionName()) : std::nullopt;
        if (!name || name->isEmpty())
            return word;
        // Both parts go in with a single arg call, so a "%1" or "%2" inside an action's name is
        // not replaced in turn. An action named "Crop" gives "Undo Crop" where neither part is
        // translated.
        return QStringLiteral("%1 %2").arg(localized(word), localized(*name));
    }
    case QXUIIdChangeFilterCatalogVisibility: {
        const auto state = mainModel ? mainModel->appState() : nullptr;
        const bool visible = state && state->isFilterCatalogVisible();
        // The parentheses are needed because + binds tighter than ?:, and without them only "Show"
        // would get the ending. With no app state the catalog counts as not visible.
        return (visible ? QStringLiteral("Hide") : QStringLiteral("Show")) + QStringLiteral(" Filters Catalog");
    }
    case QXUIIdMaskEnable: {
        const auto layer = layerFromObject(object);
        // The title says what the command will do, not how things stand: an enabled mask gives
        // "Disable". Without a layer it is "Enable".
        return layer && layer->maskEnabled() ? QStringLiteral("Disable") : QStringLiteral("Enable");
    }
    case QXUIIdMaskShow: {
        const auto state = mainModel ? mainModel->appState() : nullptr;
        return state && state->brushSettings().showMask() ? QStringLiteral("Hide Mask") : QStringLiteral("Show Mask");
    }
    case QXUIIdMaskCreateLuminosity: return QStringLiteral("Create Luminosity Mask");
    case QXUIIdMaskClear: return QStringLiteral("Clear");
    case QXUIIdMaskInvert: return QStringLiteral("Invert");
    case QXUIIdMaskFill: return QStringLiteral("Fill");
    case QXUIIdMaskCopy: return QStringLiteral("Copy");
    case QXUIIdMaskPaste: return QStringLiteral("Paste");
    case QXUIIdMaskDelete: return QStringLiteral("Delete");
    case QXUIIdPenAdjustRadius: return QStringLiteral("Radius");
    case QXUIIdPenAdjustOpacity: return QStringLiteral("Opacity");
    case QXUIIdToggleFullScreen: return QStringLiteral("Toggle Full Screen");
    case QXUIIdToggleFullScreenPreview: return QStringLiteral("Toggle Full Screen Preview");
    default: return std::nullopt;
    }
}

// ---------------------------------------------------------------- key equivalents

std::optional<QString> QXUIValidatorKeyEquivalent::keyEquivalentMark(qint64 mark, quint64 mode)
{
    // The language is looked up on each call. The overload below takes it as an argument, so a
    // language's keys can be asked for directly.
    return keyEquivalentMark(mark, mode, qxkeyequivalent::currentLanguageCode());
}

std::optional<QString> QXUIValidatorKeyEquivalent::keyEquivalentMark(qint64 mark, quint64 mode, const QString& languageCode)
{
    // The match is exact, so a code such as "de-AT" would use the general table. The German table
    // replaces the one below and does not add to it.
    if (languageCode == QLatin1String("de"))
        return DEkeyEquivalentMark(mark, mode);
    switch (mark) {
    case QXUIIdMaskClear: return QString(QChar(8)); // backspace
    case QXUIIdMaskInvert: return QStringLiteral("i");
    default: return std::nullopt;
    }
}

std::optional<QString> QXUIValidatorKeyEquivalent::DEkeyEquivalentMark(qint64 mark, quint64)
{
    switch (mark) {
    // Size and softness share their keys, "+" for up and "ü" for down, so the key text alone does
    // not tell the two commands apart.
    case QXUIIdBrushSizeInc:
    case QXUIIdBrushSoftInc: return QStringLiteral("+");
    case QXUIIdBrushSizeDec:
    case QXUIIdBrushSoftDec: return QStringLiteral("ü");
    default: return std::nullopt;
    }
}
