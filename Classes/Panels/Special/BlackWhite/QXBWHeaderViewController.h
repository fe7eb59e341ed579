/*
 * Declares a collapsible header that holds one effect, its row index and a pointer to the tool
 * part to notify. A single flag picks between two fixed heights, and the size hint, preferred size
 * and fixed height are all derived from it. The child widgets do not exist until the view is
 * loaded, so their pointers start null.
 */
#pragma once

#include "Classes/Panels/Effects/Groups/QXEffectParametersTabGroupsViewController.h"
#include "Classes/Panels/Effects/Presets/QXEffectParametersPresetsViewController.h"
#include "Classes/Panels/Effects/ToolPart/QXAdjustViewController.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <QPointer>

#include <memory>

class QXContainer;
class QXIPEffect;

// The black-and-white channels header: the effect's preset grid over its channel tabs,
// 202 points open and 45 collapsed by Advanced; the tool part that shows it re-measures its
// row when told. It has no view model: the tool part hands it the effect.
class QXBWHeaderViewController : public QXViewController, public QXToolPartItemProtocol {
public:
    static constexpr double kOpenHeight = 202;
    static constexpr double kClosedHeight = 45;

    explicit QXBWHeaderViewController(QWidget* parent = nullptr);
    ~QXBWHeaderViewController() override;

    std::shared_ptr<QXIPEffect> effect() const { return m_effect; }
    void setEffect(const std::shared_ptr<QXIPEffect>& effect);
    QXAdjustViewController* delegate() const { return m_delegate.data(); }
    void setDelegate(QXAdjustViewController* delegate) { m_delegate = delegate; }
    int itemIndex() const { return m_itemIndex; }
    void setItemIndex(int index) { m_itemIndex = index; }
    bool isClosed() const { return m_close; }

    // Takes the effect, the delegate and the row together; once the view is loaded, a changed
    // effect rebuilds the controllers before the new delegate is stored.
    void setToolPartItem(const std::shared_ptr<QXIPEffect>& effect, QXAdjustViewController* delegate, int itemIndex) override;

    // Builds once and then returns early; showEvent calls it, and a caller that needs
    // advancedButton or the controllers sooner has to call it first.
    void loadViewIfNeeded();
    void configure();
    void onAdvanced();
    void validateHeightConstraint();
    double heightForCurrentState() const { return m_close ? kClosedHeight : kOpenHeight; }
    QSizeF preferredContentSize() const { return { 0, heightForCurrentState() }; }
    QSize sizeHint() const override { return { 0, int(heightForCurrentState()) }; }
    QXEffectParametersTabGroupsViewController* tabGroupsViewController() const { return m_tabGroupsViewController; }
    QXEffectParametersPresetsViewController* presetsViewController() const { return m_presetsViewController; }
    QXAbstractButton* advancedButton() const { return m_advancedButton; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setTabGroupsViewController(QXEffectParametersTabGroupsViewController* controller);
    void setPresetsViewController(QXEffectParametersPresetsViewController* controller);

    std::shared_ptr<QXIPEffect> m_effect;
    // Not owned; becomes null when the tool part is destroyed, which onAdvanced checks before
    // calling it.
    QPointer<QXAdjustViewController> m_delegate;
    // Handed back to the delegate to tell it which row changed height.
    int m_itemIndex = 0;
    // Starts open, so the constructor fixes the height at 202.
    bool m_close = false;
    bool m_viewLoaded = false;
    QXContainer* m_presetsView = nullptr;
    QXContainer* m_tabGroupsView = nullptr;
    QWidget* m_advancedView = nullptr;
    QXAbstractButton* m_advancedButton = nullptr;
    // Replaced whenever configure runs on a loaded view, with the previous controller released
    // through deleteLater.
    QPointer<QXEffectParametersTabGroupsViewController> m_tabGroupsViewController;
    QPointer<QXEffectParametersPresetsViewController> m_presetsViewController;
};
