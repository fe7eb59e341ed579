#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Tools/Common/QXModeOptionBar.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXFineTuneTextField.h"

#include <QCursor>
#include <QPointer>

#include <memory>

class QXAppStateService;
class QXCloneAndStampSettings;
class QXMainModelProtocol;
class QXSuperMenu;

// The locator's key of the clone bar; nothing beyond a container.
class QXCloneModeProtocol : public QXContainerProtocol { };

// The option bar of clone and stamp (mode 3): the brush's diameter, opacity and softness as
// buttons with slider popovers and fine-tune fields, the brush menu and Done. Leaving with apply
// asks the settings to apply; the canvas then adds the layer.
class QXCloneModeViewController : public QXModeOptionBar, public QXCloneModeProtocol {
public:
    // The diameter popover: twice the radius range.
    static constexpr int kDiameterSliderValues[3] = { 5, 400, 50 };

    QXCloneModeViewController();
    ~QXCloneModeViewController() override;

    QWidget* view() override { return this; }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    using QXViewController::setMainModel;

    // --- actions
    void btnDiametrPressed(QWidget* sender);
    void btnOpacityPressed(QWidget* sender);
    void btnSoftnessPressed(QWidget* sender);
    void onApply(QXAbstractButton* sender);
    void onBrushMenu(QWidget* sender);
    void closeWithApply(bool apply);

    // A diameter slider value as a radius: half, rounded half away from zero.
    static double radiusForDiameterValue(double value);
    // The brush ring while a value is dragged: the current diameter and softness, with arrows.
    QCursor adjustingCursor() const;

    // The controls, for tests and screenshots.
    QXAbstractButton* diameterButton() const { return m_diameterButton; }
    QXAbstractButton* opacityButton() const { return m_opacityButton; }
    QXAbstractButton* softnessButton() const { return m_softnessButton; }
    QXAbstractButton* brushButton() const { return m_brushButton; }
    QXAbstractButton* applyButton() const { return m_applyButton; }
    QXFineTuneTextField* sizeFineTuneTextField() const { return m_sizeFineTuneTextField; }
    QXFineTuneTextField* opacityFineTuneTextField() const { return m_opacityFineTuneTextField; }
    QXFineTuneTextField* softnessFineTuneTextField() const { return m_softnessFineTuneTextField; }
    QXSingleSliderPopoverController* sizeSliderPopoverController() const { return m_sizeSliderPopoverController; }
    QXSingleSliderPopoverController* opacitySliderPopoverController() const { return m_opacitySliderPopoverController; }
    QXSingleSliderPopoverController* softnessSliderPopoverController() const { return m_softnessSliderPopoverController; }

protected:
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;

private:
    enum class Value { Radius, Opacity, Softness };
    void buildControls();
    void refresh(Value value);
    void refreshBrushIcon();
    void openPopover(Value value, QWidget* sender);
    void fineTune(Value value, qint64 delta);
    void setFineTuneCursorsEnabled(bool enabled);
    void appTransitChangeCheck(const QVariantMap& userInfo);
    QPointer<QXSingleSliderPopoverController>& popoverFor(Value value);
    QXAbstractButton* buttonFor(Value value) const;
    QXCloneAndStampSettings* settings() const;

    QPointer<QXSingleSliderPopoverController> m_sizeSliderPopoverController;
    QPointer<QXSingleSliderPopoverController> m_opacitySliderPopoverController;
    QPointer<QXSingleSliderPopoverController> m_softnessSliderPopoverController;
    QPointer<QXAbstractButton> m_diameterButton, m_opacityButton, m_softnessButton, m_brushButton, m_applyButton;
    QPointer<QXFineTuneTextField> m_sizeFineTuneTextField, m_opacityFineTuneTextField, m_softnessFineTuneTextField;
    std::shared_ptr<QXSuperMenu> m_brushMenu;
    bool m_fineTuneCursorsEnabled = true;
};
