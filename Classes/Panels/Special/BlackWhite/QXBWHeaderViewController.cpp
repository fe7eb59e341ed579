/*
 * Builds the header's widgets on first show and fills them with controllers made for the current
 * effect. setEffect stores the effect and calls configure, which does nothing until
 * loadViewIfNeeded has made the containers; loading then calls configure itself, so the two may
 * come in either order. Toggling the collapsed state goes through validateHeightConstraint, which
 * hides or shows the tabs and fixes the new height before the delegate is told.
 */
#include "Classes/Panels/Special/BlackWhite/QXBWHeaderViewController.h"

#include "Classes/Panels/Effects/Groups/QXEffectParametersTabGroupsViewController.h"
#include "Classes/Panels/Effects/Presets/QXEffectParametersPresetsViewController.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QXBWHeaderViewController::QXBWHeaderViewController(QWidget* parent)
    : QXViewController(parent)
{
    setFixedHeight(int(heightForCurrentState()));
}

QXBWHeaderViewController::~QXBWHeaderViewController() = default;

void QXBWHeaderViewController::setToolPartItem(
    const std::shared_ptr<QXIPEffect>& effect, QXAdjustViewController* delegate, int itemIndex)
{
    setEffect(effect);
    setDelegate(delegate);
    setItemIndex(itemIndex);
}

void QXBWHeaderViewController::setEffect(const std::shared_ptr<QXIPEffect>& effect)
{
    // The same effect again keeps the existing controllers; configure would replace both.
    if (effect == m_effect)
        return;
    m_effect = effect;
    configure();
}

void QXBWHeaderViewController::showEvent(QShowEvent* event)
{
    loadViewIfNeeded();
    QXViewController::showEvent(event);
}

void QXBWHeaderViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // Set before the build because configure, called at the end, checks it.
    m_viewLoaded = true;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_presetsView = new QXContainer(this);
    // With zero margins and spacing in the column, these 30 points and the button's 15 make up the
    // collapsed height of 45; the open 202 leaves 157 for the tabs.
    m_presetsView->setFixedHeight(30);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 0, 16, 0);
    m_advancedButton = new QXAbstractButton(this);
    m_advancedButton->setHyperlink(true);
    m_advancedButton->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Advanced")));
    m_advancedButton->setFixedHeight(15);
    bar->addStretch();
    bar->addWidget(m_advancedButton);
    m_advancedView = new QWidget(this);
    auto* advanced = new QVBoxLayout(m_advancedView);
    advanced->setContentsMargins(0, 0, 0, 0);
    m_tabGroupsView = new QXContainer(m_advancedView);
    advanced->addWidget(m_tabGroupsView);
    column->addWidget(m_presetsView);
    column->addLayout(bar);
    column->addWidget(m_advancedView, 1);
    connect(m_advancedButton, &QAbstractButton::clicked, this, [this] { onAdvanced(); });
    configure();
}

void QXBWHeaderViewController::configure()
{
    if (!m_viewLoaded)
        return;
    // Both controllers are made anew and loaded before they go into their containers; with no
    // effect the tabs get empty groups.
    auto* tabs = new QXEffectParametersTabGroupsViewController;
    tabs->setGroups(m_effect ? m_effect->tabGroups() : QXEffectParametersTabGroupsViewController::Groups());
    tabs->setEffect(m_effect);
    tabs->loadViewIfNeeded();
    setTabGroupsViewController(tabs);
    auto* presets = new QXEffectParametersPresetsViewController;
    presets->setEffect(m_effect);
    presets->loadViewIfNeeded();
    setPresetsViewController(presets);
    validateHeightConstraint();
}

void QXBWHeaderViewController::setTabGroupsViewController(QXEffectParametersTabGroupsViewController* controller)
{
    if (controller == m_tabGroupsViewController)
        return;
    // deleteLater waits for the event loop, so a controller still running one of its handlers is
    // not destroyed under it.
    if (m_tabGroupsViewController)
        m_tabGroupsViewController->deleteLater();
    m_tabGroupsView->removeContent();
    m_tabGroupsViewController = controller;
    m_tabGroupsView->addContentWithFitToSize(controller);
}

void QXBWHeaderViewController::setPresetsViewController(QXEffectParametersPresetsViewController* controller)
{
    if (controller == m_presetsViewController)
        return;
    // The QPointer goes null by itself when the controller is destroyed elsewhere, so a dead one
    // is not touched here.
    if (m_presetsViewController)
        m_presetsViewController->deleteLater();
    m_presetsView->removeContent();
    m_presetsViewController = controller;
    m_presetsView->addContentWithFitToSize(controller);
}

void QXBWHeaderViewController::onAdvanced()
{
    // The flag flips before anything is measured, and the height is set before the delegate hears
    // of it, so a re-measure during that call finds the new value.
    m_close = !m_close;
    validateHeightConstraint();
    if (m_delegate)
        m_delegate->mbHeaderHeightDidChangeWithItem(m_itemIndex);
}

void QXBWHeaderViewController::validateHeightConstraint()
{
    if (m_advancedView)
        m_advancedView->setVisible(!m_close);
    setFixedHeight(int(heightForCurrentState()));
}
