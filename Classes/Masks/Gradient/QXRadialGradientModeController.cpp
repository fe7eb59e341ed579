/*
 * Adds an Invert button to the gradient option bar and hands its clicks to the app state.
 */
#include "Classes/Masks/Gradient/QXRadialGradientModeController.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXModeBar.h"

QXRadialGradientModeController::QXRadialGradientModeController(QWidget* parent)
    : QXGradientModeController(parent)
{
    m_invertButton = qxmodebar::textButton(this, QStringLiteral("Invert"), qxmodebar::standardButtonWidth());
    connect(m_invertButton, &QAbstractButton::clicked, this, [this] { invertButtonClicked(); });
    insertBarWidget(m_invertButton);
}

void QXRadialGradientModeController::invertButtonClicked()
{
    // Disabled while the app state handles the click, so a second click cannot come in during the
    // call. It is enabled again even when there is no app state.
    m_invertButton->setEnabled(false);
    if (const auto state = appState())
        state->radialGradientToolInvertButtonClicked();
    m_invertButton->setEnabled(true);
    m_invertButton->setPushed(false);
}
