/*
 * Turns user actions into analytics events by pairing a fixed key with a label. The makers end in
 * keyed, which asks QXTrackUserAction::eventKeyed, so the result is null when the key has no
 * configured dictionary. Several makers may share one key and differ in the label alone. Making an
 * event sends nothing; the caller fires it. One function, reportUnderScreenOf, makes no event for
 * its caller but changes the shared appearance objects that later events read.
 */
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"

#include "Classes/Document/Periphery/Analytics/QXTrackedLabels.h"

namespace {
// The default label is a null string, not an empty one: null lets the appearance object and then
// the configuration supply the label, while an empty string would be taken as the label itself.
QXTrackedEvent keyed(const QString& key, const QString& label = QString()) { return QXTrackUserAction::eventKeyed(key, label); }
// Built during static initialisation, like the key constants, so the makers must not be called
// from the initialisers of other source files.
const QString apply = QXTrackedEventLabel::apply();
const QString cancel = QXTrackedEventLabel::cancel();
} // namespace

using A = QXAppLaunchAction;
QXTrackedEvent A::executedAsPluginNamed(const QString& launchMode) { return keyed(LaunchKey, launchMode); }
QXTrackedEvent A::standaloneExecution() { return keyed(LaunchKey, QXTrackedAppLaunchMode::asStandalone()); }
// Gives no label, so the label comes from the appearance object or the configuration.
QXTrackedEvent A::openSampleImage() { return keyed(SampleImageKey); }

using E = QXEditImageScreenAction;
QXTrackedEvent E::startEditing() { return keyed(StartEditingKey); }
// Same key as exportTo with a fixed label, so both count as one event told apart by label.
QXTrackedEvent E::exportToImage() { return keyed(ExportShareKey, QXTrackedExportName::exportedToImage()); }
QXTrackedEvent E::exportTo(const QString& label) { return keyed(ExportShareKey, label); }
QXTrackedEvent E::presetSelected(const QString& label) { return keyed(PresetSelectedKey, label); }
QXTrackedEvent E::presetCategorySelectied(const QString& label) { return keyed(PresetCategoryKey, label); }
QXTrackedEvent E::cropToolEventWithLabel(const QString& label) { return keyed(CropToolKey, label); }
// Goes through the labelled maker, which keeps the key in one place. The gradient, radial, brush,
// transform and lens pairs below are built the same way.
QXTrackedEvent E::cropToolApply() { return cropToolEventWithLabel(apply); }
QXTrackedEvent E::cropToolCanceled() { return cropToolEventWithLabel(cancel); }
QXTrackedEvent E::usedPlugin(const QString& label) { return keyed(PluginUsedKey, label); }
QXTrackedEvent E::singleViewMode() { return keyed(SingleViewModeKey); }
QXTrackedEvent E::addCustomPresetPack(const QString& label) { return keyed(AddCustomPresetPackKey, label); }
QXTrackedEvent E::presetCreation() { return keyed(PresetCreatedKey); }
QXTrackedEvent E::filterReset(const QString& label) { return keyed(ResetFiltersKey, label); }
// Resetting everything is the filterReset event with the label "Reset All", not an event of its
// own.
QXTrackedEvent E::filterResetAll() { return filterReset(QXTrackedEventLabel::resetAll()); }
QXTrackedEvent E::layerAdded(const QString& label) { return keyed(LayerAddedKey, label); }
QXTrackedEvent E::layerRemoved() { return keyed(LayerRemovedKey); }
QXTrackedEvent E::layerBlendSelection(const QString& label) { return keyed(LayerBlendKey, label); }
QXTrackedEvent E::luminosityMaskCreation() { return keyed(LuminosityMaskKey); }
QXTrackedEvent E::gradientMaskEventWithLabel(const QString& label) { return keyed(GradientMaskKey, label); }
QXTrackedEvent E::gradientMaskApplied() { return gradientMaskEventWithLabel(apply); }
QXTrackedEvent E::gradientMaskCancelled() { return gradientMaskEventWithLabel(cancel); }
QXTrackedEvent E::radialMaskEventWithLabel(const QString& label) { return keyed(RadialMaskKey, label); }
QXTrackedEvent E::radialMaskApplied() { return radialMaskEventWithLabel(apply); }
QXTrackedEvent E::radialMaskCancelled() { return radialMaskEventWithLabel(cancel); }
QXTrackedEvent E::maskingBrushAppliedEventWithLabel(const QString& label) { return keyed(MaskingBrushKey, label); }
QXTrackedEvent E::maskingBrushApplied() { return maskingBrushAppliedEventWithLabel(apply); }
QXTrackedEvent E::maskingBrushCancelled() { return maskingBrushAppliedEventWithLabel(cancel); }
QXTrackedEvent E::transformEventWithLabel(const QString& label) { return keyed(TransformKey, label); }
QXTrackedEvent E::transformApplied() { return transformEventWithLabel(apply); }
QXTrackedEvent E::transformCancelled() { return transformEventWithLabel(cancel); }
QXTrackedEvent E::lensCorrectionEventWithLabel(const QString& label) { return keyed(LensCorrectionKey, label); }
QXTrackedEvent E::lensCorrectionApplied() { return lensCorrectionEventWithLabel(apply); }
QXTrackedEvent E::lensCorrectionCancelled() { return lensCorrectionEventWithLabel(cancel); }

using G = QXGenericAction;
QXTrackedEvent G::openImageAddingLabel(const QString& label) { return keyed(OpenImageKey, label); }
// For an image not known to be RAW or not: same key as openImageInRAW, but the label is left to
// the appearance object or the configuration.
QXTrackedEvent G::openImageInRAWUndefined() { return keyed(OpenImageKey); }
QXTrackedEvent G::openImageInRAW(bool raw) { return keyed(OpenImageKey, raw ? QXTrackedEventLabel::raw() : QXTrackedEventLabel::nonRAW()); }
QXTrackedEvent G::batchProcessingEventWithLabel(const QString& label) { return keyed(BatchProcessingKey, label); }
// Gives the same event as batchProcessingEventWithLabel for the same label.
QXTrackedEvent G::batchProcessingWithLabel(const QString& label) { return keyed(BatchProcessingKey, label); }
QXTrackedEvent G::batchProcessingProcessed() { return keyed(BatchProcessingKey, QXTrackedEventLabel::processed()); }
QXTrackedEvent G::batchProcessingCanceled() { return keyed(BatchProcessingKey, cancel); }

void G::reportUnderScreenOf(const QXTrackedEvent& source)
{
    if (!source)
        return;
    // These events are made to learn whether their keys are configured and are not fired. One per
    // key is enough, because the appearance object belongs to the key: the label "Processed" plays
    // no part here.
    for (const QXTrackedEvent& event : { openImageInRAWUndefined(), batchProcessingProcessed() }) {
        if (!event)
            continue;
        const auto appearance = QXTrackUserAction::appearanceForEventKeyed(event->displayName());
        // Screen and category are taken over, action and label are not. If the source's screen is
        // S, a later openImageInRAW(true) carries screen S and the label "RAW". Events made
        // earlier keep their values, since eventKeyed copied them. A null screen in the source
        // brings the configured one back.
        appearance->setScreen(source->screen());
        appearance->setCategory(source->category());
    }
}
