#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Tools/Common/QXModeOptionBar.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXFineTuneTextField.h"

#include <QPointer>

#include <functional>
#include <memory>

class QXAppStateService;
class QXEraseSettings;
class QXHistoryManagerProtocol;
class QXIPLayer;
class QXMainModelProtocol;
class QXRavxProcessor;
class QXTransitHold;

// The locator's key of the erase bar; nothing beyond a container.
class QXEraseModeProtocol : public QXContainerProtocol { };

// The option bar of erase (mode 5): brush, eraser and polygon selection, the brush size, Clear,
// Erase (one run, staying in the mode) and Done. Leaving with apply erases a pending selection
// first and hands the newest erased picture to the document as one layer.
class QXEraseModeOptionSegment : public QXModeOptionBar, public QXEraseModeProtocol {
public:
    static inline const QString kQXTouchBarEraseApplyNotification = QStringLiteral("kQXTouchBarEraseApplyNotification");
    static inline const QString kQXTouchBarEraseEraseNotification = QStringLiteral("kQXTouchBarEraseEraseNotification");
    static inline const QString kEraseApplyActionName = QStringLiteral("Erase: Apply");
    static inline const QString kErasingTitleKey = QStringLiteral("Erasing...");
    static inline const QString kProcessingTitleKey = QStringLiteral("Processing...");
    static inline const QString kResultNotKeptMessageKey
        = QStringLiteral("The erased picture could not be added to the document. Your selection and erased result are kept.");
    static inline const QString kPolygonNeedsUncroppedKey
        = QStringLiteral("Polygonal selection works on an uncropped picture only.");
    static constexpr double kTopOffset = -10;

    QXEraseModeOptionSegment();
    ~QXEraseModeOptionSegment() override;

    QWidget* view() override { return this; }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    using QXViewController::setMainModel;

    // The brush diameter: twice the settings' radius; set clamps to 20…200 and stores half.
    double size() const;
    void setSize(double size);

    // --- actions
    void brushButtonClick();
    void eraseBrushButtonClick();
    void poligonButtonClick();
    void btnSizePressed(QWidget* sender);
    void eraseButtonClick();
    void clearButtonClick();
    void doneButtonClick(QXAbstractButton* sender);
    void touchBarErase() { eraseButtonClick(); }
    void touchBarApply() { doneButtonClick(nullptr); }

    // One erase run; `completion` runs after a successful one (instead of trimming the layers).
    void applyEraseCompletion(std::function<void()> completion);
    void closeWithApply(bool apply);
    // Keeps the initial layer (when it is the first), the newest erased layer and the erase layer.
    static void squashEraseSublayersIn(QXRavxProcessor& processor);
    void validateEraseMode();

    // The controls, for tests and screenshots.
    QXAbstractButton* brushButton() const { return m_brushButton; }
    QXAbstractButton* eraseButton() const { return m_eraseButton; }
    QXAbstractButton* poligonButton() const { return m_poligonButton; }
    QXAbstractButton* sizeValueButton() const { return m_sizeValueButton; }
    QXAbstractButton* runButton() const { return m_runButton; }
    QXAbstractButton* clearButton() const { return m_clearButton; }
    QXAbstractButton* applyButton() const { return m_applyButton; }
    QXFineTuneTextField* sizeFineTuneTextField() const { return m_sizeFineTuneTextField; }
    QXSingleSliderPopoverController* sliderPopoverController() const { return m_sliderPopoverController; }

protected:
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;

private:
    void buildControls();
    void radiusDidChange();
    void appTransitChangeCheck(const QVariantMap& userInfo);
    void completionWithApply(bool apply);
    // Copies the erased picture's texture into the document's history and adds it there as one
    // "Erase: Apply" step; false, with the document unchanged, when any part fails.
    bool addErasedLayerToDocument(QXRavxProcessor& working, const std::shared_ptr<QXIPLayer>& erased);
    void showErrorWithTitle(const QString& title, const QString& message,
                            const std::shared_ptr<QXHistoryManagerProtocol>& history);
    // A failed leave: the alert, then the mode change is called off and the bar's hold goes back.
    void alertAndStay(const QString& title, const QString& message);
    void setFineTuneCursorEnabled(bool enabled);
    std::shared_ptr<QXIPLayer> eraseLayer() const;
    bool hasPendingSelection() const;
    std::shared_ptr<QXRavxProcessor> workingProcessor() const;
    QXEraseSettings* settings() const;
    QWidget* progressWindow() const;

    std::unique_ptr<QXTransitHold> m_hold;
    QPointer<QXSingleSliderPopoverController> m_sliderPopoverController;
    QPointer<QXAbstractButton> m_brushButton, m_eraseButton, m_poligonButton, m_sizeValueButton, m_runButton,
        m_clearButton, m_applyButton;
    QPointer<QXFineTuneTextField> m_sizeFineTuneTextField;
};
