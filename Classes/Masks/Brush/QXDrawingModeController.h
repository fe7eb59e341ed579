/*
 * Declares the option bar shown while a mask is painted with the brush. The controller is itself
 * the bar's widget and holds no size, softness or opacity of its own, only controls and popovers
 * that display them. Presses enter through the public handlers, while the private state-change
 * methods are the way back from the settings to the bar. The document is held weakly and the
 * widgets through QPointer, so either can disappear first and has to be tested before use.
 */
#pragma once

#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXFineTuneTextField.h"
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Platform/QXNotificationObserver.h"

#include <QPointer>

#include <memory>
#include <vector>

// Declarations are enough for the types used here only through pointers, weak_ptr or shared_ptr;
// code that dereferences them needs their full headers.
class QXAbstractButton;
class QXBrushSettings;
class QXBrushToolSelectionController;
class QXFineTuneTextField;
class QXIPMask;
class QXMainModelProtocol;
class QXSingleSliderPopoverController;
class QXSuperPopoverController;

// The bar of the brush mode adds nothing to a container.
class QXDrawingModeProtocol : public QXContainerProtocol {
};

// The option bar while a layer's mask is painted with the brush (mode 1): draw or erase, the
// brush size, softness and opacity through slider popovers and drag-to-adjust labels, the mask
// overlay, the mask tool menu, the brush panel, Reset to the mask of when painting began, and
// Done. The values live in the document's brush settings; the canvas paints the strokes.
class QXDrawingModeController : public QXViewController, public QXDrawingModeProtocol, public QXContentProtocol {
public:
    // The %1 is a QString::arg placeholder, so the text has to be filled in before it is shown.
    static inline const QString kBrushResetActionFormat = QStringLiteral("%1: Brush Reset");

    explicit QXDrawingModeController(QWidget* parent = nullptr);
    ~QXDrawingModeController() override;

    QWidget* view() override { return this; }
    using QXViewController::setMainModel;
    // The using line above keeps the base class's other setMainModel overloads callable, since
    // this override would otherwise hide them by name.
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;

    // Actions of the bar's controls.
    void buttonDrawClick();
    void buttonEraseClick();
    void btnSizePressed();
    void btnSoftnessPressed();
    void btnOpacityPressed();
    void selectBrushToolButtonClicked(QWidget* sender);
    void brushButtonClicked();
    void onReset() { resetToInitialMask(); }
    void doneButtonClick();
    void showMaskButtonClicked();

    void saveInitialMask();
    void resetToInitialMask();
    const std::shared_ptr<QXIPMask>& initialMask() const { return m_initialMask; }
    // Answers from the flag, not the pointer, so a null initialMask() can be told apart from a
    // snapshot never taken.
    bool hasInitialMaskSnapshot() const { return m_initialMaskTaken; }

    // Outlets, for tests and the screenshot program.
    QXAbstractButton* showMaskButton() const { return m_showMaskButton; }
    // Like the other outlet getters, this hands out a plain pointer read from a QPointer: null
    // before the control exists and again after it is destroyed. Callers do not own it.
    QXAbstractButton* drawButton() const { return m_drawButton; }
    QXAbstractButton* eraseButton() const { return m_eraseButton; }
    QXAbstractButton* brushButton() const { return m_brushButton; }
    QXAbstractButton* maskToolButton() const { return m_maskToolButton; }
    QXAbstractButton* btnSize() const { return m_btnSize; }
    QXAbstractButton* btnSoftness() const { return m_btnSoftness; }
    QXAbstractButton* btnOpacity() const { return m_btnOpacity; }
    QXAbstractButton* resetButton() const { return m_resetButton; }
    QXAbstractButton* doneButton() const { return m_doneButton; }
    QXFineTuneTextField* sizeLabel() const { return m_sizeLabel; }
    QXFineTuneTextField* softnessLabel() const { return m_softnessLabel; }
    QXFineTuneTextField* opacityLabel() const { return m_opacityLabel; }
    QXSingleSliderPopoverController* sizeSliderPopoverController() const { return m_sizePopover; }
    QXSingleSliderPopoverController* softnessSliderPopoverController() const { return m_softnessPopover; }
    QXSingleSliderPopoverController* opacitySliderPopoverController() const { return m_opacityPopover; }
    QXSuperPopoverController* brushPanelPopover() const { return m_brushPanelPopover; }

    // Size, softness and opacity titles: "100", "38%".
    static QString sizeTitle(double radius);
    static QString percentTitle(double value);

private:
    QXBrushSettings* brushSettings() const;
    void viewDidLoad();
    void updateBrushState();
    void updateValueButtons();
    void updateBrushIcon();
    void configureFineTuneLabels();
    void brushSettingsStateDidChange();
    void brushSettingsShowMaskDidChange();
    void setCustomCursorsEnabled(bool enabled);
    using PopoverField = QPointer<QXSingleSliderPopoverController>;
    // One routine serves all three sliders: the field is passed by reference, so the caller
    // decides which popover pointer is filled. The bounds and default are whole numbers, while the
    // initial value and the one given to the callback may be fractional.
    void openSliderPopover(QXAbstractButton* anchor, PopoverField& field, qint64 min, qint64 max, qint64 def,
        double initial, std::function<void(double)> change);

    // Weak, so the bar does not keep a closed document alive; lock it for each use and expect
    // null.
    std::weak_ptr<QXMainModelProtocol> m_document;
    QPointer<QXAbstractButton> m_showMaskButton, m_drawButton, m_eraseButton, m_brushButton, m_maskToolButton;
    QPointer<QXAbstractButton> m_btnSize, m_btnSoftness, m_btnOpacity, m_resetButton, m_doneButton;
    QPointer<QXFineTuneTextField> m_sizeLabel, m_softnessLabel, m_opacityLabel;
    PopoverField m_sizePopover, m_softnessPopover, m_opacityPopover;
    QPointer<QXSuperPopoverController> m_brushPanelPopover;
    std::shared_ptr<QXBrushToolSelectionController> m_brushToolSelectionController;
    // Shared ownership keeps the mask object alive for a reset even after the layer lets go of it.
    std::shared_ptr<QXIPMask> m_initialMask;
    bool m_initialMaskTaken = false;
    bool m_customCursorsEnabled = true;
    // Declared last and so destroyed first among the members, before the pointers and the mask
    // above go away.
    std::vector<QXNotificationObserver> m_observers;
};
