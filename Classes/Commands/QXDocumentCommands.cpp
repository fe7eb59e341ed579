/*
 * Turns Enter, Esc, Backspace, Done and Reset into the action that fits the current mode, and also
 * handles layer resets, rasterising and the plug-in menus. The key handlers read the mode from the
 * app state, then move that state to another mode, post a notification or send a mark to the
 * model's reaction dispatcher. Esc and Done reuse the Enter handler and Backspace reuses Reset, so
 * a change to either one reaches the others. For Enter, Esc, Done and Reset, false means there was
 * no app state, not that the mode had nothing to do.
 */
#include "Classes/Commands/QXDocumentCommands.h"

#include "Classes/Commands/QXCommandObjects.h"
#include "Classes/Commands/QXDocumentMenuItems.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Service/Models/QXActiveFilterModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectParametersGroup.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/Presets/QXPresetService.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"

#include <QPointer>
#include <QWidget>

using namespace qxcommands;

namespace {

// Modes that edit a mask. Before returning to a navigation mode from this list, the handlers below
// check the active layer and fall back to the hand.
const QList<quint64> kMaskToolModes { QXModeBrush, QXModeGradient, QXModeRadial };

} // namespace

// ---------------------------------------------------------------- folders

bool QXDocumentCommands::reactionQXUIIdPresetsFolder(const QVariant&)
{
    QXPresetService::showFolder();
    return true;
}

bool QXDocumentCommands::reactionQXUIIdWorkspacesFolder(const QVariant&)
{
    QXWorkspaceService::showFolder();
    return true;
}

// ---------------------------------------------------------------- Enter, Esc, Backspace, Done, Reset

bool QXDocumentCommands::reactionQXUIIdEnterReaction()
{
    // Modes without a case of their own go to the default branch, which applies the subbar. The
    // result is true once there is a state, even if the brush case finds no reaction to mark.
    const auto state = appState();
    if (!state)
        return false;
    switch (state->currentMode()) {
    case QXModeGradient:
    case QXModeRadial:
    case QXModeFilterLensCorrection:
    case QXModeFilterTransform:
        state->transitRevert();
        break;
    case QXModeBrush:
        if (const auto model = mainModel(); model && model->reaction())
            model->reaction()->reactionMark(QXUIIdBrushApply);
        break;
    case QXModeBiColor:
    case QXModeDodgeBurn:
    case QXModeAdjGradient:
        enterReactionHandlerForDodgeBurnAndAdjGradient();
        break;
    case QXModeHDRMerge:
        QXNotificationCenter::defaultCenter().post(kQXCreateHDRNotification,
                                                   mainModel() ? mainModel()->documentObject() : nullptr);
        break;
    default:
        state->onSubbarApplyOrCancel(true);
        break;
    }
    return true;
}

void QXDocumentCommands::enterReactionHandlerForDodgeBurnAndAdjGradient()
{
    // With the brush as navigation mode and the initial layer active, the target becomes
    // QXModeHand; with another layer active it stays QXModeBrush. Without a processor the check is
    // skipped and the navigation mode is used as it is.
    const auto state = appState();
    const auto images = processor();
    if (!state)
        return;
    quint64 target = state->modeService().navigationMode();
    if (images && kMaskToolModes.contains(target)) {
        const auto active = images->activeLayer();
        const auto initial = images->initialLayer();
        // The active layer is held as a QXLayerProtocol, so the initial layer is cast to that base
        // first and both addresses refer to the same subobject.
        if (active && initial && active.get() == static_cast<QXLayerProtocol*>(initial.get()))
            target = QXModeHand;
    }
    state->transitStartWithRelease(target);
}

bool QXDocumentCommands::reactionQXUIIdEscReaction()
{
    // The long first group does exactly what Enter does. Crop, for example, has no case in the
    // Enter handler, so Esc there ends in onSubbarApplyOrCancel(true).
    const auto state = appState();
    if (!state)
        return false;
    switch (state->currentMode()) {
    case QXModeBiColor:
    case QXModeDodgeBurn:
    case QXModeAdjGradient:
    case QXModeFilterLensCorrection:
    case QXModeFilterTransform:
    case QXModeBrush:
    case QXModeClone:
    case QXModeTransform:
    case QXModeErase:
    case QXModeCrop:
    case QXModeGradient:
    case QXModeRadial:
        return reactionQXUIIdEnterReaction();
    case QXModeVingette:
    case QXModePipette:
    case QXModeSunLightRays: {
        // Stricter than the Enter helper: the processor must confirm that the active layer can be
        // edited, and a missing processor counts as a no, so a mask tool then becomes the hand.
        quint64 target = state->modeService().navigationMode();
        const auto images = processor();
        if (kMaskToolModes.contains(target) && !(images && images->canEditLayer(activeLayer())))
            target = QXModeHand;
        state->transitStartWithRelease(target);
        return true;
    }
    case QXModeHDRMerge:
        if (const auto model = mainModel(); model && model->reaction())
            model->reaction()->reactionMark(QXUIIdCancelHDR);
        return true;
    default:
        return true;
    }
}

bool QXDocumentCommands::reactionQXUIIdBackspaceReaction(const QVariant& object)
{
    // Reported as handled in every mode, though Reset runs only in the listed ones.
    const auto state = appState();
    if (state && state->isCurrentMode({ 1002, 1003, 1005, 1007, 1008, 1, 9, 10 }))
        reactionQXUIIdResetReaction(object);
    return true;
}

bool QXDocumentCommands::reactionQXUIIdDoneReaction(const QVariant&)
{
    const auto state = appState();
    if (!state)
        return false;
    // Gradient and radial are kept apart because Enter reverts in those modes, while Done applies
    // through the subbar. In modes outside both lists nothing happens, yet the result is still
    // true.
    if (state->isCurrentMode({ 1002, 1003, 1005, 1007, 1008, 1 }))
        reactionQXUIIdEnterReaction();
    else if (state->isCurrentMode({ QXModeGradient, QXModeRadial }))
        state->onSubbarApplyOrCancel(true);
    return true;
}

bool QXDocumentCommands::reactionQXUIIdResetReaction(const QVariant&)
{
    const auto state = appState();
    if (!state)
        return false;
    auto& center = QXNotificationCenter::defaultCenter();
    switch (state->currentMode()) {
    case QXModeBrush:
    case QXModeGradient:
    case QXModeRadial:
        // For masks and crop this handler only posts the notification, with the app state as
        // sender; it touches no layer itself.
        center.post(kQXResetToInitialMaskNotification, state.get());
        break;
    case QXModeCrop:
        center.post(kQXCropResetNotification, state.get());
        break;
    case QXModeBiColor:
    case QXModeAdjGradient:
        // The effect's parent is the layer to reset. If the parent is not a QXIPLayer the cast
        // gives null, which resetFilterLayer ignores.
        if (const auto effect = state->activeFilterModel().topBottomEffect())
            resetFilterLayer(std::dynamic_pointer_cast<QXIPLayer>(effect->parent()), processor().get());
        break;
    case QXModeDodgeBurn:
        if (const auto settings = state->dodgeBurnSettings())
            if (const auto layer = settings->dodgeBurnLayer())
                resetFilterLayer(std::dynamic_pointer_cast<QXIPLayer>(layer->parent()), processor().get());
        break;
    case QXModeFilterLensCorrection:
    case QXModeFilterTransform:
        filterTransformLensCorrectionReset();
        break;
    default:
        break;
    }
    return true;
}

// ---------------------------------------------------------------- resets

void QXDocumentCommands::resetFilterLayer(const std::shared_ptr<QXIPLayer>& layer, QXRavxProcessor* processor)
{
    // Null is accepted so that callers can pass the result of a failed cast or lookup straight in.
    // A null processor only skips the cache step.
    if (!layer)
        return;
    layer->resetEffectsAndBlendMode();
    if (layer->identifier() == QXIPLayer::kQXDevelopLayerIdentifier && processor)
        processor->clearRavxCache();
}

bool QXDocumentCommands::reactionQXUIIdFilterReset(const QVariant& object)
{
    // Anything but a layer is ignored.
    resetFilterLayer(layerFromObject(object), processor().get());
    return true;
}

void QXDocumentCommands::filterTransformLensCorrectionReset()
{
    // Works only while an image layer is active, and reaches the parameters through its develop
    // layer's first effect. Each missing link on that path ends the reset quietly.
    const auto state = appState();
    const auto imageLayer = std::dynamic_pointer_cast<QXIPImageLayer>(activeLayer());
    if (!state || !imageLayer)
        return;
    const auto develop = imageLayer->developLayer();
    if (!develop || develop->effects().isEmpty() || !develop->effects().first())
        return;
    const auto groups = develop->effects().first()->groups();
    if (groups.isEmpty())
        return;
    // With groups A, B and C, the transform mode resets C, the lens mode resets A, and B is left
    // alone. With a single group both modes reset the same one. In other modes the group stays
    // null.
    std::shared_ptr<QXIPEffectParametersGroup> group;
    if (state->currentMode() == QXModeFilterTransform)
        group = groups.last();
    else if (state->currentMode() == QXModeFilterLensCorrection)
        group = groups.first();
    if (!group)
        return;
    for (const auto& parameter : group->parameters())
        if (parameter)
            parameter->reset();
}

// ---------------------------------------------------------------- rasterize

void QXDocumentCommands::rasterizeLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    const auto images = processor();
    const auto history = historyManager();
    const auto state = appState();
    if (!images || !history || !layer)
        return;
    // Looked up before history or progress is touched, so a layer the processor does not list
    // leaves no step behind.
    const qsizetype index = images->indexOfLayer(layer);
    if (index < 0)
        return;
    // One step for the whole rasterising; the merge's own steps are switched off.
    history->registerHistoryWithActionName(kRasterizeActionName, std::nullopt);
    // Has to follow the registration above, because from here until the merge's callback no steps
    // are recorded. An early return added after this point would have to switch registration back
    // on itself.
    history->setDisableHistoryRegistration(true);
    QPointer<QWidget> window = state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr;
    QXProgress::beginProgressForWindow(window, QXSLocalization::localizedStringForKey(kRasterizeProgressTitle));
    // The callback holds the history weakly and the window through a QPointer, so a merge that
    // finishes late keeps neither alive and does not depend on this object.
    std::weak_ptr<QXHistoryManagerProtocol> weakHistory = history;
    images->mergeLayersWithIndexes({ qint64(index) }, QXRavxProcessor::kMergeLeaveRasterize,
                                   [weakHistory, window](std::shared_ptr<QXIPLayer>) {
                                       QXProgress::endProgressForWindow(window);
                                       if (const auto strong = weakHistory.lock())
                                           strong->setDisableHistoryRegistration(false);
                                   });
}

// ---------------------------------------------------------------- mask, brush and plug-in menus

namespace {

QXDocumentCommands::PluginsMenuProvider& pluginsMenuProvider()
{
    // One provider for the whole process, made on first use. It is returned by reference so that
    // the setter can replace it for all documents.
    static QXDocumentCommands::PluginsMenuProvider provider;
    return provider;
}

std::function<QList<qint64>()>& pluginMenuTagsProvider()
{
    static std::function<QList<qint64>()> provider;
    return provider;
}

} // namespace

void QXDocumentCommands::setPluginsMenuProvider(PluginsMenuProvider provider)
{
    pluginsMenuProvider() = std::move(provider);
}

void QXDocumentCommands::setPluginMenuTagsProvider(std::function<QList<qint64>()> provider)
{
    pluginMenuTagsProvider() = std::move(provider);
}

// Until the plug-in host registers, they offer nothing.
std::shared_ptr<QXSuperMenu> QXDocumentCommands::pluginsMenuWithType(qint64 type)
{
    // The provider takes the model by reference, so both must exist before the call.
    const auto model = mainModel();
    return pluginsMenuProvider() && model ? pluginsMenuProvider()(*model, type) : nullptr;
}

bool QXDocumentCommands::validateDocumentMenuItem(QAction* item)
{
    const auto model = mainModel();
    return model && QXDocumentMenuItems::validateMenuItem(*model, item);
}

QList<qint64> QXDocumentCommands::pluginMenuTags()
{
    // Asked anew on each call, so the tags are not cached here.
    return pluginMenuTagsProvider() ? pluginMenuTagsProvider()() : QList<qint64>();
}
