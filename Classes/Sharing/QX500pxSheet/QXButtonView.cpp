/*
 * Builds a right-aligned row of two buttons and turns their clicks into one delegate call carrying
 * a number. The apply button's meaning depends on QXAPIHelper::oAuthReady(), and without a
 * delegate a click does nothing. The delegate is a plain pointer that the view does not own, so it
 * must outlive the view or be reset.
 */
#include "Classes/Sharing/QX500pxSheet/QXButtonView.h"

#include "Classes/Sharing/QX500px/QXAPIHelper.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"

#include <QHBoxLayout>

QXButtonView::QXButtonView(QWidget* parent)
    : QXView(parent), m_applyButton(new QXAbstractButton(this)), m_cancelButton(new QXAbstractButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->addStretch();
    m_cancelButton->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Cancel")));
    m_applyButton->setText(QXSLocalization::localizedStringForKey(
        QXAPIHelper::oAuthReady() ? QStringLiteral("Upload") : QStringLiteral("Sign In")));
    for (QXAbstractButton* button : {m_cancelButton, m_applyButton}) {
        button->setMinimumSize(90, 26);
        layout->addWidget(button);
    }
    connect(m_applyButton, &QAbstractButton::clicked, this, [this] { applyButtonClick(); });
    connect(m_cancelButton, &QAbstractButton::clicked, this, [this] { cancelButtonClick(); });
}

void QXButtonView::applyButtonClick()
{
    // The state is asked for again at the click and not read from the caption, which is set once
    // in the constructor.
    if (m_delegate)
        m_delegate->qxButtonView(this, QXAPIHelper::oAuthReady() ? 2 : 1);
}

void QXButtonView::cancelButtonClick()
{
    if (m_delegate)
        m_delegate->qxButtonView(this, 0);
}
