#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Tools/Common/QXModeOptionBar.h"
#include "Classes/Tools/Denoise/QXDenoisePreset.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <QList>
#include <QString>

#include <memory>

class QXAppStateService;
class QXASuperMenu;
class QXButton;
class QXDenoiseSettings;
class QXIPParameter;
class QXMainModelProtocol;
class QXSSliderView;
class QXSuperMenuItem;
class QXTransitHold;

// What the option bar of denoise mode is to whoever hosts it: a view.
class QXDenoiseModeProtocol : public QXContainerProtocol { };

// The option bar of denoise mode (6): the strength preset, first chosen by the photo's ISO, the
// amount of the denoise layer, Cancel and Done. Strength and amount changes are steps of the
// mode's own history; Done renders the working copy at full size and adds it to the document as
// "Denoise Layer", one step "Denoise: Apply". One bar per visit.
class QXDenoiseModeViewController : public QXModeOptionBar, public QXDenoiseModeProtocol {
public:
    static inline const QString kPresetsResourceName = QStringLiteral("BundleDenoisePresetInfo.plist");
    static inline const QString kQXDenoisePresetChangedNotification = QStringLiteral("kQXDenoisePresetChangedNotification");
    static inline const QString kQXTouchBarDenoisePresetSelectedNotification
        = QStringLiteral("kQXTouchBarDenoisePresetSelectedNotification");
    static inline const QString kQXTouchBarDenoiseApplyNotification = QStringLiteral("kQXTouchBarDenoiseApplyNotification");
    // Posted by the main view with the document as sender.
    static inline const QString QXAdjustPanelDidChangeVisibilityNotification
        = QStringLiteral("QXAdjustPanelDidChangeVisibilityNotification");
    static inline const QString QXPresetsPanelDidChangeVisibilityNotification
        = QStringLiteral("QXPresetsPanelDidChangeVisibilityNotification");
    static inline const QString kIndexKey = QStringLiteral("index");
    static inline const QString kStrengthKey = QStringLiteral("Strength");
    static inline const QString kStrengthActionFormat = QStringLiteral("%@: %@");
    static inline const QString kAmountKey = QStringLiteral("Amount");
    static inline const QString kDenoisingTitleKey = QStringLiteral("Denoising...");
    static inline const QString kTerminatingTitleKey = QStringLiteral("Terminating Denoise process...");
    static inline const QString kDenoiseApplyActionName = QStringLiteral("Denoise: Apply");
    static inline const QString kDenoiseLayerNameKey = QStringLiteral("Denoise Layer");
    static inline const QString kApplyFailedTitleKey = QStringLiteral("Denoise can't be done");
    static inline const QString kApplyFailedMessageKey
        = QStringLiteral("The denoised image could not be made. Your image is unchanged; you can try again.");

    using Presets = QList<std::shared_ptr<const QXDenoisePreset>>;

    QXDenoiseModeViewController();
    ~QXDenoiseModeViewController() override;

    // Read from the resources on every call, in file order; empty when the file is missing.
    static Presets strengthPresets();

    QWidget* view() override { return this; }
    // The document; the bar then listens, shows the model and tunes when it can.
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    using QXViewController::setMainModel;

    // --- actions
    void btnStrengthPressed();
    void btnDonePressed();
    void cancelButtonClick();
    void denoiseTypeDidChange(QXSuperMenuItem& item);
    // The amount in percent, from the slider.
    void amountDidChange(double value);

    // Nothing when `preset` is the selected one; otherwise one "Strength: <name>" step.
    void applyStrengthPreset(const std::shared_ptr<const QXDenoisePreset>& preset);
    std::shared_ptr<const QXDenoisePreset> strengthPresetForCurrentISO() const;
    // Once, when both side panels are hidden, no panel moves and the working copy exists.
    void tune();
    // The selection and the slider from the parameter and the layer (after undo and redo).
    void adjustUI();
    void updateBtnStrenthPresetsTitle();
    void closeWithApply(bool apply);
    void applyAndSetAdjustMode(bool releaseHold);
    void cancelAndSetAdjustMode(bool releaseHold);

    const Presets& presets();
    const std::shared_ptr<const QXDenoisePreset>& selectedStrengthPreset() const { return m_selectedStrengthPreset; }
    bool tuned() const { return m_tuned; }
    QXButton* btnDone() const { return m_btnDone; }
    QXButton* btnCancel() const { return m_btnCancel; }
    QXButton* btnStrenthPresets() const { return m_btnStrenthPresets; }
    QXSSliderView* sliderView() const { return m_sliderView; }
    QXASuperMenu& strengthMenu();

protected:
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;

private:
    void buildControls();
    void appTransitChangeCheck(const QVariantMap& userInfo);
    void touchBarDenoisePresetSelected(const QVariantMap& userInfo);
    void rebuildStrengthMenu();

    QXDenoiseSettings* settings() const;
    std::shared_ptr<QXIPParameter> denoiseParameter() const;

    std::optional<Presets> m_strengthPresets;
    std::shared_ptr<const QXDenoisePreset> m_selectedStrengthPreset;
    bool m_tuned = false;
    std::unique_ptr<QXTransitHold> m_hold;

    QXButton* m_btnStrenthPresets = nullptr;
    QXSSliderView* m_sliderView = nullptr;
    QXButton* m_btnCancel = nullptr;
    QXButton* m_btnDone = nullptr;
    std::unique_ptr<QXASuperMenu> m_strengthMenu;
};
