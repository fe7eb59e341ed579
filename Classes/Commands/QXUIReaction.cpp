/*
 * Turns a command mark or UI id into work on one document. The mark and identifier entry points
 * meet in reactionMarkForMode, which asks the document's validator whether the mode must be left
 * and whether the command is enabled, then offers the mark to four handler groups until one claims
 * it. Handlers act through the app state, the document, the processor or the history, or post a
 * notification for listeners to carry out. The longer actions on panels, layers and effect
 * parameters follow the groups. For a mark, true means consumed, even if nothing changed.
 */
#include "Classes/Commands/QXUIReaction.h"

#include "Classes/Commands/QXKeyEventService.h"

#include "Classes/Commands/QXCommandObjects.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Commands/QXUserInterfaceService.h"
#include "Classes/Commands/QXVtrMainModelProtocol.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/HDR/QXHDRImageProcessorProtocol.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

using namespace qxcommands;

namespace {

// Numbers from the mode table: vignette, bi-color, dodge and burn, adjustable gradient, pipette
// and sun rays. A command that calls for a change of mode leaves these for the navigation mode.
const QList<quint64> kNavigationReturnModes { 1001, 1002, 1003, 1005, 1006, 1009 };
// The lens correction and transform filters. They are left for the revert mode, which is also
// where their own marks lead when the filter is already on.
const QList<quint64> kRevertReturnModes { 1007, 1008 };

} // namespace

// ---------------------------------------------------------------- entry points

bool QXUIReaction::reactionMark(qint64 mark)
{
    // The mode is read once and passed down, so the checks and the handler judge the command by
    // the mode it arrived in, even if a transit starts on the way.
    return reactionMarkForMode(mark, currentMode(), false, QVariant());
}

bool QXUIReaction::forceReactionMark(qint64 mark)
{
    // Force skips the enabled test only; the change of mode and the refusal of QXUIIdNotFound
    // still apply.
    return reactionMarkForMode(mark, currentMode(), true, QVariant());
}

bool QXUIReaction::reactionMarkWithObject(qint64 mark, const QVariant& object)
{
    return reactionMarkForMode(mark, currentMode(), false, object);
}

bool QXUIReaction::forceReactionIdentifier(const QString& identifier)
{
    return reactionIdentifierForMode(identifier, currentMode(), true, QVariant());
}

bool QXUIReaction::reactionIdentifier(const QString& identifier)
{
    return reactionIdentifierForMode(identifier, currentMode(), false, QVariant());
}

bool QXUIReaction::reactionIdentifierWithObject(const QString& identifier, const QVariant& object)
{
    return reactionIdentifierForMode(identifier, currentMode(), false, object);
}

bool QXUIReaction::reactionIdentifierForMode(const QString& identifier, quint64 mode, bool force, const QVariant& object)
{
    // An identifier is only another spelling of a mark. Once translated it takes the same path,
    // and an answer of QXUIIdNotFound ends in false there.
    return reactionMarkForMode(QXUserInterfaceService::sharedInstance().markForIdentifier(identifier), mode, force, object);
}

std::shared_ptr<QXUIValidatorProtocol> QXUIReaction::validator() const
{
    const auto model = mainModel();
    // Null once the document is gone, which makes reactionMarkForMode refuse each command.
    return model ? model->validator() : nullptr;
}

bool QXUIReaction::reactionMarkForMode(qint64 mark, quint64 mode, bool force, const QVariant& object)
{
    if (mark == QXUIIdNotFound)
        return false;
    const auto checks = validator();
    // The handler groups use the app state without a check of their own, so this guard must stay
    // ahead of runHandler.
    if (!checks || !appState())
        return false;
    // Runs before the enabled test, so the transit starts even for a command that then proves
    // disabled. `mode` keeps its old value for the rest of the call.
    if (checks->changeModeMarkForMode(mark, mode))
        reactionChangeModeForMode(mode);
    // A disabled command is consumed and does nothing.
    if (!force && !checks->enabledMarkForMode(mark, mode, object))
        return true;
    return runHandler(mark, mode, force, object);
}

// Mode 1003 goes to the navigation mode and 1008 to the revert mode; a mode in neither list, such
// as 1, is left as it is.
void QXUIReaction::reactionChangeModeForMode(quint64 mode)
{
    const auto state = appState();
    if (!state)
        return;
    if (kNavigationReturnModes.contains(mode))
        state->transitStartWithRelease(state->modeService().navigationMode());
    else if (kRevertReturnModes.contains(mode))
        state->transitStartWithRelease(state->modeService().revertMode());
}

void QXUIReaction::transitTo(quint64 mode)
{
    if (const auto state = appState())
        state->transitStartWithRelease(mode);
}

void QXUIReaction::postFromAppState(const QString& name, const QVariantMap& info)
{
    // The app state as sender tells one document's notifications from another's.
    QXNotificationCenter::defaultCenter().post(name, appState().get(), info);
}

// ---------------------------------------------------------------- handlers

bool QXUIReaction::runHandler(qint64 mark, quint64 mode, bool force, const QVariant& object)
{
    // The first group to answer true ends the search. Undo, for example, gets false from the first
    // group and is done by the second, and the last two are not asked. A mark with a case in two
    // groups would reach only the earlier one, and a mark with none gives false.
    return runModeAndViewHandler(mark, object) || runDocumentHandler(mark, object)
        || runToolHandler(mark, mode, force, object) || runPostingHandler(mark, object);
}

bool QXUIReaction::runModeAndViewHandler(qint64 mark, const QVariant& object)
{
    const auto state = appState();
    switch (mark) {
    // The mode marks answer true whether or not the transit could start, as transitTo reports
    // nothing back.
    case QXUIIdSelectClone: transitTo(QXModeClone); return true;
    case QXUIIdSelectTransform: transitTo(QXModeTransform); return true;
    case QXUIIdSelectErase: transitTo(QXModeErase); return true;
    case QXUIIdSelectDenoise: transitTo(QXModeDenoise); return true;
    case QXUIIdSelectGradient: transitTo(QXModeGradient); return true;
    case QXUIIdSelectRadial: transitTo(QXModeRadial); return true;
    case QXUIIdSelectBrush: transitTo(QXModeBrush); return true;
    case QXUIIdCrop: transitTo(QXModeCrop); return true;
    // The codes of zoomWithType as used here: 0 in, 1 out, 2 original size, 3 fit.
    case QXUIIdZoomIn: state->zoomWithType(0); return true;
    case QXUIIdZoomOut: state->zoomWithType(1); return true;
    case QXUIIdZoomOriginalSize: state->zoomWithType(2); return true;
    case QXUIIdZoomFit: state->zoomWithType(3); return true;
    case QXUIIdZoom25: state->zoomWithPercent(25); return true;
    case QXUIIdZoom50: state->zoomWithPercent(50); return true;
    case QXUIIdZoom100: state->zoomWithPercent(100); return true;
    case QXUIIdZoom200: state->zoomWithPercent(200); return true;
    case QXUIIdZoom300: state->zoomWithPercent(300); return true;
    case QXUIIdZoom600: state->zoomWithPercent(600); return true;
    case QXUIIdZoom1200: state->zoomWithPercent(1200); return true;
    // Goes to 100 percent from fit, and to fit from everything else: at 50 percent the first call
    // fits the image.
    case QXUIIdZoomToggle:
        if (state->fitToScreen)
            state->zoomWithPercent(100);
        else
            state->zoomWithType(3);
        return true;
    case QXUIIdSingleViewMode: state->setSingleViewMode(!state->isSingleViewMode()); return true;
    // Key down and key up set and clear the flag, so a repeated key down while the key is held
    // changes nothing. QXUIIdQuickCompare flips it at each call instead.
    case QXUIIdQuickCompareKeyDown: state->setQuickCompareEnabled(true); return true;
    case QXUIIdQuickCompareKeyUp: state->setQuickCompareEnabled(false); return true;
    case QXUIIdQuickCompare: state->setQuickCompareEnabled(!state->quickCompareEnabled()); return true;
    case QXUIIdToggleCompare: state->setCompareEnabled(!state->compareEnabled()); return true;
    // These tools share one apply, and the mark is not passed on, so the call itself does not say
    // which tool was meant.
    case QXUIIdTransformApply:
    case QXUIIdRadialApply:
    case QXUIIdGradientApply:
    case QXUIIdCropApply:
    case QXUIIdCloneApply:
    case QXUIIdEraseApply: state->onSubbarApplyOrCancel(true); return true;
    case QXUIIdAllFiltersCollapse: state->collapseAllFilters(); return true;
    case QXUIIdAllFiltersExpand: state->expandAllFilters(); return true;
    case QXUIIdChangeFilterCatalogVisibility: reactionQXUIIdChangeFilterCatalogVisibility(object); return true;
    case QXUIIdHideFilterCatalog: state->setFilterCatalogVisible(false); return true;
    case QXUIIdRadialInvert: state->radialGradientToolInvertButtonClicked(); return true;
    case QXUIIdSpecialFilterLensCorrection:
    case QXUIIdSpecialFilterTransform: {
        // Each of these marks is a toggle. With 1007 as the target, the lens correction mark
        // returns to the revert mode if the state is already in or heading for 1007, and enters
        // 1007 otherwise.
        const quint64 filterMode = mark == QXUIIdSpecialFilterLensCorrection ? QXModeFilterLensCorrection
                                                                            : QXModeFilterTransform;
        transitTo(state->isToMode({ filterMode }) ? state->modeService().revertMode() : filterMode);
        return true;
    }
    case QXUIIdToggleFullScreen:
        // The cast gives null when there is no window or it is not a widget; the command is then
        // consumed without effect.
        if (auto* window = qobject_cast<QWidget*>(state->currentWindow.data()))
            window->isFullScreen() ? window->showNormal() : window->showFullScreen();
        return true;
    case QXUIIdToggleFullScreenPreview: reactionQXUIIdToggleFullScreenPreview(); return true;
    case QXUIIdWindowOrderFront:
        if (auto* window = qobject_cast<QWidget*>(state->currentWindow.data())) {
            // Showing a window that is already visible does not bring it forward, so raise puts it
            // on top and activateWindow asks for the keyboard focus.
            window->show();
            window->raise();
            window->activateWindow();
        }
        return true;
    default: return false;
    }
}

bool QXUIReaction::runDocumentHandler(qint64 mark, const QVariant& object)
{
    // This strong hold keeps the document alive until the handler returns, even if the action
    // makes its other owners let go.
    const auto model = mainModel();
    if (!model)
        return false;
    switch (mark) {
    case QXUIIdCreateHDR:
    case QXUIIdCancelHDR:
        // Only the HDR merge's document has these; any other ignores them.
        if (auto* hdr = dynamic_cast<QXVtrMainModelProtocol*>(model.get()))
            mark == QXUIIdCreateHDR ? hdr->reactionQXUIIdCreateHDR(object) : hdr->reactionQXUIIdCancelHDR(object);
        return true;
    case QXUIIdPresetsFolder: model->reactionQXUIIdPresetsFolder(object); return true;
    case QXUIIdWorkspacesFolder: model->reactionQXUIIdWorkspacesFolder(object); return true;
    case QXUIIdUndo:
        // Without a history manager undo and redo are still consumed, so the key or menu item does
        // not go on to another handler.
        if (const auto history = historyManager())
            history->undo();
        return true;
    case QXUIIdRedo:
        if (const auto history = historyManager())
            history->redo();
        return true;
    case QXUIIdExportToImage: model->exportToImage(); return true;
    case QXUIIdFilterReset: model->reactionQXUIIdFilterReset(object); return true;
    case QXUIIdMaskSubbarMenu: model->reactionQXUIIdMaskSubbarMenu(object); return true;
    case QXUIIdMaskEnable: model->reactionQXUIIdMaskEnable(object); return true;
    case QXUIIdMaskShow: model->reactionQXUIIdMaskShow(object); return true;
    case QXUIIdMaskCreateLuminosity: model->reactionQXUIIdMaskCreateLuminosity(object); return true;
    case QXUIIdMaskClear: model->reactionQXUIIdMaskClear(object); return true;
    case QXUIIdMaskInvert: model->reactionQXUIIdMaskInvert(object); return true;
    case QXUIIdMaskFill: model->reactionQXUIIdMaskFill(object); return true;
    case QXUIIdMaskCopy: model->reactionQXUIIdMaskCopy(object); return true;
    case QXUIIdMaskPaste: model->reactionQXUIIdMaskPaste(object); return true;
    case QXUIIdMaskDelete: model->reactionQXUIIdMaskDelete(object); return true;
    case QXUIIdBrushSubbarMenu: model->reactionQXUIIdBrushSubbarMenu(object); return true;
    case QXUIIdBrushContextMenu: model->reactionQXUIIdBrushContextMenu(object); return true;
    // The pen handlers receive an empty object whatever the caller passed.
    case QXUIIdPenAdjustRadius: model->reactionQXUIIdPenAdjustRadius(QVariant()); return true;
    case QXUIIdPenAdjustOpacity: model->reactionQXUIIdPenAdjustOpacity(QVariant()); return true;
    case QXUIIdEnterReaction: model->reactionQXUIIdEnterReaction(); return true;
    case QXUIIdEscReaction: model->reactionQXUIIdEscReaction(); return true;
    case QXUIIdBackspaceReaction: model->reactionQXUIIdBackspaceReaction(object); return true;
    case QXUIIdDoneReaction: model->reactionQXUIIdDoneReaction(object); return true;
    case QXUIIdResetReaction: model->reactionQXUIIdResetReaction(object); return true;
    case QXUIIdAddOriginalImageLayer: reactionQXUIIdAddOriginalImageLayer(); return true;
    case QXUIIdAddBracketItemImageLayer: reactionQXUIIdAddBracketItemImageLayer(object); return true;
    default: return false;
    }
}

bool QXUIReaction::runToolHandler(qint64 mark, quint64 mode, bool force, const QVariant& object)
{
    const auto state = appState();
    switch (mark) {
    // The four Inc and Dec marks are fixed steps of the general ones further down:
    // QXUIIdBrushSizeInc does what QXUIIdChangeBrushSize does with a step of 1.
    case QXUIIdBrushSizeInc: reactionChangeBrushSize(mode, 1); return true;
    case QXUIIdBrushSizeDec: reactionChangeBrushSize(mode, -1); return true;
    case QXUIIdBrushSoftInc: reactionChangeBrushSoftnes(mode, 1); return true;
    case QXUIIdBrushSoftDec: reactionChangeBrushSoftnes(mode, -1); return true;
    case QXUIIdBrushApply:
        // Applying the brush means that no layer is being edited any more; the mode is not changed
        // here.
        if (const auto images = processor())
            images->setEditedLayer(nullptr);
        return true;
    // Draw state 0 paints and 1 erases.
    case QXUIIdBrushSelectDraw: state->brushSettings().setDrawState(0); return true;
    case QXUIIdBrushSelectErase: state->brushSettings().setDrawState(1); return true;
    case QXUIIdBrushModeAndSelectErase:
        // The draw state is set right after the transit is requested, without looking at how the
        // transit went.
        transitTo(QXModeBrush);
        state->brushSettings().setDrawState(1);
        return true;
    case QXUIIdBrushModeAndSelectDraw:
        transitTo(QXModeBrush);
        state->brushSettings().setDrawState(0);
        return true;
    case QXUIIdDodgeBurnLightenDarken: reactionQXUIIdDodgeBurnLightenDarken(mode); return true;
    // The deltas are x, y, width and height, with 10 as the fallback step. Up adds to y, so a step
    // of 10 gives {0, 10, 0, 0} for up and {0, -10, 0, 0} for down.
    case QXUIIdCropLeft: reactionCropRectChange({ -stepFromObject(object, 10), 0, 0, 0 }); return true;
    case QXUIIdCropRight: reactionCropRectChange({ stepFromObject(object, 10), 0, 0, 0 }); return true;
    case QXUIIdCropUp: reactionCropRectChange({ 0, stepFromObject(object, 10), 0, 0 }); return true;
    case QXUIIdCropDown: reactionCropRectChange({ 0, -stepFromObject(object, 10), 0, 0 }); return true;
    case QXUIIdCropRotate: reactionCropRotateChange(stepFromObject(object, 0.8)); return true;
    case QXUIIdCropAspectRatio:
        // Only a QSizeF sets a ratio; any other object, an empty one included, selects freeform.
        reactionCropAspectRatio(object.typeId() == QMetaType::QSizeF ? object.toSizeF() : QXAspectRatioFreeform);
        return true;
    case QXUIIdResetCropRotate: reactionSetCropRotationAngle(0); return true;
    case QXUIIdAdjustCropSize: {
        const double s = stepFromObject(object, 10);
        // Grows the crop about its center: with s = 10 these deltas turn a 100 x 80 rectangle at
        // (50, 50) into 120 x 100 at (40, 40), and the center stays at (100, 90). A negative step
        // shrinks it.
        reactionCropRectChange({ -s, -s, 2 * s, 2 * s });
        return true;
    }
    case QXUIIdResetCropSize: reactionResetCropSize(); return true;
    // Goes back through reactionMarkForMode and does not set the state directly, so the validator
    // also judges the draw or erase mark itself, and `force` carries over.
    case QXUIIdChangeBrushState:
        // Re-enters once, with the opposite selection.
        reactionMarkForMode(state->brushSettings().drawState() == 0 ? QXUIIdBrushSelectErase : QXUIIdBrushSelectDraw,
                            mode, force, object);
        return true;
    case QXUIIdBrushReset: reactionQXUIIdBrushReset(mode); return true;
    case QXUIIdChangeBrushSize: reactionChangeBrushSize(mode, stepFromObject(object, 1)); return true;
    case QXUIIdChangeBrushOpacity: reactionQXUIIdChangeBrushOpacityWithStep(stepFromObject(object, 1)); return true;
    case QXUIIdChangeBrushSoftnes: reactionChangeBrushSoftnes(mode, stepFromObject(object, 1)); return true;
    case QXUIIdResetEffectParameter:
        // Expects a map with the ids of the parameter and its effect; a missing key reads as an
        // empty string. An object of another type is consumed without effect.
        if (object.typeId() == QMetaType::QVariantMap) {
            const QVariantMap info = object.toMap();
            reactionResetParameter(info.value(kParameterIDKey).toString(), info.value(kEffectIDKey).toString());
        }
        return true;
    case QXUIIdChangeFilterTab:
        if (object.typeId() == QMetaType::QVariantMap) {
            const QVariantMap info = object.toMap();
            reactionChangeTabParameter(info.value(kParameterIDKey).toString(), info.value(kEffectIDKey).toString());
        }
        return true;
    default: return false;
    }
}

bool QXUIReaction::runPostingHandler(qint64 mark, const QVariant& object)
{
    // Read before the mark is known, so it is also taken from objects that are no step, such as a
    // preset group id; those cases ignore it.
    const double s = stepFromObject(object, 1);
    const auto stepInfo = QVariantMap { { kStepKey, s } };
    const auto move = [&](QPointF delta) { return QVariantMap { { kMoveMaskKey, delta } }; };
    switch (mark) {
    case QXUIIdChangeRadialGradientSize: postFromAppState(kQXChangeRadialGradientSize, stepInfo); return true;
    case QXUIIdChangeRadialGradientFeather: postFromAppState(kQXChangeRadialGradientFeather, stepInfo); return true;
    case QXUIIdChangeRadialGradientRotate: postFromAppState(kQXChangeRadialGradientRotate, stepInfo); return true;
    case QXUIIdChangeRadialGradientHeight: postFromAppState(kQXChangeRadialGradientHeight, stepInfo); return true;
    case QXUIIdChangeRadialGradientWidth: postFromAppState(kQXChangeRadialGradientWidth, stepInfo); return true;
    // Left is +x and up is -y: a step of 5 posts (5, 0) for left, (-5, 0) for right, (0, -5) for
    // up and (0, 5) for down. Both axes run opposite to the crop marks, so the two sets of signs
    // must not be merged.
    case QXUIIdRadialGradientMoveLeft: postFromAppState(kQXRadialGradientMoveMask, move({ s, 0 })); return true;
    case QXUIIdRadialGradientMoveRight: postFromAppState(kQXRadialGradientMoveMask, move({ -s, 0 })); return true;
    case QXUIIdRadialGradientMoveUp: postFromAppState(kQXRadialGradientMoveMask, move({ 0, -s })); return true;
    case QXUIIdRadialGradientMoveDown: postFromAppState(kQXRadialGradientMoveMask, move({ 0, s })); return true;
    case QXUIIdChangeGradientSize: postFromAppState(kQXChangeGradientSize, stepInfo); return true;
    case QXUIIdChangeGradientRotate: postFromAppState(kQXChangeGradientRotate, stepInfo); return true;
    case QXUIIdGradientMoveLeft: postFromAppState(kQXGradientMoveMask, move({ s, 0 })); return true;
    case QXUIIdGradientMoveRight: postFromAppState(kQXGradientMoveMask, move({ -s, 0 })); return true;
    case QXUIIdGradientMoveUp: postFromAppState(kQXGradientMoveMask, move({ 0, -s })); return true;
    case QXUIIdGradientMoveDown: postFromAppState(kQXGradientMoveMask, move({ 0, s })); return true;
    case QXUIIdApplyPreset:
        // The number serves only as a test: the object is posted as it came. A non-number posts
        // nothing, yet the mark counts as consumed.
        if (numberFromObject(object))
            postFromAppState(QXKeySelectPresetByIndexNotification, { { kQXNotificationPresetIndex, object } });
        return true;
    case QXUIIdApplyPresetGroup:
        if (object.typeId() == QMetaType::QString)
            postFromAppState(QXKeySelectPresetGroupByIDNotification, { { kQXNotificationPresetGroupID, object } });
        return true;
    case QXUIIdChangePresetAmount:
        // Posts the caller's own object and not `s`, so a call without a number changes no amount
        // and does not fall back to a step of 1.
        if (numberFromObject(object))
            postFromAppState(kQXPresetAmountDidChangeNotification, { { kStepKey, object } });
        return true;
    case QXUIIdResetPresetAmount: postFromAppState(kQXPresetAmountDidResetNotification, {}); return true;
    default: return false;
    }
}

// ---------------------------------------------------------------- panels and layers

void QXUIReaction::reactionQXUIIdChangeFilterCatalogVisibility(const QVariant& object)
{
    const auto state = appState();
    if (!state)
        return;
    // A valid object states the wanted visibility; without one the present state is flipped.
    const bool wanted = object.isValid() ? object.toBool() : !state->isFilterCatalogVisible();
    // Restricts showing only, as hiding gives false in any mode. With the catalog hidden in brush
    // mode, a flip wants true but canShow is false, and it stays hidden. A request to show that is
    // not allowed also hides a visible catalog.
    const bool canShow = state->isCurrentMode({ QXModeHand, QXModeGradient, QXModeRadial }) && state->isAdjustersVisible();
    state->setFilterCatalogVisible(wanted && canShow);
}

void QXUIReaction::reactionQXUIIdAddOriginalImageLayer()
{
    const auto model = mainModel();
    const auto images = processor();
    if (!model || !images)
        return;
    // Above the active layer's top-level layer: a filter is active inside one, not beside it.
    const quint64 index = insertionIndexAboveActiveLayer(*images);
    // The selection moves only if a layer was made; otherwise the active layer stays as it was.
    if (const auto layer = images->createOriginalImageLayerAtIndex(index, model->originalImageName()))
        images->setActiveLayer(layer);
}

void QXUIReaction::reactionQXUIIdAddBracketItemImageLayer(const QVariant& object)
{
    const auto images = processor();
    // Only a processor that also implements the HDR protocol can make bracket layers. The cast of
    // a null pointer is null, so the test below covers a missing document too.
    auto* brackets = dynamic_cast<QXHDRImageProcessorProtocol*>(images.get());
    if (!brackets || object.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap info = object.toMap();
    const QVariant url = info.value(kBracketURLKey);
    // Accepts a QUrl or a plain path. A QUrl that is not a local file gives an empty path and ends
    // the action below.
    const QString path = url.typeId() == QMetaType::QUrl ? url.toUrl().toLocalFile() : url.toString();
    if (path.isEmpty())
        return;
    const auto state = appState();
    // The pointer turns null if the window is destroyed during the load, so the completion cannot
    // pass on a dangling one.
    QPointer<QWidget> window = state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr;
    // Begun after the last early return, since its matching end is in the completion; a return
    // between the two would leave the progress open.
    QXProgress::beginProgressForWindow(window, QXSLocalization::localizedStringForKey(kLoadingTitle));
    // The completion holds the processor weakly, so a load still under way does not keep it alive
    // after the document is gone.
    std::weak_ptr<QXRavxProcessor> weakProcessor = images;
    // The position is settled now, from the layer active at the start, and not when the image
    // arrives.
    brackets->createBracketImageLayerAtIndex(insertionIndexAboveActiveLayer(*images), info.value(kBracketNameKey).toString(),
        path, [weakProcessor, window](std::shared_ptr<QXIPLayer> layer) {
            // Without a processor or a layer only the selection is skipped; the progress ends in
            // either case.
            if (const auto strong = weakProcessor.lock(); strong && layer)
                strong->setActiveLayer(layer);
            QXProgress::endProgressForWindow(window);
        });
}

void QXUIReaction::reactionChangeTabParameter(const QString& tabName, const QString& effectIdentifier)
{
    if (tabName.isEmpty() || effectIdentifier.isEmpty())
        return;
    const auto effect = effectWithIdentifier(effectIdentifier, activeLayer());
    // The effect itself is the sender here, and a null one if it is not found on the active layer.
    QXNotificationCenter::defaultCenter().post(kQXChangeEffectTabGroup, effect.get(), { { kTabNameKey, tabName } });
    // Follows the tab change and is sent in the document's name, with the effect given by its id.
    QXNotificationCenter::defaultCenter().post(kQXScrollToEffectNotification,
        mainModel() ? mainModel()->documentObject() : nullptr, { { kEffectIDKey, effectIdentifier } });
}

void QXUIReaction::reactionQXUIIdToggleFullScreenPreview()
{
    // The result is dropped, so the mark is consumed even where the mode or an open sheet rules
    // the preview out. The function name and line form the tag of the transit hold.
    if (const auto model = mainModel())
        QXKeyEventService::toggleFullScreenPreview(*model, QStringLiteral("[QXUIReaction %1]:%2").arg(QLatin1String(__func__)).arg(__LINE__));
}

// Moves a parameter of an effect on the active layer by deltaValue, held to its range: at 95 in a
// range of 0 to 100, a delta of 10 gives 105 and is set as 100. False means that the parameter was
// not found; a value already at its limit is set again and answers true.
bool QXUIReaction::reactionEffectIdentifier(const QString& effectIdentifier, const QString& parameterIdentifier,
                                            double deltaValue)
{
    const auto parameter = effectParameterWithIdentifier(parameterIdentifier, effectIdentifier, activeLayer());
    if (!parameter)
        return false;
    double value = parameter->value() + deltaValue;
    if (value > parameter->maxValue())
        value = parameter->maxValue();
    if (value < parameter->minValue())
        value = parameter->minValue();
    parameter->setContinuousChangedValue(value);
    return true;
}

bool QXUIReaction::reactionResetParameter(const QString& parameterIdentifier, const QString& effectIdentifier)
{
    // The lookup starts from the active layer, so an effect on another layer is not a target by
    // its id alone. runToolHandler ignores the false given for a miss.
    const auto parameter = effectParameterWithIdentifier(parameterIdentifier, effectIdentifier, activeLayer());
    if (!parameter)
        return false;
    parameter->reset();
    return true;
}
