/*
 * Ties a check button to a numeric parameter in both directions. A click flips the button and
 * onALCCheck writes the matching value, while a change of parameter or value goes through
 * validateALCCheck to set the button again.
 */
#include "Classes/Panels/Effects/Params/QXALCParameterViewController.h"

#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXLocalizedTextField.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <QHBoxLayout>

QXALCParameterViewController::QXALCParameterViewController(
    std::shared_ptr<QXIPParameter> parameter, QWidget* parent)
    : QXParamViewController(std::move(parameter), parent)
{ }

void QXALCParameterViewController::viewDidLoad()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(7, 2, 7, 2);
    layout->setSpacing(6);
    m_check = new QXButton(this);
    m_check->setFixedSize(14, 14);
    m_check->setCornerRadius(3);
    m_textFieldName = new QXLocalizedTextField(QString(), this);
    layout->addWidget(m_check);
    layout->addWidget(m_textFieldName, 1);
    setFixedHeight(22);
    QObject::connect(m_check, &QAbstractButton::clicked, this, [this] {
        // The flip comes first because onALCCheck derives the value from the pushed state.
        m_check->setPushed(!m_check->isPushed());
        onALCCheck(m_check);
    });
    parameterDidChange();
}

void QXALCParameterViewController::parameterDidChange()
{
    if (m_textFieldName)
        m_textFieldName->setText(parameter() ? parameter()->name() : QString());
    validateALCCheck();
}

void QXALCParameterViewController::validateALCCheck()
{
    // A value of 3 shows as checked and stays 3 until the next click, which unchecks the button
    // and writes 0. Without a parameter the button is unchecked.
    if (m_check)
        m_check->setPushed(parameter() && parameter()->value() > 0);
}

void QXALCParameterViewController::onALCCheck(QXButton* sender)
{
    const auto p = parameter();
    if (!p || !sender)
        return;
    p->setValue(sender->isPushed() ? p->discreteValuesMultiplier() : 0.0);
}
