#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Tools/Common/QXModeOptionBar.h"
#include "Classes/Tools/Crop/QXCropTransformNumberFormatter.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"

#include <QPointer>

#include <memory>

class QXAppStateService;
class QXButton;
class QXEditableTextField;
class QXFineTuneTextField;
class QXIPLayer;
class QXMainModelProtocol;
class QXTransformSettings;

// The locator's key of the free-transform bar; adds nothing to the container.
class QXTransformModeProtocol : public QXContainerProtocol { };

// The option bar of free transform (mode 4): width and height fields, the angle with its slider
// popover and fine-tune field, the aspect lock, flips and the quarter turn, Reset, Cancel and
// Done. It tells the canvas of typed values through "QXTransformVCDidChangeParam" and changes
// the layer's transform itself only for flips, the quarter turn and Reset. At the change check
// it ends the document's temporary history with apply or cancel.
class QXTransformModeViewController : public QXModeOptionBar, public QXTransformModeProtocol {
public:
    static inline const QString kQXTouchBarTransformApplyNotification
        = QStringLiteral("kQXTouchBarTransformApplyNotification");
    static inline const QString kQXTouchBarTransformResetNotification
        = QStringLiteral("kQXTouchBarTransformResetNotification");
    static inline const QString kQXTopbarHistoryOpenNotification = QStringLiteral("kQXTopbarHistoryOpenNotification");
    static inline const QString kQXTopbarHistoryCloseNotification = QStringLiteral("kQXTopbarHistoryCloseNotification");
    static constexpr double kMaximumAngle = 179.99999;
    static constexpr qint64 kMaximumSide = 99999;

    QXTransformModeViewController();
    ~QXTransformModeViewController() override;

    QWidget* view() override { return this; }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    using QXViewController::setMainModel;

    // ---- actions
    void widthChanged();
    void heightChanged();
    void showAngleSlider(QWidget* sender);
    void onLockButtonClick();
    void onFlipHorizontal();
    void onFlipVertical();
    void onRotateLeft();
    void btnResetPressed();
    void cancelButtonClick();
    void doneButtonClick();
    // Degrees, clamped to ±179.99999, posted to the canvas.
    void updateAngleWithValue(double degrees);
    void fineTuneAngle(qint64 step);
    void closeWithApply(bool apply);

    // ---- what the bar shows
    void updateTransformInfo();
    void adjustTextFieldsMaxValues();
    bool validateValueForTextField(QXEditableTextField* field);

    // The new transforms, as point maps on a layer of size (w, h) with transform `t` (y up):
    // p ↦ t(w − x, y), p ↦ t(x, h − y), and `t` followed by +90° about t(w / 2, h / 2).
    static QTransform flippedHorizontally(const QTransform& t, const QSizeF& size);
    static QTransform flippedVertically(const QTransform& t, const QSizeF& size);
    static QTransform rotatedLeft(const QTransform& t, const QSizeF& size);

    // The controls, for tests and screenshots.
    QXEditableTextField* textFieldWidth() const { return m_textFieldWidth; }
    QXEditableTextField* textFieldHeight() const { return m_textFieldHeight; }
    QXCropTransformNumberFormatter* widthFormatter() const { return m_widthFormatter.get(); }
    QXCropTransformNumberFormatter* heightFormatter() const { return m_heightFormatter.get(); }
    QXButton* angleValueBtn() const { return m_angleValueBtn; }
    QXButton* lockButton() const { return m_lockButton; }
    QXButton* doneButton() const { return m_doneButton; }
    QXButton* cancelButton() const { return m_cancelButton; }
    QXButton* resetButton() const { return m_resetButton; }
    QXButton* flipHorizontalButton() const { return m_flipHorizontalButton; }
    QXButton* flipVerticalButton() const { return m_flipVerticalButton; }
    QXButton* rotateLeftButton() const { return m_rotateLeftButton; }
    QXFineTuneTextField* angleFineTuneTextField() const { return m_angleFineTuneTextField; }
    QXSingleSliderPopoverController* angleSliderPopoverController() const { return m_angleSliderPopoverController.data(); }

protected:
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;

private:
    void buildControls();
    void adjustLockButtonState();
    void configureFineTuneTextField();
    void appTransitChangeCheck(const QVariantMap& userInfo);
    void postParam(const QVariantMap& info);
    void changeLayerTransform(QTransform (*make)(const QTransform&, const QSizeF&));

    QXTransformSettings* settings() const;
    std::shared_ptr<QXIPLayer> transformLayer() const;

    QXEditableTextField* m_textFieldWidth = nullptr;
    QXEditableTextField* m_textFieldHeight = nullptr;
    std::shared_ptr<QXCropTransformNumberFormatter> m_widthFormatter, m_heightFormatter;
    QXButton* m_angleValueBtn = nullptr;
    QXButton* m_lockButton = nullptr;
    QXButton* m_doneButton = nullptr;
    QXButton* m_cancelButton = nullptr;
    QXButton* m_resetButton = nullptr;
    QXButton* m_flipHorizontalButton = nullptr;
    QXButton* m_flipVerticalButton = nullptr;
    QXButton* m_rotateLeftButton = nullptr;
    QXFineTuneTextField* m_angleFineTuneTextField = nullptr;
    QPointer<QXSingleSliderPopoverController> m_angleSliderPopoverController;
};
