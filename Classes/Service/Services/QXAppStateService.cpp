/*
 * Drives a document's mode changes as a chain of notifications and keeps the display flags that go
 * with them. transitStart parks the current mode in QXModeTransit; from there nextStep and runStep
 * call each other until step 6 or until a hold stops the chain, and the last transitRelease picks
 * it up again. Step 3 settles the side panels, and transitEnd installs the new mode, updates
 * clipping and records the history. The display setters store their value before they post, so
 * observers read the new state.
 */
#include "QXAppStateService.h"

#include "Classes/Service/Models/QXActiveFilterModel.h"
#include "Classes/Service/Models/QXImageOrientationModel.h"
#include "Classes/Service/Models/QXOverlayPixelsManager.h"
#include "Classes/Service/Models/QXZevDebugModel.h"
#include "Classes/Service/Services/QXAppStateDelegateProtocol.h"
#include "Classes/Service/Services/QXAppStateEventMonitor.h"
#include "Classes/Service/Settings/QXAdjustableGradientSettings.h"
#include "Classes/Service/Settings/QXBiColorSettings.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Classes/Service/Settings/QXCropModeSettings.h"
#include "Classes/Service/Settings/QXDenoiseSettings.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "Classes/Service/Settings/QXSunLightRaysSettings.h"
#include "Classes/Service/Settings/QXTransformSettings.h"
#include "Classes/Service/Settings/QXVignetteSettings.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"


namespace {

// Raw mode numbers. The modes in this list may be started again while already in force; for any
// other mode transitStart drops a request for the current one. kFilterSubModes holds the same
// numbers but answers a different question.
const QList<quint64> kSameModeRestartModes { 1001, 1002, 1003, 1005, 1006, 1009 };
// Leaving one of these modes makes transitStart remember the visibility of presets and adjusters.
// Leaving a mode outside the list keeps the older memory, so a tool that hides the panels cannot
// overwrite it with false.
const QList<quint64> kPanelSavingModes { 2, 1, 9, 10, 1007, 1008 };
const QList<quint64> kFilterSubModes { 1001, 1002, 1003, 1005, 1006, 1009 };
// The union of kPanelSavingModes and kFilterSubModes: entering one of these brings the remembered
// panels back, entering another mode hides them.
const QList<quint64> kPanelRestoringModes { 2, 1, 9, 10, 1001, 1002, 1003, 1005, 1006, 1009, 1007, 1008 };
const QList<quint64> kClippingModes { 2, 1, 9, 10, 1003 };

template <typename T> std::unique_ptr<T>& makeOnce(std::unique_ptr<T>& slot)
{
    if (!slot)
        slot = std::make_unique<T>();
    return slot;
}

} // namespace

QXAppStateService::QXAppStateService()
    : m_debugModel(std::make_unique<QXZevDebugModel>())
{
    m_eventMonitor = std::make_unique<QXAppStateEventMonitor>(this);
    m_histogramVisible = m_panels.histogramVisibilityValue();
    m_layersVisible = m_panels.layersVisibilityValue();
    m_singleViewMode = m_panels.singleViewModeValue();
    m_imageInfoAvailable = m_panels.imageInfoVisibilityValue();
    m_presetsVisible = m_panels.presetVisibilityValue();
    m_adjustersVisible = m_panels.adjusterVisibilityValue();
    // Seeds the remembered pair, so a first transit into a panel-restoring mode has the stored
    // choice to restore even if no panel-saving mode was left before.
    m_savedPresetsVisibility = m_presetsVisible;
    m_savedAdjustersVisibility = m_adjustersVisible;
    m_overlayPixelsManager = std::make_unique<QXOverlayPixelsManager>();
}

// Defined here because the unique_ptr members need complete types to delete, and the header only
// declares those classes.
QXAppStateService::~QXAppStateService() = default;

void QXAppStateService::post(const QString& name, const QVariantMap& info)
{
    QXNotificationCenter::defaultCenter().post(name, this, info);
}

// ---------------------------------------------------------------- transit

void QXAppStateService::transitStart(quint64 mode)
{
    if (m_currentMode == QXModeTransit)
        return;
    if (mode == m_currentMode && !kSameModeRestartModes.contains(mode))
        return;
    m_toMode = mode;
    m_needCancel = false;
    // Copied now, because onSubbarApplyOrCancel resets m_pendingApply as soon as the start
    // returns, while a hold may delay step 1 well beyond that.
    m_needApply = m_pendingApply;
    if (kPanelSavingModes.contains(m_currentMode)) {
        m_savedAdjustersVisibility = m_adjustersVisible;
        m_savedPresetsVisibility = m_presetsVisible;
    }
    m_fromMode = m_currentMode;
    m_currentMode = QXModeTransit;
    m_transitStep = 0;
    // Holds left over from an earlier transit must not stall this one.
    m_transitCount = 0;
    transitRetain(QStringLiteral("[QXAppStateService transitStart]"));
    m_allNotificationSended = false;
    postTransit(kQXTransitStartNotification);
    m_allNotificationSended = true;
    nextStep();
}

void QXAppStateService::transitStartWithRelease(quint64 mode)
{
    // Worked out before the call, since transitStart changes m_currentMode. The test mirrors the
    // two guards there and must change with them.
    const bool starts = m_currentMode != QXModeTransit
        && (mode != m_currentMode || kSameModeRestartModes.contains(mode));
    transitStart(mode);
    // The starter's release; a dropped start leaves the running transit's holds alone.
    if (starts)
        transitRelease(QStringLiteral("[QXAppStateService transitStartWithRelease]"));
}

void QXAppStateService::transitRevert()
{
    quint64 mode = m_modeService.revertMode();
    if (mode == QXModeService::NotFound)
        mode = QXModeHand;
    transitStartWithRelease(mode);
}

void QXAppStateService::onSubbarApplyOrCancel(bool apply)
{
    m_pendingApply = apply;
    transitRevert();
    m_pendingApply = true;
}

void QXAppStateService::transitRetain(const QString& tag)
{
    Q_UNUSED(tag);
    if (m_currentMode != QXModeTransit)
        return;
    ++m_transitCount;
}

// Example: the starter and one observer hold, so the count is 2. The first release gives 1 and
// nothing moves; the second gives 0 and runs step 1. Outside a transit a late release is ignored,
// and one too many inside is logged and ignored, so the count never drops below 0.
void QXAppStateService::transitRelease(const QString& tag)
{
    if (m_currentMode != QXModeTransit)
        return;
    if (m_transitCount <= 0) {
        QXLOG(QStringLiteral("! ! ! WARNING! transitCount < 0 (release by %1 ignored)").arg(tag));
        return;
    }
    --m_transitCount;
    if (m_transitCount == 0)
        nextStep();
}

// Advances only when the observers of the running step have been called and no hold is left. Both
// conditions are needed: an observer may retain and release within one notification, bringing the
// count to 0 before the observers after it have heard the step.
void QXAppStateService::nextStep()
{
    if (!m_allNotificationSended || m_transitCount != 0)
        return;
    // A cancel takes effect here, between steps and never inside one. All three mode fields then
    // equal the starting mode, so kQXForceShowSubbar carries the same mode under each key, and the
    // history gets no entry.
    if (m_needCancel) {
        m_currentMode = m_fromMode;
        m_toMode = m_fromMode;
        m_needCancel = false;
        postTransit(kQXForceShowSubbar);
        m_transitStep = 0;
        return;
    }
    ++m_transitStep;
    runStep(m_transitStep);
}

void QXAppStateService::postTransit(const QString& name)
{
    post(name, { { kQXFromMode, m_fromMode }, { kQXCurrentMode, m_currentMode }, { kQXToMode, m_toMode } });
}

// Blocks the chain during one post. A release that reaches 0 in here is not lost, because runStep
// calls nextStep afterwards.
void QXAppStateService::postStep(const QString& name)
{
    m_allNotificationSended = false;
    postTransit(name);
    m_allNotificationSended = true;
}

// Runs one step and then tries the next, so with no holds steps 1 to 6 complete inside a single
// call. If an observer retains during step 2, the nextStep at the end returns at once, and the
// observer's release later starts step 3.
void QXAppStateService::runStep(quint64 step)
{
    switch (step) {
    case 1:
        // Both posts share one blocked stretch, so after a cancel raised in the change check the
        // hide-subbar notification still goes out; only then does nextStep post
        // kQXForceShowSubbar.
        m_allNotificationSended = false;
        post(kQXTransitChangeCheckNotification, { { kQXApplyMode, m_needApply } });
        postTransit(kQXTransitHideSubbarNotification);
        m_allNotificationSended = true;
        break;
    case 2:
        postStep(kQXTransitPreEscapeNotification);
        break;
    case 3:
        postStep(kQXTransitPostEscapeNotification);
        restorePanelsAfterEscape();
        break;
    case 4:
        postStep(kQXTransitPreEnterNotification);
        break;
    case 5:
        postStep(kQXTransitPostEnterNotification);
        break;
    case 6:
        transitEnd();
        // Must return here: transitEnd reset the step to 0, so going on to nextStep would run step
        // 1 again.
        return;
    default:
        return;
    }
    nextStep();
}

void QXAppStateService::restorePanelsAfterEscape()
{
    // Coming back from a filter sub mode to the navigation mode keeps the panels as they stand,
    // including changes made in that mode. The remembered pair could be older, since leaving such
    // a mode does not refresh it.
    if (kFilterSubModes.contains(m_fromMode) && m_toMode == m_modeService.navigationMode())
        return;
    if (kPanelRestoringModes.contains(m_toMode)) {
        setAdjustersVisible(m_savedAdjustersVisibility);
        setPresetsVisible(m_savedPresetsVisibility);
    } else {
        setAdjustersVisible(false);
        setPresetsVisible(false);
    }
}

// Installs the target mode before posting, so an end observer sees it as current and may start
// another transit. needApply() stays readable during the notification and is cleared afterwards.
void QXAppStateService::transitEnd()
{
    m_currentMode = m_toMode;
    m_transitStep = 0;
    const quint64 ended = m_currentMode;
    postTransit(kQXTransitEndNotification);
    // An End observer may start the next transit at once; that transit owns the state now.
    if (m_currentMode != ended)
        return;
    setClippedPixelsModeAvailable(kClippingModes.contains(m_currentMode));
    m_needApply = false;
    if (m_fromMode == QXModeOnboarding && m_userLevel != 0) {
        post(QXPresetsShowGroupsPopoverNotification);
        m_userLevel = 0;
    }
    m_modeService.addMode(m_currentMode);
}

// ---------------------------------------------------------------- panels

void QXAppStateService::setPresetsVisible(bool visible, bool saveToDefaults)
{
    if (visible == m_presetsVisible)
        return;
    m_presetsVisible = visible;
    if (m_delegate)
        m_delegate->reactionMark(QXUIIdPresetsVisible);
    if (saveToDefaults)
        m_panels.updatePresetVisibilityValue(visible);
    post(kQXTopbarPresetsVisibleChangeStateNotification, { { "status", visible } });
}

void QXAppStateService::setAdjustersVisible(bool visible, bool saveToDefaults)
{
    if (visible == m_adjustersVisible)
        return;
    if (m_delegate)
        m_delegate->reactionMark(QXUIIdAdjustersVisible);
    m_adjustersVisible = visible;
    if (saveToDefaults)
        m_panels.updateAdjusterVisibilityValue(visible);
    post(kQXTopbarAdjustersVisibleChangeStateNotification, { { "status", visible } });
}

void QXAppStateService::setImageInfoAvailable(bool available, bool saveToDefaults)
{
    if (available == m_imageInfoAvailable)
        return;
    m_imageInfoAvailable = available;
    if (saveToDefaults)
        m_panels.updateImageInfoVisibilityValue(available);
    post(kQXAppStateShowInfoChangeNotification);
}

// There is no early return here or in setLayersVisible: each call rewrites the plist and posts,
// even for the value already in force.
void QXAppStateService::setHistogramVisible(bool visible)
{
    m_histogramVisible = visible;
    m_panels.updatehistogramVisibilityValue(visible);
    post(kQXToolbarUpdateNotification);
    if (m_delegate)
        m_delegate->reactionMark(QXUIIdHisto);
}

void QXAppStateService::setLayersVisible(bool visible)
{
    m_layersVisible = visible;
    m_panels.updateLayersVisibilityValue(visible);
    post(kQXToolbarUpdateNotification);
    if (m_delegate)
        m_delegate->reactionMark(QXUIIdLayersVisible);
}

void QXAppStateService::setSingleViewMode(bool on)
{
    if (on == m_singleViewMode)
        return;
    m_singleViewMode = on;
    if (on)
        collapseAllFilters();
    m_panels.updateSingleViewModeValue(on);
}

void QXAppStateService::collapseAllFilters()
{
    post(kQXCollapseAllFiltersNotification);
}

void QXAppStateService::expandAllFilters()
{
    setSingleViewMode(false);
    post(kQXExpandAllFiltersNotification);
}

void QXAppStateService::setFilterCatalogVisible(bool visible)
{
    if (visible == m_filterCatalogVisible)
        return;
    m_filterCatalogVisible = visible;
    post(kQXFilterCatalogDidChangeVisibility);
    if (m_delegate)
        m_delegate->reactionMark(QXUIIdFilterAdd);
}

void QXAppStateService::setImageFullScreen(bool fullScreen)
{
    if (fullScreen == m_imageFullScreen)
        return;
    m_imageFullScreen = fullScreen;
    post(kQXImageFullScreenDidChangeNotification);
}

void QXAppStateService::setAnimating(bool animating)
{
    if (animating == m_animating)
        return;
    m_animating = animating;
    post(kQXAnimatingStatusDidChange);
}

// ---------------------------------------------------------------- compare and clipping

void QXAppStateService::setCompareEnabled(bool enabled)
{
    if (enabled == m_compareEnabled)
        return;
    m_compareEnabled = enabled;
    post(kQXTopbarCompareNotification, { { "flag", m_compareEnabled } });
}

void QXAppStateService::setQuickCompareEnabled(bool enabled)
{
    if (enabled == m_quickCompareEnabled)
        return;
    m_quickCompareEnabled = enabled;
    post(kQXTopbarQuickCompareNotification, { { "flag", m_quickCompareEnabled } });
}

void QXAppStateService::setColdPixelsShown(bool shown)
{
    if (shown == m_coldPixelsShown)
        return;
    // Asking for true while the mode is unavailable stores false and still posts, so observers
    // learn the value actually in force.
    m_coldPixelsShown = shown && m_clippedPixelsModeAvailable;
    post(kQXClippedPixelsModeDidChangeNotification, { { "coldPixelsShown", m_coldPixelsShown } });
}

void QXAppStateService::setHotPixelsShown(bool shown)
{
    if (shown == m_hotPixelsShown)
        return;
    m_hotPixelsShown = shown && m_clippedPixelsModeAvailable;
    post(kQXClippedPixelsModeDidChangeNotification, { { "hotPixelsShown", m_hotPixelsShown } });
}

void QXAppStateService::setClippedPixelsShown(bool shown)
{
    // Shown means either kind. With only cold pixels on, asking for true changes nothing, while
    // asking for false turns both off in one notification that carries both keys.
    if (shown == isClippedPixelsShown())
        return;
    const bool value = shown && m_clippedPixelsModeAvailable;
    m_coldPixelsShown = value;
    m_hotPixelsShown = value;
    post(kQXClippedPixelsModeDidChangeNotification, { { "coldPixelsShown", value }, { "hotPixelsShown", value } });
}

// Example: cold on, hot off. Turning unavailable saves true and false, then switches cold off;
// turning available again switches cold back on and leaves hot off.
void QXAppStateService::setClippedPixelsModeAvailable(bool available)
{
    if (available == m_clippedPixelsModeAvailable)
        return;
    if (m_clippedPixelsModeAvailable) {
        m_savedColdPixelsShown = m_coldPixelsShown;
        m_savedHotPixelsShown = m_hotPixelsShown;
    }
    // Must precede the two setters, which mask their argument with this flag; otherwise the
    // restored values would come out false.
    m_clippedPixelsModeAvailable = available;
    setColdPixelsShown(available && m_savedColdPixelsShown);
    setHotPixelsShown(available && m_savedHotPixelsShown);
}

// ---------------------------------------------------------------- canvas

void QXAppStateService::zoomWithType(quint64 type)
{
    post(kQXPreviewDidSelectedZoomNotification, { { "type", type } });
}

void QXAppStateService::zoomWithType(quint64 type, bool animated)
{
    post(kQXPreviewDidSelectedZoomNotification, { { "type", type }, { "animated", animated } });
}

void QXAppStateService::zoomWithPercent(double percent)
{
    post(kQXPreviewDidSelectedZoomNotification, { { "type", quint64(5) }, { "percent", percent } });
}

void QXAppStateService::setWorkingProcessor(std::shared_ptr<QXImageProcessorProtocol> processor)
{
    // Taken before the move, which leaves the parameter empty. Pointers are compared, so setting
    // the same processor again posts nothing even if its content changed.
    const bool changed = processor != m_workingProcessor;
    m_workingProcessor = std::move(processor);
    if (changed)
        QXNotificationCenter::defaultCenter().postOnMainThread(kQXWorkingProcessorDidChange, this);
}

void QXAppStateService::setCroppedBackgroundValid(bool valid)
{
    if (valid == m_croppedBackgroundValid)
        return;
    m_croppedBackgroundValid = valid;
    if (valid)
        QXNotificationCenter::defaultCenter().postOnMainThread(QXCroppedBackgroundDidBecomeValidNotification, this);
}

void QXAppStateService::setCroppedLowResShouldBeUpdated(bool)
{
    QXNotificationCenter::defaultCenter().postOnMainThread(QXCroppedLowResShouldBeUpdatedNotification, this);
}

void QXAppStateService::configureWithOriginalImage(const QVariant& image)
{
    QXNotificationCenter::defaultCenter().postOnMainThread(kQXPreviewConfigureOriginalImageNotification, this,
                                                           { { "image", image } });
}

void QXAppStateService::focusAreaWithConfiguration(const QVariantMap& configuration)
{
    post(kQXToolbarFocusAreaAppearanceNotification, configuration);
}

void QXAppStateService::focusAreaDidChange(const QVariantMap& info)
{
    post(kQXToolbarFocusAreaRegionDidChangeNotification, info);
}

void QXAppStateService::radialGradientToolInvertButtonClicked()
{
    post(kQXRadialGradientToolDidInvertNotification, { { "Mode", qint32(1) } });
}

// ---------------------------------------------------------------- onboarding

void QXAppStateService::adjustPanelsForUserLevels()
{
    if (m_userLevel == 0)
        return;
    if (m_userLevel == 1) {
        // Presets and adjusters are written to the store only, without touching the visible flags;
        // they show once a transit restores the remembered pair set below. Histogram and layers
        // change at once.
        m_panels.updatePresetVisibilityValue(true);
        m_panels.updateAdjusterVisibilityValue(false);
        setHistogramVisible(false);
        setLayersVisible(false);
    } else if (m_userLevel == 2) {
        m_panels.updatePresetVisibilityValue(true);
        m_panels.updateAdjusterVisibilityValue(true);
        setHistogramVisible(false);
        setLayersVisible(false);
        QXWorkspaceService::saveDefaultWorkspaceByIdentifier(QStringLiteral("essentials"));
    } else {
        m_panels.updatePresetVisibilityValue(true);
        m_panels.updateAdjusterVisibilityValue(true);
        setHistogramVisible(true);
        setLayersVisible(true);
        QXWorkspaceService::saveDefaultWorkspaceByIdentifier(QStringLiteral("default"));
    }
    setCompareEnabled(true);
    // The next step 3 into a panel-restoring mode applies these, unless that transit leaves a
    // panel-saving mode, whose current panels transitStart remembers instead.
    m_savedPresetsVisibility = m_panels.presetVisibilityValue();
    m_savedAdjustersVisibility = m_panels.adjusterVisibilityValue();
}

// ---------------------------------------------------------------- settings

QXBrushSettings& QXAppStateService::brushSettings() { return *makeOnce(m_brushSettings); }
QXCropModeSettings& QXAppStateService::cropModeSettings() { return *makeOnce(m_cropModeSettings); }
QXDenoiseSettings& QXAppStateService::denoiseSettings() { return *makeOnce(m_denoiseSettings); }
QXTransformSettings& QXAppStateService::transformSettings() { return *makeOnce(m_transformSettings); }
QXCloneAndStampSettings& QXAppStateService::cloneAndStampSettings() { return *makeOnce(m_cloneAndStampSettings); }
QXActiveFilterModel& QXAppStateService::activeFilterModel() { return *makeOnce(m_activeFilterModel); }
QXImageOrientationModel& QXAppStateService::imageOrientationModel() { return *makeOnce(m_imageOrientationModel); }

QXEraseSettings& QXAppStateService::eraseSettings()
{
    // Cannot go through makeOnce, which passes no arguments. The pointer given here stays valid,
    // since the app state owns these settings.
    if (!m_eraseSettings)
        m_eraseSettings = std::make_unique<QXEraseSettings>(this);
    return *m_eraseSettings;
}

void QXAppStateService::setCurrentModeFilterSettings(std::shared_ptr<QXFilterSettingsProtocol> settings)
{
    m_currentModeFilterSettings = std::move(settings);
}

std::shared_ptr<QXPipetSettings> QXAppStateService::pipetSettings() const
{
    return std::dynamic_pointer_cast<QXPipetSettings>(m_currentModeFilterSettings);
}
std::shared_ptr<QXVignetteSettings> QXAppStateService::vignetteSettings() const
{
    return std::dynamic_pointer_cast<QXVignetteSettings>(m_currentModeFilterSettings);
}
std::shared_ptr<QXBiColorSettings> QXAppStateService::biColorSettings() const
{
    return std::dynamic_pointer_cast<QXBiColorSettings>(m_currentModeFilterSettings);
}
std::shared_ptr<QXAdjustableGradientSettings> QXAppStateService::adjustableGradientSettings() const
{
    return std::dynamic_pointer_cast<QXAdjustableGradientSettings>(m_currentModeFilterSettings);
}
std::shared_ptr<QXSunLightRaysSettings> QXAppStateService::sunLightRaysSettings() const
{
    return std::dynamic_pointer_cast<QXSunLightRaysSettings>(m_currentModeFilterSettings);
}
std::shared_ptr<QXDodgeBurnSettings> QXAppStateService::dodgeBurnSettings() const
{
    return std::dynamic_pointer_cast<QXDodgeBurnSettings>(m_currentModeFilterSettings);
}

void QXAppStateService::flagsChanged(const QXInputEvent& event)
{
    // During a transit the current mode is QXModeTransit, so events reach neither tool. The
    // accessors make the settings if needed, so even a first event finds an object.
    if (m_currentMode == QXModeErase)
        eraseSettings().flagsChanged(event);
    else if (m_currentMode == QXModeBrush)
        brushSettings().flagsChanged(event);
}

void QXAppStateService::proximityChanged(const QXInputEvent& event)
{
    if (m_currentMode == QXModeErase)
        eraseSettings().proximityChanged(event);
    else if (m_currentMode == QXModeBrush)
        brushSettings().proximityChanged(event);
}
