/*
 * Builds the option bar with a title on the left and Done on the right, and sends Done to the view
 * model. The constructor makes the controls, and configureUI calls viewDidLoad after that, so a
 * subclass can change the title there.
 */
#include "Classes/Tools/FilterModes/QXBaseModeController.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXModeBar.h"

#include <QHBoxLayout>
#include <QLabel>

QXBaseModeController::QXBaseModeController()
{
    setObjectName(QStringLiteral("QXBaseModeController"));
    QHBoxLayout* layout = qxmodebar::styleBar(this);
    m_titleTextField
        = qxmodebar::titleLabel(this, QXSLocalization::localizedStringForKey(QStringLiteral("VIGNETTE")));
    m_titleTextField->setObjectName(QStringLiteral("titleTextField"));
    m_doneButton = qxmodebar::textButton(this, QStringLiteral("Done"), qxmodebar::standardButtonWidth());
    m_doneButton->setObjectName(QStringLiteral("doneButton"));
    connect(m_doneButton, &QAbstractButton::clicked, this, [this] { onDone(); });
    layout->addWidget(m_titleTextField);
    layout->addStretch(1);
    layout->addWidget(m_doneButton);
}

void QXBaseModeController::configureUI()
{
    viewDidLoad();
}

void QXBaseModeController::onDone()
{
    // Without a view model the click does nothing.
    if (const auto model = zevViewModel())
        model->reactionWithMark(kEnterMark);
}
