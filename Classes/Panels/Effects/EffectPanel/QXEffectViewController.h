#pragma once

#include "Classes/Panels/Effects/EffectPanel/QXEffectItem.h"
#include "Classes/Panels/Effects/EffectPanel/QXEffectViewModel.h"
#include "Classes/Panels/Effects/EffectPanel/QXZevOutlineView.h"
#include "Classes/Panels/Effects/Groups/QXEffectParametersPopupMenuGroupsViewController.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <QList>
#include <QPointer>
#include <QSizeF>

#include <memory>

class QVBoxLayout;

// The generated panel of one effect: the effect's description from the catalogue (name,
// presets, tab groups, pop-up groups, named groups, ungrouped parameters) as a column of
// rows, each its own small controller. Reconfigured for another effect of the same kind,
// it keeps every row controller whose item still matches and moves it to the new effect.
class QXEffectViewController : public QXViewController,
                               public QXEffectViewModelObservingProtocol,
                               public QXEffectParametersPopupMenuGroupsViewControllerDelegate {
public:
    static inline const QString kSelectedGroupParameter = QStringLiteral("SelectedGroup");
    static inline const QString kBWChannelsEffect = QStringLiteral("RAVXBWChannelsEffect");
    static inline const QString kBackgroundColorKey
        = QStringLiteral("QXEffectViewControllerBackgroundColorKey");

    explicit QXEffectViewController(QWidget* parent = nullptr);
    ~QXEffectViewController() override;

    std::shared_ptr<QXEffectViewModel> viewModel() const { return m_viewModel; }
    virtual void setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel);

    // The document given to the panel, else its view model's.
    QObject* mainModel() const;

    QXZevOutlineView* outlineView() const { return m_outlineView.data(); }
    const QXEffectItems& effectItems() const { return m_effectItems; }
    const QList<QWidget*>& controllers() const { return m_controllers; }

    void loadViewIfNeeded();
    virtual void configureEffectItems();
    virtual void configureOutlineView();
    // The item list of `effect` (exposed for panels that derive their own lists).
    QXEffectItems itemsForEffect() const;
    QWidget* controllerForItem(const QXEffectItem& item, qsizetype index);
    QWidget* controllerForItem(const QXEffectItem& item) { return controllerForItem(item, -1); }
    void invalidateControllersForEffectItems(const QXEffectItems& items);
    void updateParameters();

    virtual QSizeF preferredContentSize() const;
    QSizeF preferredContentSizeForItem(const QXEffectItem& item);
    // A row's height: its preferred height when above 0, else its view's.
    static double rowHeightOfController(const QWidget* controller);

    // QXEffectParametersPopupMenuGroupsViewControllerDelegate
    void popupMenuGroupsViewControllerDidSelectGroup(
        QXEffectParametersPopupMenuGroupsViewController*, quint64 group) override;
    quint64 popupMenuGroupsViewControllerSelectedTabIndex(
        QXEffectParametersPopupMenuGroupsViewController*) override;

    // QXEffectViewModelObservingProtocol
    void effectViewModelEffectParameterDidChange(QXEffectViewModel*, const QVariantMap& info) override;
    void effectViewModelLayerEnableStateDidChange(QXEffectViewModel*) override { updateParameters(); }

protected:
    void showEvent(QShowEvent* event) override;
    // Special panels build their own controls here, once, after the row list (when they
    // have one) is in `contentLayout`.
    virtual void viewDidLoad() { }
    // A special panel whose layout has no row list answers false.
    virtual bool hasRowList() const { return true; }
    QVBoxLayout* contentLayout() const { return m_contentLayout; }
    bool isViewLoaded() const { return m_viewLoaded; }
    // The height of the generated rows alone.
    double rowsHeight() const;

private:
    std::shared_ptr<QXEffectViewModel> m_viewModel;
    QPointer<QXZevOutlineView> m_outlineView;
    QVBoxLayout* m_contentLayout = nullptr;
    QXEffectItems m_effectItems;
    QList<QWidget*> m_controllers;
    bool m_viewLoaded = false;
};
