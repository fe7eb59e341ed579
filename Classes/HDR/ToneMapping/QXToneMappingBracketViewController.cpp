/*
 * Keeps one on/off flag and its check box in step: a click passes through onToneMapping() to
 * setToneMappingOn(), which stores the flag, updates the box and tells the delegate.
 */
#include "Classes/HDR/ToneMapping/QXToneMappingBracketViewController.h"

#include "Classes/HDR/QXHDRToggleButton.h"

#include <QHBoxLayout>

QXToneMappingBracketViewController::QXToneMappingBracketViewController(QWidget* parent)
    : QWidget(parent)
{
}

void QXToneMappingBracketViewController::viewDidLoad()
{
    if (!m_toneMappingCheckBox) {
        m_toneMappingCheckBox = qxhdr::makeToggleButton(
            this, QStringLiteral("Tone Mapping"), [this] { onToneMapping(m_toneMappingCheckBox); });
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_toneMappingCheckBox);
    }
    // Brings in a flag that was set before the box existed, when update() had nothing to show it
    // in.
    update();
}

void QXToneMappingBracketViewController::setToneMappingOn(bool on)
{
    // Also ends the round when a delegate writes the same value back.
    if (on == m_toneMappingOn)
        return;
    m_toneMappingOn = on;
    update();
    notifyStateDidChange();
}

void QXToneMappingBracketViewController::onToneMapping(QXButton* sender)
{
    if (sender)
        setToneMappingOn(sender->pushed());
}

void QXToneMappingBracketViewController::update()
{
    if (m_toneMappingCheckBox)
        m_toneMappingCheckBox->setPushed(m_toneMappingOn);
}

void QXToneMappingBracketViewController::notifyStateDidChange()
{
    if (m_delegate)
        m_delegate->controllerDidChange(this);
}
