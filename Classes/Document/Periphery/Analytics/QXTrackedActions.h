/*
 * Declares the analytics event makers, grouped by where in the application the action happens. A
 * key string does two jobs: it looks up the event's dictionary in the configuration and it is sent
 * as the event's display name, so changing one affects both. The structs hold no instance state
 * and serve as namespaces for static members. Callers make an event and pass it to fireEvent,
 * which accepts the null that an unconfigured key gives.
 */
#pragma once

#include "Classes/Document/Periphery/Analytics/QXTrackUserAction.h"

// The event makers, one per user action; each answers nothing when its key has no configuration.
using QXTrackedEvent = std::shared_ptr<QXTrackUserAction>;

// Events around starting the application. Both launch makers share one key, so the label is what
// tells plug-in and standalone starts apart.
struct QXAppLaunchAction {
    // The text must match the configuration key character for character, including spaces,
    // underscores and the hyphen. Being inline, the constant is one object for the whole program
    // although a header defines it.
    static inline const QString LaunchKey = QStringLiteral("Load IS_At Launch_App Launched");
    static inline const QString SampleImageKey = QStringLiteral("Load IS_Welcome Screen_Open Sample Image");
    // A null launch mode does not clear the label; it falls back to the appearance object's and
    // then the configuration's.
    static QXTrackedEvent executedAsPluginNamed(const QString& launchMode);
    // Always "as Standalone", whatever the configuration says.
    static QXTrackedEvent standaloneExecution();
    static QXTrackedEvent openSampleImage();
};

// Events of the editing screen. Makers that take a label suit actions with variants; the ones
// without either fix the label themselves or leave it to the configuration.
struct QXEditImageScreenAction {
    static inline const QString StartEditingKey = QStringLiteral("Edit IS_Global_Start Editing");
    // Shared by exportToImage and exportTo, so one dictionary in the configuration serves both.
    static inline const QString ExportShareKey = QStringLiteral("Edit IS_Global_Export-Share");
    static inline const QString PresetSelectedKey = QStringLiteral("Edit IS_Presets Panel_Preset Selected");
    static inline const QString PresetCategoryKey = QStringLiteral("Edit IS_Presets Panel_Presets Category");
    // One key for applying, cancelling and other crop events. The mask, brush, transform and lens
    // keys below are shared in the same way.
    static inline const QString CropToolKey = QStringLiteral("Edit IS_Topbar-Menu_Crop Tool");
    static inline const QString PluginUsedKey = QStringLiteral("Edit IS_Topbar-Menu_Plugin Used");
    static inline const QString SingleViewModeKey = QStringLiteral("Edit IS_Topbar-Menu_Single View Mode");
    static inline const QString AddCustomPresetPackKey = QStringLiteral("Edit IS_Topbar-Menu_Add CustomPresetPack");
    static inline const QString PresetCreatedKey = QStringLiteral("Edit IS_Edit Panel_Preset Created");
    // Used for a single reset and for resetting everything; the label separates them.
    static inline const QString ResetFiltersKey = QStringLiteral("Edit IS_Edit Panel_Reset Filters");
    static inline const QString LayerAddedKey = QStringLiteral("Edit IS_Edit Panel_Layer Added");
    static inline const QString LayerRemovedKey = QStringLiteral("Edit IS_Edit Panel_Layer Removed");
    static inline const QString LayerBlendKey = QStringLiteral("Edit IS_Edit Panel_Layer Blend Selected");
    static inline const QString LuminosityMaskKey = QStringLiteral("Edit IS_Edit Panel_Create LuminosityMask");
    static inline const QString GradientMaskKey = QStringLiteral("Edit IS_Edit Panel_Gradient Mask");
    static inline const QString RadialMaskKey = QStringLiteral("Edit IS_Edit Panel_Radial Mask");
    static inline const QString MaskingBrushKey = QStringLiteral("Edit IS_Edit Panel_Masking Brush");
    static inline const QString TransformKey = QStringLiteral("Edit IS_Edit Panel_Transform");
    static inline const QString LensCorrectionKey = QStringLiteral("Edit IS_Edit Panel_Lens Correction");

    // Takes its label from the appearance object or the configuration, as do singleViewMode,
    // presetCreation, layerRemoved and luminosityMaskCreation.
    static QXTrackedEvent startEditing();
    static QXTrackedEvent exportToImage();
    // The label names the export target; QXTrackedExportName holds ready texts for it.
    static QXTrackedEvent exportTo(const QString& label);
    static QXTrackedEvent presetSelected(const QString& label);
    static QXTrackedEvent presetCategorySelectied(const QString& label);
    // The general form behind the next two makers; call it directly for a label other than "Apply"
    // or "Cancel".
    static QXTrackedEvent cropToolEventWithLabel(const QString& label);
    static QXTrackedEvent cropToolApply();
    static QXTrackedEvent cropToolCanceled();
    static QXTrackedEvent usedPlugin(const QString& label);
    static QXTrackedEvent singleViewMode();
    static QXTrackedEvent addCustomPresetPack(const QString& label);
    static QXTrackedEvent presetCreation();
    // The label says what was reset, and "Reset All" is the one filterResetAll uses.
    static QXTrackedEvent filterReset(const QString& label);
    static QXTrackedEvent filterResetAll();
    static QXTrackedEvent layerAdded(const QString& label);
    static QXTrackedEvent layerRemoved();
    static QXTrackedEvent layerBlendSelection(const QString& label);
    static QXTrackedEvent luminosityMaskCreation();
    static QXTrackedEvent gradientMaskEventWithLabel(const QString& label);
    static QXTrackedEvent gradientMaskApplied();
    static QXTrackedEvent gradientMaskCancelled();
    static QXTrackedEvent radialMaskEventWithLabel(const QString& label);
    static QXTrackedEvent radialMaskApplied();
    static QXTrackedEvent radialMaskCancelled();
    // Takes any label in spite of its name: the cancelled maker goes through it as well.
    static QXTrackedEvent maskingBrushAppliedEventWithLabel(const QString& label);
    static QXTrackedEvent maskingBrushApplied();
    static QXTrackedEvent maskingBrushCancelled();
    static QXTrackedEvent transformEventWithLabel(const QString& label);
    static QXTrackedEvent transformApplied();
    static QXTrackedEvent transformCancelled();
    static QXTrackedEvent lensCorrectionEventWithLabel(const QString& label);
    static QXTrackedEvent lensCorrectionApplied();
    static QXTrackedEvent lensCorrectionCancelled();
};

// Events that can come from more than one screen, which is why their screen and category can be
// redirected with reportUnderScreenOf.
struct QXGenericAction {
    // Shared by the three open makers, so a change to this key's appearance object reaches them
    // together.
    static inline const QString OpenImageKey = QStringLiteral("Open Image");
    static inline const QString BatchProcessingKey = QStringLiteral("Batch Processing");
    static QXTrackedEvent openImageAddingLabel(const QString& label);
    static QXTrackedEvent openImageInRAWUndefined();
    // True gives the label "RAW", false gives "non-RAW".
    static QXTrackedEvent openImageInRAW(bool raw);
    // This and batchProcessingWithLabel give equal events for equal labels, so a change to one
    // belongs in the other too.
    static QXTrackedEvent batchProcessingEventWithLabel(const QString& label);
    static QXTrackedEvent batchProcessingWithLabel(const QString& label);
    static QXTrackedEvent batchProcessingProcessed();
    static QXTrackedEvent batchProcessingCanceled();
    // The open and batch events report under the source event's screen and category from
    // now on (their shared appearance objects take them); nothing for no source.
    static void reportUnderScreenOf(const QXTrackedEvent& source);
};
