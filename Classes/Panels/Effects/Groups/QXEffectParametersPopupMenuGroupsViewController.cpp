/*
 * Shows one group of an effect's parameters at a time, chosen from a popup menu. The selected
 * index is kept by the delegate, not here, and is asked for whenever it is needed. A new title,
 * new groups, a menu choice and an effect reset all end in configure(), which relabels the chooser
 * and rebuilds the rows for the selected group. The widgets are made on first show; until then the
 * setters only store their values.
 */
#include "Classes/Panels/Effects/Groups/QXEffectParametersPopupMenuGroupsViewController.h"

#include "Classes/Panels/Effects/Params/QXParamViewControllersFactory.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectParametersGroup.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr double kChooserHeight = 30;

} // namespace

QXEffectParametersPopupMenuGroupsViewController::QXEffectParametersPopupMenuGroupsViewController(
    QWidget* parent)
    : QXBundleViewController(parent)
{ }

QXEffectParametersPopupMenuGroupsViewController::~QXEffectParametersPopupMenuGroupsViewController() = default;

void QXEffectParametersPopupMenuGroupsViewController::setGroupsMenuTitle(const QString& title)
{
    if (title == m_groupsMenuTitle)
        return;
    m_groupsMenuTitle = title;
    configure();
}

void QXEffectParametersPopupMenuGroupsViewController::setGroups(const Groups& groups)
{
    if (groups == m_groups)
        return;
    m_groups = groups;
    configure();
}

void QXEffectParametersPopupMenuGroupsViewController::setEffect(const std::shared_ptr<QXIPEffect>& effect)
{
    m_effect = effect;
    // Before the view is loaded the effect is only stored; loadViewIfNeeded() subscribes to it
    // later.
    if (m_viewLoaded)
        observeEffect();
}

void QXEffectParametersPopupMenuGroupsViewController::observeEffect()
{
    // The old subscription goes first, so a null effect leaves none behind.
    m_resetObserver.reset();
    if (m_effect)
        m_resetObserver = QXNotificationObserver(QXIPEffect::kQXEffectResetParams, m_effect.get(),
            [this](const QXNotification& notification) { effectDidReset(notification); });
}

quint64 QXEffectParametersPopupMenuGroupsViewController::selectedGroupIndex() const
{
    // The delegate takes a non-const controller, hence the cast in a const method. Without a
    // delegate the first group counts as selected.
    return m_delegate ? m_delegate->popupMenuGroupsViewControllerSelectedTabIndex(
               const_cast<QXEffectParametersPopupMenuGroupsViewController*>(this))
                      : 0;
}

QList<std::shared_ptr<QXIPParameter>>
QXEffectParametersPopupMenuGroupsViewController::selectedParameters() const
{
    const quint64 index = selectedGroupIndex();
    // An index past the end gives an empty list: with 3 groups, index 2 is the last valid one and
    // 3 yields no parameters. The index is unsigned, so one comparison is enough.
    return index < quint64(m_groups.size()) ? m_groups[qsizetype(index)]->parameters()
                                            : QList<std::shared_ptr<QXIPParameter>>();
}

QXASuperMenu& QXEffectParametersPopupMenuGroupsViewController::groupSelectionMenu()
{
    if (!m_groupSelectionMenu) {
        m_groupSelectionMenu = std::make_unique<QXASuperMenu>();
        QPointer<QXEffectParametersPopupMenuGroupsViewController> weak(this);
        const quint64 selected = selectedGroupIndex();
        for (qsizetype i = 0; i < m_groups.size(); ++i) {
            // Each item captures its own position by value, and the weak pointer turns a choice
            // made after the controller is gone into a no-op.
            auto item = std::make_shared<QXAppStyleMenuItem>(m_groups[i]->name(), QPixmap(),
                whileAlive(weak, [i](auto* self, QXSuperMenuItem&) { self->groupSelected(quint64(i)); }));
            item->setState(quint64(i) == selected ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
            m_groupSelectionMenu->addItem(item);
        }
        // Closing the menu releases the button. The click handler flips the pushed state and opens
        // the menu only when the result is pushed, so a button left down would need two clicks to
        // open it again.
        m_groupSelectionMenu->setCloseCallback(whileAlive(weak, [](auto* self) {
            if (self->m_groupSelectionButton)
                self->m_groupSelectionButton->setPushed(false);
        }));
    }
    return *m_groupSelectionMenu;
}

void QXEffectParametersPopupMenuGroupsViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // Set before the widgets exist because configure(), called at the end, returns at once while
    // this is false.
    m_viewLoaded = true;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 4, 7, 0);
    layout->setSpacing(4);
    auto* chooser = new QHBoxLayout;
    chooser->setSpacing(6);
    m_menuLabel = new QXLocalizedTextField(QString(), this);
    m_groupSelectionButton = new QXButton(this);
    m_groupSelectionButton->setFixedHeight(20);
    chooser->addWidget(m_menuLabel);
    chooser->addWidget(m_groupSelectionButton);
    chooser->addStretch(1);
    layout->addLayout(chooser);
    m_outlineView = new QXZevOutlineView(this);
    layout->addWidget(m_outlineView, 1);
    // The view pulls its rows through these callbacks, so m_rows has to hold the new rows before
    // reloadData() is called.
    m_outlineView->setDataSource([this] { return int(m_rows.size()); },
        [this](int row) -> QWidget* { return m_rows.value(row); },
        [this](int row) { return m_rows.value(row)->rowHeight(); });
    QObject::connect(m_groupSelectionButton, &QAbstractButton::clicked, this, [this] {
        m_groupSelectionButton->setPushed(!m_groupSelectionButton->isPushed());
        groupSelectionButonClick(m_groupSelectionButton);
    });
    // Picks up an effect that was set before the first show.
    observeEffect();
    configure();
}

void QXEffectParametersPopupMenuGroupsViewController::showEvent(QShowEvent* event)
{
    // Loading comes before the base handler, so the widgets exist by the time it runs.
    loadViewIfNeeded();
    QXBundleViewController::showEvent(event);
}

void QXEffectParametersPopupMenuGroupsViewController::configure()
{
    // The label, button and outline do not exist before loading.
    if (!m_viewLoaded)
        return;
    const quint64 index = selectedGroupIndex();
    m_groupSelectionButton->setText(
        index < quint64(m_groups.size()) ? m_groups[qsizetype(index)]->name() : QString());
    m_menuLabel->setText(m_groupsMenuTitle + QLatin1Char(':'));
    // The old rows are discarded while m_rows still lists them; after the assignment below this
    // class could no longer reach them.
    for (QXParamViewController* row : std::as_const(m_rows))
        QXZevOutlineView::discardRow(row);
    m_rows = QXParamViewControllersFactory::controllersForParameters(selectedParameters(), m_outlineView);
    m_outlineView->reloadData();
}

void QXEffectParametersPopupMenuGroupsViewController::groupSelectionButonClick(QXButton* sender)
{
    if (sender && sender->isPushed())
        groupSelectionMenu().show(sender);
}

void QXEffectParametersPopupMenuGroupsViewController::groupSelected(quint64 index)
{
    // The index must reach the delegate first, because configure() reads the selection back from
    // it.
    setSelectedGroupIndex(index);
    configure();
}

void QXEffectParametersPopupMenuGroupsViewController::setSelectedGroupIndex(quint64 index)
{
    // The delegate hears only real changes, while the check marks are set again each time.
    if (index != selectedGroupIndex() && m_delegate)
        m_delegate->popupMenuGroupsViewControllerDidSelectGroup(this, index);
    const auto& items = groupSelectionMenu().items();
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i]->setState(i == index ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
}

void QXEffectParametersPopupMenuGroupsViewController::effectDidReset(const QXNotification&)
{
    // A reset returns to the first group. If that group was already selected the delegate is not
    // called, but configure() still rebuilds the rows.
    setSelectedGroupIndex(0);
    configure();
}

QSizeF QXEffectParametersPopupMenuGroupsViewController::preferredContentSize() const
{
    double height = kChooserHeight;
    for (const auto& parameter : selectedParameters()) {
        // Each parameter gets a temporary controller just to be measured, and it is destroyed at
        // the end of the pass. The size is therefore available before the view is loaded: rows of
        // 24 and 40 give 30 + 24 + 40 = 94, with the width left at 0.
        std::unique_ptr<QXParamViewController> measured(
            QXParamViewControllersFactory::controllerForParameter(parameter));
        height += measured->rowHeight();
    }
    return { 0, height };
}
