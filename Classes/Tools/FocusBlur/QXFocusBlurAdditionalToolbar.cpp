/*
 * Lays out the two buttons of the strip and turns clicks, showing and hiding into calls on the
 * delegate. The focus-area button's pushed state is the shared state: a click flips it, showEvent
 * sets it, hideEvent and Apply clear it, and focusButtonDidClick then reports it. The delegate is
 * a plain pointer that isn't owned, so it must outlive the strip or be reset.
 */
#include "Classes/Tools/FocusBlur/QXFocusBlurAdditionalToolbar.h"

#include "Classes/Tools/FocusBlur/QXFocusBlurAdditionalToolbarDelegate.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXModeBar.h"

#include <QHBoxLayout>

QXFocusBlurAdditionalToolbar::QXFocusBlurAdditionalToolbar(QWidget* parent)
    : QXBundleViewController(parent)
{
    setObjectName(QStringLiteral("QXFocusBlurAdditionalToolbar"));
    QHBoxLayout* layout = qxmodebar::styleBar(this);
    m_focusAreaButton = qxmodebar::textButton(this, QStringLiteral("Focus Area"), 80);
    m_focusAreaButton->setObjectName(QStringLiteral("focusAreaButton"));
    m_applyButton = qxmodebar::textButton(this, QStringLiteral("Apply"), qxmodebar::standardButtonWidth());
    m_applyButton->setObjectName(QStringLiteral("applyButton"));
    connect(m_focusAreaButton, &QAbstractButton::clicked, this, [this] {
        // Flip before reporting, since focusButtonDidClick reads the state from the button.
        m_focusAreaButton->setPushed(!m_focusAreaButton->pushed());
        focusButtonDidClick();
    });
    connect(m_applyButton, &QAbstractButton::clicked, this, [this] { applyButtonDidClick(); });
    layout->addWidget(m_focusAreaButton);
    layout->addStretch(1);
    layout->addWidget(m_applyButton);
}

void QXFocusBlurAdditionalToolbar::showEvent(QShowEvent* event)
{
    QXBundleViewController::showEvent(event);
    simulateFocusAreaButtonPushed(true);
}

void QXFocusBlurAdditionalToolbar::hideEvent(QHideEvent* event)
{
    QXBundleViewController::hideEvent(event);
    simulateFocusAreaButtonPushed(false);
}

void QXFocusBlurAdditionalToolbar::simulateFocusAreaButtonPushed(bool pushed)
{
    // The report goes out even when the state didn't change, so after Apply a later hide reports
    // false a second time.
    m_focusAreaButton->setPushed(pushed);
    focusButtonDidClick();
}

void QXFocusBlurAdditionalToolbar::focusButtonDidClick()
{
    if (m_delegate)
        m_delegate->focusButtonDidClick(m_focusAreaButton->pushed());
}

void QXFocusBlurAdditionalToolbar::applyButtonDidClick()
{
    // The ellipse goes before the owner hears of the apply.
    simulateFocusAreaButtonPushed(false);
    if (m_delegate)
        m_delegate->applyButtonDidClick(m_applyButton->pushed());
}
