#pragma once

#include "Classes/Masks/Gradient/QXGradientModeController.h"

// The option bar of the radial mask mode (10): the gradient bar with an Invert button.
class QXRadialGradientModeController : public QXGradientModeController {
public:
    explicit QXRadialGradientModeController(QWidget* parent = nullptr);

    QString modeApplyHistoryName() const override { return QStringLiteral("Radial Mask: Apply"); }
    // Asks the app state to turn the radial control inside out; the button stays usable.
    void invertButtonClicked();

    QXAbstractButton* invertButton() const { return m_invertButton; }

private:
    QPointer<QXAbstractButton> m_invertButton;
};
