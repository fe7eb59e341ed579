/*
 * Lays out the zone bar with its buttons and routes their clicks. Zone clicks, Select All and Show
 * Mask all end in validateZonesVisibility, the hook a subclass overrides to react. Apply and
 * Cancel go to the delegate and change nothing here.
 */
#include "Classes/Masks/Luminosity/QXLuminocityMaskToolController.h"

#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXModeBar.h"

#include <QHBoxLayout>

QXLuminocityMaskToolController::QXLuminocityMaskToolController(QWidget* parent)
    : QXBundleViewController(parent)
{
    QHBoxLayout* layout = qxmodebar::styleBar(this);
    m_showMaskButton = qxmodebar::textButton(this, QStringLiteral("Show Mask"));
    connect(m_showMaskButton, &QAbstractButton::clicked, this, [this] { showMaskButtonClicekd(); });
    m_numbersBarView = new QXLuminocityMaskNumbersBarView(this);
    m_numbersBarView->setFixedHeight(22);
    m_numbersBarView->setAction([this] { numbersBarCellClicked(); });
    m_selectAllButton = qxmodebar::textButton(this, QStringLiteral("Select All"));
    connect(m_selectAllButton, &QAbstractButton::clicked, this, [this] { selectAllZonesClicked(); });
    m_cancelButton = qxmodebar::textButton(this, QStringLiteral("Cancel"), qxmodebar::standardButtonWidth());
    connect(m_cancelButton, &QAbstractButton::clicked, this, [this] { cancelButtonClicked(); });
    m_applyButton = qxmodebar::textButton(this, QStringLiteral("Apply"), qxmodebar::standardButtonWidth());
    connect(m_applyButton, &QAbstractButton::clicked, this, [this] { applyButtonClicked(); });
    layout->addWidget(m_showMaskButton);
    layout->addSpacing(qxmodebar::groupSpacing());
    layout->addWidget(m_numbersBarView);
    layout->addWidget(m_selectAllButton);
    // The stretch takes up the spare width and pushes Cancel and Apply to the right end.
    layout->addStretch(1);
    layout->addWidget(m_cancelButton);
    layout->addWidget(m_applyButton);
    // setShowMaskEnabled skips equal values, so the button is matched to the initial flag here.
    m_showMaskButton->setPushed(m_showMaskEnabled);
}

void QXLuminocityMaskToolController::setShowMaskEnabled(bool enabled)
{
    // Changes only the flag and the button. The visibility hook runs from the click handler, so a
    // caller that sets this from code must call the hook itself if it needs it.
    if (enabled == m_showMaskEnabled)
        return;
    m_showMaskEnabled = enabled;
    m_showMaskButton->setPushed(enabled);
}

void QXLuminocityMaskToolController::showMaskButtonClicekd()
{
    setShowMaskEnabled(!m_showMaskEnabled);
    validateZonesVisibility();
}

void QXLuminocityMaskToolController::selectAllZonesClicked()
{
    m_numbersBarView->selectAll();
    // Selecting from code does not run the bar's action, so the handler for a zone click is called
    // directly.
    numbersBarCellClicked();
}

void QXLuminocityMaskToolController::applyButtonClicked()
{
    // The delegate is a plain pointer that is not owned here; it has to be cleared before the
    // delegate is destroyed. Without one the click has no effect.
    if (m_delegate)
        m_delegate->luminocityMaskToolApplyButtonClicked(this);
}

void QXLuminocityMaskToolController::cancelButtonClicked()
{
    if (m_delegate)
        m_delegate->luminocityMaskToolCancelButtonClicked(this);
}

// Takes the Cancel route, so the delegate cannot tell this from a click on Cancel.
void QXLuminocityMaskToolController::luminocityMaskCreationDidStart() { cancelButtonClicked(); }
