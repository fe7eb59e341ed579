#pragma once

#include "Classes/Masks/Luminosity/QXLuminocityMaskNumbersBarView.h"
#include "Frameworks/QXServices/UI/Base/QXBundleViewController.h"

#include <QPointer>

class QXAbstractButton;
class QXLuminocityMaskToolController;

// Who hears the zone bar's Apply and Cancel; both are optional (the defaults do nothing).
class QXLuminocityMaskToolControllerDelegate {
public:
    virtual ~QXLuminocityMaskToolControllerDelegate() = default;
    virtual void luminocityMaskToolApplyButtonClicked(QXLuminocityMaskToolController*) { }
    virtual void luminocityMaskToolCancelButtonClicked(QXLuminocityMaskToolController*) { }
};

// A small bar for luminosity masks: eleven zones to switch on and off, Select All, Show Mask,
// Apply and Cancel, reported to its delegate. It only reports; what the zones and the Show Mask
// state do is its owner's.
class QXLuminocityMaskToolController : public QXBundleViewController {
public:
    explicit QXLuminocityMaskToolController(QWidget* parent = nullptr);

    QXLuminocityMaskToolControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(QXLuminocityMaskToolControllerDelegate* delegate) { m_delegate = delegate; }

    bool showMaskEnabled() const { return m_showMaskEnabled; }
    void setShowMaskEnabled(bool enabled);

    void showMaskButtonClicekd();
    void selectAllZonesClicked();
    void numbersBarCellClicked() { validateZonesVisibility(); }
    void applyButtonClicked();
    void cancelButtonClicked();
    // A luminosity mask started being made: the tool closes.
    void luminocityMaskCreationDidStart();
    // Hooks without an effect of their own, for an owner that shows the zones.
    virtual void validateZonesVisibility() { }
    virtual void reset() { }

    QXLuminocityMaskNumbersBarView* numbersBarView() const { return m_numbersBarView; }
    QXAbstractButton* showMaskButton() const { return m_showMaskButton; }
    QXAbstractButton* selectAllButton() const { return m_selectAllButton; }
    QXAbstractButton* applyButton() const { return m_applyButton; }
    QXAbstractButton* cancelButton() const { return m_cancelButton; }

private:
    QXLuminocityMaskToolControllerDelegate* m_delegate = nullptr;
    bool m_showMaskEnabled = false;
    QPointer<QXLuminocityMaskNumbersBarView> m_numbersBarView;
    QPointer<QXAbstractButton> m_showMaskButton, m_selectAllButton, m_applyButton, m_cancelButton;
};
