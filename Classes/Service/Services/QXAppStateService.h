/*
 * Declares the state that a document's controllers share and the calls that change it. The inline
 * getters only read fields, while the setters with side effects live in the source file and save,
 * post or mark the delegate. The three modes, the step, the hold count and the flags beside them
 * describe one transit and make sense only together, so change them through the transit calls.
 * Panel choices exist twice: the visible flags say what shows now, m_panels what is stored, and
 * the two may differ.
 */
#pragma once

#include "Classes/Service/Services/QXAppStateHelper.h"
#include "Classes/Service/Services/QXAppStateProtocol.h"
#include "Classes/Service/Services/QXModeService.h"
#include "Classes/Service/Services/QXModes.h"
#include "Classes/Service/Settings/QXInputEvent.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>

// Declared, not included: the smart pointers and references below need no complete types here, but
// the source file must include each class it builds, casts to or deletes.
class QXAppStateDelegateProtocol;
class QXImageProcessorProtocol;
class QXFilterSettingsProtocol;
class QXBrushSettings;
class QXCropModeSettings;
class QXEraseSettings;
class QXDenoiseSettings;
class QXTransformSettings;
class QXCloneAndStampSettings;
class QXPipetSettings;
class QXVignetteSettings;
class QXBiColorSettings;
class QXAdjustableGradientSettings;
class QXSunLightRaysSettings;
class QXDodgeBurnSettings;
class QXOverlayPixelsManager;
class QXZevDebugModel;
class QXActiveFilterModel;
class QXImageOrientationModel;
class QXAppStateEventMonitor;

// The interaction mode of one document, changed through six observable steps
// that any controller can hold, and the presentation state its panels share.
// Main thread only. Notifications are posted with the app state as sender.
class QXAppStateService : public QXAppStateProtocol {
public:
    // Notification names and keys: each string is its own name.
    static inline const QString kQXTransitStartNotification = QStringLiteral("kQXTransitStartNotification");
    // Posted in step 1, and the only transit notification that carries kQXApplyMode instead of the
    // three mode keys.
    static inline const QString kQXTransitChangeCheckNotification = QStringLiteral("kQXTransitChangeCheckNotification");
    static inline const QString kQXTransitHideSubbarNotification = QStringLiteral("kQXTransitHideSubbarNotification");
    static inline const QString kQXTransitPreEscapeNotification = QStringLiteral("kQXTransitPreEscapeNotification");
    static inline const QString kQXTransitPostEscapeNotification = QStringLiteral("kQXTransitPostEscapeNotification");
    static inline const QString kQXTransitPreEnterNotification = QStringLiteral("kQXTransitPreEnterNotification");
    static inline const QString kQXTransitPostEnterNotification = QStringLiteral("kQXTransitPostEnterNotification");
    // Not posted when a transit is cancelled; kQXForceShowSubbar is posted instead.
    static inline const QString kQXTransitEndNotification = QStringLiteral("kQXTransitEndNotification");
    static inline const QString kQXForceShowSubbar = QStringLiteral("kQXForceShowSubbar");
    static inline const QString kQXFromMode = QStringLiteral("kQXFromMode");
    static inline const QString kQXCurrentMode = QStringLiteral("kQXCurrentMode");
    static inline const QString kQXToMode = QStringLiteral("kQXToMode");
    static inline const QString kQXApplyMode = QStringLiteral("kQXApplyMode");

    static inline const QString kQXTopbarPresetsVisibleChangeStateNotification = QStringLiteral("kQXTopbarPresetsVisibleChangeStateNotification");
    static inline const QString kQXTopbarAdjustersVisibleChangeStateNotification = QStringLiteral("kQXTopbarAdjustersVisibleChangeStateNotification");
    static inline const QString kQXAppStateShowInfoChangeNotification = QStringLiteral("kQXAppStateShowInfoChangeNotification");
    static inline const QString kQXToolbarUpdateNotification = QStringLiteral("kQXToolbarUpdateNotification");
    static inline const QString kQXCollapseAllFiltersNotification = QStringLiteral("kQXCollapseAllFiltersNotification");
    static inline const QString kQXExpandAllFiltersNotification = QStringLiteral("kQXExpandAllFiltersNotification");
    static inline const QString kQXFilterCatalogDidChangeVisibility = QStringLiteral("kQXFilterCatalogDidChangeVisibility");
    static inline const QString kQXImageFullScreenDidChangeNotification = QStringLiteral("kQXImageFullScreenDidChangeNotification");
    static inline const QString kQXAnimatingStatusDidChange = QStringLiteral("kQXAnimatingStatusDidChange");
    static inline const QString kQXTopbarCompareNotification = QStringLiteral("kQXTopbarCompareNotification");
    static inline const QString kQXTopbarQuickCompareNotification = QStringLiteral("kQXTopbarQuickCompareNotification");
    // Carries "coldPixelsShown", "hotPixelsShown" or both, so a missing key means not reported
    // rather than false.
    static inline const QString kQXClippedPixelsModeDidChangeNotification = QStringLiteral("kQXClippedPixelsModeDidChangeNotification");
    static inline const QString kQXPreviewDidSelectedZoomNotification = QStringLiteral("kQXPreviewDidSelectedZoomNotification");
    static inline const QString kQXWorkingProcessorDidChange = QStringLiteral("kQXWorkingProcessorDidChange");
    static inline const QString QXCroppedBackgroundDidBecomeValidNotification = QStringLiteral("QXCroppedBackgroundDidBecomeValidNotification");
    static inline const QString QXCroppedLowResShouldBeUpdatedNotification = QStringLiteral("QXCroppedLowResShouldBeUpdatedNotification");
    static inline const QString kQXPreviewConfigureOriginalImageNotification = QStringLiteral("kQXPreviewConfigureOriginalImageNotification");
    static inline const QString kQXToolbarFocusAreaAppearanceNotification = QStringLiteral("kQXToolbarFocusAreaAppearanceNotification");
    static inline const QString kQXToolbarFocusAreaRegionDidChangeNotification = QStringLiteral("kQXToolbarFocusAreaRegionDidChangeNotification");
    static inline const QString kQXRadialGradientToolDidInvertNotification = QStringLiteral("kQXRadialGradientToolDidInvertNotification");
    static inline const QString QXPresetsShowGroupsPopoverNotification = QStringLiteral("QXPresetsShowGroupsPopoverNotification");

    // UI marks the app state sends its delegate.
    enum Mark : qint64 {
        QXUIIdHisto = 110,
        QXUIIdLayersVisible = 141,
        QXUIIdPresetsVisible = 142,
        QXUIIdAdjustersVisible = 143,
        QXUIIdFilterAdd = 149,
    };

    QXAppStateService();
    ~QXAppStateService() override;
    // The event monitor and the erase settings are built with this object's address, so it must
    // stay where it is: no copy and, as a result, no move.
    QXAppStateService(const QXAppStateService&) = delete;
    QXAppStateService& operator=(const QXAppStateService&) = delete;

    // The document; it owns this app state and so outlives it.
    QXAppStateDelegateProtocol* delegate() const { return m_delegate; }
    void setDelegate(QXAppStateDelegateProtocol* delegate) { m_delegate = delegate; }

    // --- modes
    quint64 currentMode() const { return m_currentMode; }
    // Keeps its value after a transit ends, so it names the starting mode of the latest transit.
    quint64 fromMode() const { return m_fromMode; }
    quint64 toMode() const { return m_toMode; }
    // It is 0 when idle and while holds from the start notification remain. Observers of a running
    // step see 1 to 5, since step 6 resets it before posting the end.
    quint64 transitStep() const { return m_transitStep; }
    qint64 transitCount() const { return m_transitCount; }
    bool needApply() const { return m_needApply; }
    // During a transit the current mode is QXModeTransit, so a list of ordinary modes does not
    // match; test isFromMode or isToMode then.
    bool isCurrentMode(const QList<quint64>& modes) const { return isMode(m_currentMode, modes); }
    bool isFromMode(const QList<quint64>& modes) const { return isMode(m_fromMode, modes); }
    bool isToMode(const QList<quint64>& modes) const { return isMode(m_toMode, modes); }
    static bool isMode(quint64 mode, const QList<quint64>& modes) { return modes.contains(mode); }
    QXModeService& modeService() { return m_modeService; }
    const QXModeService& modeService() const { return m_modeService; }

    // --- transit control
    // Starts a transit and leaves one hold on it that the caller must release.
    void transitStart(quint64 mode);
    // For callers with nothing to wait for. If no observer holds, the whole transit has run by the
    // time this returns.
    void transitStartWithRelease(quint64 mode);
    // Back to the last of hand or brush; to hand when the history knows neither.
    void transitRevert();
    // Leaves the tool through transitRevert; `apply` reaches observers as kQXApplyMode in the
    // change check. Plain transits send true.
    void onSubbarApplyOrCancel(bool apply);
    // Only raises a flag, acted on before the next step begins. The start of a transit clears it,
    // so a call made while idle has no effect.
    void transitCancel() { m_needCancel = true; }
    // Holds on the running step; `tag` names the caller for diagnostics only.
    void transitRetain(const QString& tag);
    // Call once for each retain. The release that empties the count runs the next step, and
    // perhaps the rest of the transit, before returning, so finish the awaited work first.
    void transitRelease(const QString& tag);

    // --- panels
    bool isPresetsVisible() const { return m_presetsVisible; }
    // With saveToDefaults false the stored choice stays untouched, which is how a transit hides
    // panels for a tool without losing it.
    void setPresetsVisible(bool visible, bool saveToDefaults = false);
    bool isAdjustersVisible() const { return m_adjustersVisible; }
    void setAdjustersVisible(bool visible, bool saveToDefaults = false);
    bool isImageInfoAvailable() const { return m_imageInfoAvailable; }
    void setImageInfoAvailable(bool available, bool saveToDefaults = false);
    bool histogramVisible() const { return m_histogramVisible; }
    void setHistogramVisible(bool visible);
    bool layersVisible() const { return m_layersVisible; }
    void setLayersVisible(bool visible);
    bool isSingleViewMode() const { return m_singleViewMode; }
    // Turning it on also collapses the filters. Turning it off posts nothing, so use
    // expandAllFilters to leave it and open them.
    void setSingleViewMode(bool on);
    void collapseAllFilters();
    void expandAllFilters();
    // What step 3 of a transit would bring back, which may differ from what shows now and from
    // what is stored.
    bool savedAdjustersVisibility() const { return m_savedAdjustersVisibility; }
    bool savedPresetsVisibility() const { return m_savedPresetsVisibility; }
    bool isFilterCatalogVisible() const { return m_filterCatalogVisible; }
    void setFilterCatalogVisible(bool visible);
    bool isImageFullScreen() const { return m_imageFullScreen; }
    void setImageFullScreen(bool fullScreen);
    bool isAnimating() const { return m_animating; }
    void setAnimating(bool animating);

    // --- compare and clipping
    bool compareEnabled() const { return m_compareEnabled && !m_quickCompareEnabled; }
    // Stores the wish; compareEnabled() still says false while quick compare is on. With both on,
    // ending quick compare makes it true again, announced only by
    // kQXTopbarQuickCompareNotification.
    void setCompareEnabled(bool enabled);
    bool quickCompareEnabled() const { return m_quickCompareEnabled; }
    void setQuickCompareEnabled(bool enabled);
    bool isClippedPixelsModeAvailable() const { return m_clippedPixelsModeAvailable; }
    // transitEnd calls this for the mode just entered. Losing availability hides both kinds but
    // remembers them for the next time.
    void setClippedPixelsModeAvailable(bool available);
    bool isColdPixelsShown() const { return m_coldPixelsShown; }
    void setColdPixelsShown(bool shown);
    bool isHotPixelsShown() const { return m_hotPixelsShown; }
    void setHotPixelsShown(bool shown);
    bool isClippedPixelsShown() const { return m_coldPixelsShown || m_hotPixelsShown; }
    void setClippedPixelsShown(bool shown);

    // --- canvas
    void zoomWithType(quint64 type);
    void zoomWithType(quint64 type, bool animated);
    // Shares its notification with the two zoomWithType forms; a receiver can tell it by the
    // "percent" key, which they do not send.
    void zoomWithPercent(double percent);
    const std::shared_ptr<QXImageProcessorProtocol>& workingProcessor() const { return m_workingProcessor; }
    void setWorkingProcessor(std::shared_ptr<QXImageProcessorProtocol> processor);
    bool croppedBackgroundValid() const { return m_croppedBackgroundValid; }
    // Posts only when turning valid; becoming invalid is silent.
    void setCroppedBackgroundValid(bool valid);
    // The argument is ignored and nothing is stored: each call is a request to update.
    void setCroppedLowResShouldBeUpdated(bool);
    void configureWithOriginalImage(const QVariant& image);
    // A focus-blur filter asks for its focus area ("flag", "kQXFocusBlurUserInfoRootKey").
    void focusAreaWithConfiguration(const QVariantMap& configuration);
    void focusAreaDidChange(const QVariantMap& info);
    void radialGradientToolInvertButtonClicked();

    // Plain values written by the canvas, menus and keyboard.
    bool fitToScreen = false;
    bool zoomInAvailable = false;
    bool zoomOutAvailable = false;
    double imageScale = 1.0;
    bool shouldFitReconfiguredImageToScreen = false;
    // Starts as QXModeService::NotFound cast to signed, so compare it with the same cast.
    qint64 selectedBackgroundColorIdx = qint64(QXModeService::NotFound);
    bool fileMenuValidationFlag = false;
    bool optionKeyPressed = false;
    bool needValidatePresetGroup = false;
    // Does not own the window, and turns null by itself when the window is destroyed.
    QPointer<QObject> currentWindow;

    // --- onboarding
    quint64 userLevel() const { return m_userLevel; }
    // Only stores the level; adjustPanelsForUserLevels applies it. The end of a transit out of
    // onboarding posts the presets popover notification for a nonzero level and resets it to 0.
    void setUserLevel(quint64 level) { m_userLevel = level; }
    void adjustPanelsForUserLevels();

    // --- tool settings, made on first use and kept for the document's life
    QXBrushSettings& brushSettings();
    // The reference stays valid as long as the app state, since a filled slot is never replaced.
    QXCropModeSettings& cropModeSettings();
    QXEraseSettings& eraseSettings();
    QXDenoiseSettings& denoiseSettings();
    QXTransformSettings& transformSettings();
    QXCloneAndStampSettings& cloneAndStampSettings();
    const std::shared_ptr<QXFilterSettingsProtocol>& currentModeFilterSettings() const { return m_currentModeFilterSettings; }
    void setCurrentModeFilterSettings(std::shared_ptr<QXFilterSettingsProtocol> settings);
    // The settings in force as the filter's own class; null when they are of another.
    std::shared_ptr<QXPipetSettings> pipetSettings() const;
    // Shares ownership, so the result outlives a later setCurrentModeFilterSettings. It is also
    // null when no settings are set.
    std::shared_ptr<QXVignetteSettings> vignetteSettings() const;
    std::shared_ptr<QXBiColorSettings> biColorSettings() const;
    std::shared_ptr<QXAdjustableGradientSettings> adjustableGradientSettings() const;
    std::shared_ptr<QXSunLightRaysSettings> sunLightRaysSettings() const;
    std::shared_ptr<QXDodgeBurnSettings> dodgeBurnSettings() const;

    // Writes made through this reach the store but not the visible flags, and no notification is
    // posted.
    QXAppStateHelper& panelsStateManager() { return m_panels; }
    QXOverlayPixelsManager& overlayPixelsManager() { return *m_overlayPixelsManager; }
    QXZevDebugModel& debugModel() { return *m_debugModel; }
    QXActiveFilterModel& activeFilterModel();
    QXImageOrientationModel& imageOrientationModel();

    // Modifier and tablet events reach the settings of the tool in force.
    void flagsChanged(const QXInputEvent& event);
    void proximityChanged(const QXInputEvent& event);

private:
    void nextStep();
    void runStep(quint64 step);
    void postTransit(const QString& name);
    void postStep(const QString& name);
    void restorePanelsAfterEscape();
    void transitEnd();
    void post(const QString& name, const QVariantMap& info = {});

    QXAppStateDelegateProtocol* m_delegate = nullptr;

    quint64 m_fromMode = QXModeUnknown;
    quint64 m_currentMode = QXModeUnknown;
    quint64 m_toMode = QXModeUnknown;
    quint64 m_transitStep = 0;
    // Holds on the current step. It is 0 again whenever a numbered step starts or the transit
    // ends.
    qint64 m_transitCount = 0;
    bool m_needApply = false;
    // The answer for the next transit; transitStart copies it into m_needApply, which serves the
    // running one.
    bool m_pendingApply = true;
    bool m_needCancel = false;
    // False while a start or step notification goes out, which keeps nextStep from advancing until
    // its observers have been called.
    bool m_allNotificationSended = true;
    QXModeService m_modeService;

    QXAppStateHelper m_panels;
    bool m_presetsVisible = true;
    bool m_adjustersVisible = true;
    bool m_histogramVisible = true;
    bool m_layersVisible = true;
    bool m_imageInfoAvailable = true;
    bool m_singleViewMode = false;
    bool m_savedAdjustersVisibility = true;
    bool m_savedPresetsVisibility = true;
    bool m_filterCatalogVisible = false;
    bool m_imageFullScreen = false;
    bool m_animating = false;
    bool m_compareEnabled = false;
    bool m_quickCompareEnabled = false;
    bool m_clippedPixelsModeAvailable = false;
    bool m_coldPixelsShown = false;
    bool m_hotPixelsShown = false;
    // The cold and hot choices from when clipping was last available, put back by
    // setClippedPixelsModeAvailable.
    bool m_savedColdPixelsShown = false;
    bool m_savedHotPixelsShown = false;
    bool m_croppedBackgroundValid = false;
    quint64 m_userLevel = 0;

    std::shared_ptr<QXImageProcessorProtocol> m_workingProcessor;
    std::shared_ptr<QXFilterSettingsProtocol> m_currentModeFilterSettings;
    std::unique_ptr<QXBrushSettings> m_brushSettings;
    std::unique_ptr<QXCropModeSettings> m_cropModeSettings;
    std::unique_ptr<QXEraseSettings> m_eraseSettings;
    std::unique_ptr<QXDenoiseSettings> m_denoiseSettings;
    std::unique_ptr<QXTransformSettings> m_transformSettings;
    std::unique_ptr<QXCloneAndStampSettings> m_cloneAndStampSettings;
    std::unique_ptr<QXOverlayPixelsManager> m_overlayPixelsManager;
    std::unique_ptr<QXZevDebugModel> m_debugModel;
    std::unique_ptr<QXActiveFilterModel> m_activeFilterModel;
    std::unique_ptr<QXImageOrientationModel> m_imageOrientationModel;
    // Declared last and so destroyed first, while the tool settings its events lead to still
    // exist. Keep it last.
    std::unique_ptr<QXAppStateEventMonitor> m_eventMonitor;
};
