#pragma once

#include "Classes/Panels/Effects/EffectPanel/QXZevOutlineView.h"
#include "Frameworks/QXServices/UI/Base/QXBundleViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXLocalizedTextField.h"
#include "Platform/QXNotificationObserver.h"

#include <QList>
#include <QPointer>
#include <QSizeF>

#include <memory>

class QXASuperMenu;
class QXIPEffect;
class QXIPEffectParametersGroup;
class QXParamViewController;
class QXEffectParametersPopupMenuGroupsViewController;

// Keeps the chosen pop-up group (the effect panel stores it in the effect).
class QXEffectParametersPopupMenuGroupsViewControllerDelegate {
public:
    virtual ~QXEffectParametersPopupMenuGroupsViewControllerDelegate() = default;
    virtual void popupMenuGroupsViewControllerDidSelectGroup(
        QXEffectParametersPopupMenuGroupsViewController* controller, quint64 group)
        = 0;
    virtual quint64 popupMenuGroupsViewControllerSelectedTabIndex(
        QXEffectParametersPopupMenuGroupsViewController* controller)
        = 0;
};

// An effect's pop-up menu groups: a titled button that picks the group from a menu and,
// below it, the controls of the chosen group's parameters. The chosen index is never kept
// here: it is always asked of the delegate.
class QXEffectParametersPopupMenuGroupsViewController : public QXBundleViewController {
public:
    using Groups = QList<std::shared_ptr<QXIPEffectParametersGroup>>;

    explicit QXEffectParametersPopupMenuGroupsViewController(QWidget* parent = nullptr);
    ~QXEffectParametersPopupMenuGroupsViewController() override;

    QString groupsMenuTitle() const { return m_groupsMenuTitle; }
    void setGroupsMenuTitle(const QString& title);
    Groups groups() const { return m_groups; }
    void setGroups(const Groups& groups);
    std::shared_ptr<QXIPEffect> effect() const { return m_effect; }
    void setEffect(const std::shared_ptr<QXIPEffect>& effect);
    QXEffectParametersPopupMenuGroupsViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(QXEffectParametersPopupMenuGroupsViewControllerDelegate* delegate)
    {
        m_delegate = delegate;
    }

    QXButton* groupSelectionButton() const { return m_groupSelectionButton.data(); }
    QXLocalizedTextField* menuLabel() const { return m_menuLabel.data(); }
    QXZevOutlineView* outlineView() const { return m_outlineView.data(); }
    const QList<QXParamViewController*>& rowControllers() const { return m_rows; }
    // Built once, from the groups held at that time.
    QXASuperMenu& groupSelectionMenu();

    quint64 selectedGroupIndex() const;
    void loadViewIfNeeded();
    void configure();
    void groupSelectionButonClick(QXButton* sender);
    void groupSelected(quint64 index);
    void setSelectedGroupIndex(quint64 index);
    void effectDidReset(const QXNotification& notification);

    // 30 points for the chooser plus the controls of the selected group.
    QSizeF preferredContentSize() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void observeEffect();
    QList<std::shared_ptr<class QXIPParameter>> selectedParameters() const;

    QString m_groupsMenuTitle;
    Groups m_groups;
    std::shared_ptr<QXIPEffect> m_effect;
    QXEffectParametersPopupMenuGroupsViewControllerDelegate* m_delegate = nullptr;
    QPointer<QXButton> m_groupSelectionButton;
    QPointer<QXLocalizedTextField> m_menuLabel;
    QPointer<QXZevOutlineView> m_outlineView;
    std::unique_ptr<QXASuperMenu> m_groupSelectionMenu;
    QList<QXParamViewController*> m_rows;
    QXNotificationObserver m_resetObserver;
    bool m_viewLoaded = false;
};
