#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Tools/Common/QXModeOptionBar.h"
#include "Classes/Tools/Crop/QXCropCustomRatioWindow.h"
#include "Classes/Tools/Crop/QXCropTransformNumberFormatter.h"
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Frameworks/QXClasses/QXTCropDescription.h"

#include <QPointer>
#include <QRectF>
#include <QStringList>

#include <memory>
#include <optional>

class QXAppStateService;
class QXButton;
class QXCropModeSettings;
class QXEditableTextField;
class QXFineTuneTextField;
class QXMainModelProtocol;
class QXRavxProcessor;
class QXASuperMenu;
class QXSSliderView;
class QXSuperMenuItem;

// What the crop bar keeps of the crop for whoever hosts it; plain storage.
class QXCropModeProtocol : public QXContainerProtocol {
public:
    virtual QRectF cropRect() const = 0;
    virtual void setCropRect(const QRectF& rect) = 0;
    virtual double rotation() const = 0;
    virtual void setRotation(double radians) = 0;
    virtual quint64 guidesType() const = 0;
    virtual void setGuidesType(quint64 type) = 0;
};

// The crop tool's option bar (mode 7). It edits the crop settings' current description (ratio,
// angle, size, guides, lock, reset) and hands it to the processor only when the tool is left
// with Apply; quarter turns and mirrors go to the processor at once. One bar per visit.
class QXCropModeViewController : public QXModeOptionBar, public QXCropModeProtocol {
public:
    static inline const QString kQXTouchBarCropApplyNotification = QStringLiteral("kQXTouchBarCropApplyNotification");
    static inline const QString kParamKey = QStringLiteral("param");

    QXCropModeViewController();
    ~QXCropModeViewController() override;

    QWidget* view() override { return this; }
    // The document; the bar then appears: it reads the description, takes the snapshot and listens.
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    using QXViewController::setMainModel;

    QRectF cropRect() const override { return m_cropRect; }
    void setCropRect(const QRectF& rect) override { m_cropRect = rect; }
    double rotation() const override { return m_rotation; }
    void setRotation(double radians) override { m_rotation = radians; }
    quint64 guidesType() const override { return m_guidesType; }
    void setGuidesType(quint64 type) override { m_guidesType = type; }

    // --- actions
    void rotateButtonClicked();
    void flipHorButtonClicked();
    void flipVertButtonClicked();
    void btnAnglePressed(QWidget* sender);
    void btnRatioPressed(QWidget* sender);
    void cropRatioMenuItemSelected(QXSuperMenuItem& item);
    void enterCustomAspectRatioPressed();
    void toggleGuides(QXButton* sender);
    void toggleLockButton();
    void widthChanged();
    void heightChanged();
    void btnResetPressed();
    void applyButtonClick();
    void cancelButtonClick();

    // --- the angle, in degrees (clamped to ±45°)
    void updateAngleWithValue(double degrees);
    void endUpdatingAngle();
    // A fine-tune drag of `amount` turns by half of it.
    void fineTuneAngle(double amount);
    static double degreesValueFromRadialValue(double radians);
    static double radiansFromDegree(double degrees);

    // --- ratios
    void applyAspectRatio(const QSizeF& ratio);
    bool customRatioEntered(const QSizeF& ratio);
    const QStringList& customRatios();
    void setCustomRatios(const QStringList& ratios);
    void validateMenuSelection();
    void updateCropRatioMenu();
    QXASuperMenu& cropRatioMenu();

    // --- leaving the tool
    void closeWithApply(bool apply);

    // The controls, for the window's tests and screenshots.
    QXEditableTextField* widthTextField() const { return m_widthTextField; }
    QXEditableTextField* heightTextField() const { return m_heightTextField; }
    QXButton* angleValueBtn() const { return m_angleValueBtn; }
    QXSSliderView* angleSlider() const { return m_angleSlider; }
    QXFineTuneTextField* angleFineTuneTextField() const { return m_angleFineTuneTextField; }
    QXButton* btnRatio() const { return m_btnRatio; }
    QXButton* ruleOfThirdsButton() const { return m_ruleOfThirdsButton; }
    QXButton* goldenRationButton() const { return m_goldenRationButton; }
    QXButton* lockButton() const { return m_lockButton; }
    QXButton* applyButton() const { return m_applyButton; }
    QXButton* cancelButton() const { return m_cancelButton; }
    QXButton* resetButton() const { return m_resetButton; }
    QXCropCustomRatioWindow* cropRatioWindow() const { return m_cropRatioWindow.data(); }
    QXSingleSliderPopoverController* angleSliderPopoverController() const { return m_angleSliderPopoverController.data(); }

protected:
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void update();
    void updateWithDescription(const std::optional<QXTCropDescription>& description);
    void configureRatioButtonWithRatio(const QSizeF& ratio);
    void appTransitChangeCheck(const QVariantMap& userInfo);
    void sizeFieldChanged(QXEditableTextField* field, bool width);
    bool validateValueForTextField(QXEditableTextField* field);
    void installAngleCopy(std::optional<double> degrees, bool adjusting);
    void postParamDidChange(const QVariantMap& userInfo = {});

    std::shared_ptr<QXRavxProcessor> processor() const;
    QXCropModeSettings* settings() const;

    QRectF m_cropRect;
    double m_rotation = 0;
    quint64 m_guidesType = 0;

    QXEditableTextField* m_widthTextField = nullptr;
    QXEditableTextField* m_heightTextField = nullptr;
    std::shared_ptr<QXCropTransformNumberFormatter> m_widthFormatter, m_heightFormatter;
    QXButton* m_angleValueBtn = nullptr;
    QXSSliderView* m_angleSlider = nullptr;
    QXFineTuneTextField* m_angleFineTuneTextField = nullptr;
    QXButton* m_btnRatio = nullptr;
    QXButton* m_ruleOfThirdsButton = nullptr;
    QXButton* m_goldenRationButton = nullptr;
    QXButton* m_lockButton = nullptr;
    QXButton* m_applyButton = nullptr;
    QXButton* m_cancelButton = nullptr;
    QXButton* m_resetButton = nullptr;
    QXButton* m_rotateButton = nullptr;
    QXButton* m_flipHorButton = nullptr;
    QXButton* m_flipVertButton = nullptr;

    std::unique_ptr<QXASuperMenu> m_cropRatioMenu;
    std::optional<QStringList> m_customRatios;
    QPointer<QXCropCustomRatioWindow> m_cropRatioWindow;
    QPointer<QXSingleSliderPopoverController> m_angleSliderPopoverController;
    bool m_fineTuning = false;
    // The frame the angle edits start from: each angle fits this frame anew, so turning back
    // gives back the size a turn took. Kept while the frame is this one as a turn fitted it.
    std::optional<QXTCropDescription> m_angleBase;
};
