#pragma once

#include "Classes/Panels/Effects/EffectPanel/QXZevOutlineView.h"
#include "Frameworks/QXServices/UI/Base/QXBundleViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXSSegmentedControl.h"
#include "Platform/QXNotificationObserver.h"

#include <QList>
#include <QPointer>
#include <QSizeF>

#include <memory>

class QXIPEffect;
class QXIPEffectParametersGroup;
class QXParamViewController;

// An effect's tab groups: a row of segments naming the groups and, below it, the controls
// of the chosen group's parameters. Which tab shows is the view's own business; it starts
// at the group selected by default and follows "kQXChangeEffectTabGroup" from its effect.
class QXEffectParametersTabGroupsViewController : public QXBundleViewController {
public:
    static inline const QString kQXChangeEffectTabGroup = QStringLiteral("kQXChangeEffectTabGroup");
    static inline const QString kTabNameKey = QStringLiteral("tabName");
    static inline const QString kSegmentedButtonDefaultColorKey
        = QStringLiteral("QXEffectParametersTabGroupsViewControllerSegmentedButtonDefaultColorKey");

    using Groups = QList<std::shared_ptr<QXIPEffectParametersGroup>>;

    explicit QXEffectParametersTabGroupsViewController(QWidget* parent = nullptr);
    ~QXEffectParametersTabGroupsViewController() override;

    Groups groups() const { return m_groups; }
    void setGroups(const Groups& groups);
    std::shared_ptr<QXIPEffect> effect() const { return m_effect; }
    void setEffect(const std::shared_ptr<QXIPEffect>& effect);

    QXSSegmentedControl* segmentedControl() const { return m_segmentedControl.data(); }
    QXZevOutlineView* outlineView() const { return m_outlineView.data(); }
    const QList<QXParamViewController*>& controllersModel() const { return m_controllersModel; }

    void loadViewIfNeeded();
    void configure();
    void reloadControllersModel();
    void onChangeSelectedSegment(QXSSegmentedControl& sender);
    void changeTabGroupNotification(const QXNotification& notification);
    // The first group of that exact name, else 0.
    qint64 groupIndexByName(const QString& name) const;
    // The first group selected by default, else 0.
    qint64 selectedGroupIndex() const;

    // 35 points for the segments plus the shown controls.
    QSizeF preferredContentSize() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void observeEffect();
    void clearControllers();

    Groups m_groups;
    std::shared_ptr<QXIPEffect> m_effect;
    QPointer<QXSSegmentedControl> m_segmentedControl;
    QPointer<QXZevOutlineView> m_outlineView;
    QList<QXParamViewController*> m_controllersModel;
    QXNotificationObserver m_tabObserver;
    bool m_viewLoaded = false;
};
