#pragma once

#include "Classes/Panels/Effects/AdjustList/Lens/QXLensAndTransformPanelBase.h"
#include "Classes/Panels/Effects/AdjustList/QXOutlineFooterViewController.h"
#include "Classes/Service/Services/QXAdjustListProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXSOutlineView.h"
#include "Platform/QXNotificationObserver.h"

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <memory>
#include <vector>

class QXArrowBackgroundView;
class QXContainer;
class QXFilterViewController;
class QXInjectorService;
class QXIPLayer;
class QXRavxProcessor;
class QXToolbarHeaderProtocol;
class QXTransitHold;
class QXWorkspaceSelectionProtocol;

// The filters panel of the right side panel: under the panel header, a workspace row, one row
// per filter of the active layer and the filters-amount footer, from a pool of rows made once
// and rebound on every change. Rows are reordered by dragging, the list scrolls to an effect
// on request, and in the lens and transform filter modes the lens panel slides over its top
// while the rest is dimmed.
class QXAdjustListViewController : public QXViewController,
                                   public QXAdjustListProtocol,
                                   public QXSOutlineViewDataSource,
                                   public QXSOutlineViewDelegate {
public:
    static constexpr int kPoolSize = 51;
    static constexpr int kWorkspaceRow = 0;
    static constexpr int kFooterRow = 50;
    static constexpr int kFilterRowBottomOffset = -6;
    static constexpr int kRebuildDelayMs = 100;
    static constexpr int kScrollDelayMs = 100;
    static constexpr int kScrollToBottomDelayMs = 200;
    static constexpr double kAutoScrollLockSeconds = 0.5;
    static constexpr int kLensSlideMs = 200;
    static inline const QString kBackgroundColorKey = QStringLiteral("QXAdjustListViewControllerBackgroundColorKey");
    static inline const QString kAutoScrollLockOperation = QStringLiteral("isAutoScrollLocked");
    static inline const QString kQXLayerDidAddAdjustLayerNotification
        = QStringLiteral("QXLayerDidAddAdjustLayerNotification");
    static inline const QString kQXEffectSelectionAddedLayer = QStringLiteral("QXEffectSelectionAddedLayer");
    static inline const QColor kDisableViewColor { 22, 28, 35, int(0.75 * 255 + 0.5) };

    // The locator rows of the list and of its rows' header; the application calls this at start.
    static void registerWithLocator(QXInjectorService& locator);
    // The list's own background, which its footer paints too.
    static QColor listBackgroundColor();

    explicit QXAdjustListViewController(QWidget* parent = nullptr);
    ~QXAdjustListViewController() override;

    // QXAdjustListProtocol
    QWidget* view() override { return this; }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    void setMainModelWithAnimationListener(
        const std::shared_ptr<QXMainModelProtocol>& mainModel, QXAnimationListenerProtocol* listener) override;
    bool itemDraggingEnabled() const override { return true; }
    // The panels' own documents (and tests) hand the document object itself.
    void setMainModel(QObject* mainModel);
    using QXViewController::mainModel;

    virtual bool workspacesExist() const { return true; }
    // The active layer's sublayers in layer order, hidden ones included.
    virtual QList<std::shared_ptr<QXIPLayer>> filtersArray() const;
    std::shared_ptr<QXIPLayer> activeLayer() const;

    QXSOutlineView* outlineView() const { return m_outlineView; }
    QXOutlineFooterViewController* footer() const { return m_footer.data(); }
    QXFilterViewController* filterViewControllerAtRow(int row) const;
    // The row showing `filter`, or nullptr when no row shows it.
    QXFilterViewController* filterViewControllerForFilter(const std::shared_ptr<QXIPLayer>& filter) const;
    // The first row whose filter holds the effect (its own effects or its sublayers').
    QXFilterViewController* filterViewControllerForEffect(const QString& effectIdentifier) const;
    int filterRowForIndex(int filterIndex) const { return filterIndex + (workspacesExist() ? 1 : 0); }

    // Rebuild: with force now, else 0.1 s later, and again every 0.1 s while the panel is
    // hidden or animating; a burst of requests gives one rebuild.
    void scheduleReconfigureOutlineView() { scheduleReconfigureOutlineViewForceReload(false); }
    void scheduleReconfigureOutlineViewForceReload(bool force);
    virtual void reconfigureOutlineView();
    int rebuildCount() const { return m_rebuildCount; }

    bool isAutoScrollLocked() const { return m_isAutoScrollLocked; }
    void scrollToEffect(const QString& effectIdentifier);
    void scrollToFilter(const std::shared_ptr<QXIPLayer>& filter);

    bool showLensController() const { return m_showLensController; }
    QXLensAndTransformPanelBase* lensCorrectionVC() const { return m_lensCorrectionVC.data(); }
    QWidget* disableView() const;
    double topSpaceFilterConstant() const { return m_topSpaceFilterConstant; }
    int topSpaceFilterPriority() const { return m_topSpaceFilterPriority; }
    void showLensCorrectionPanel();
    void hideAdditionalFilterAnimated(bool animated);
    bool hasSlideHold() const;

    // QXSOutlineViewDataSource
    int numberOfRows(QXSOutlineView*) override { return kPoolSize; }
    QWidget* viewForRow(QXSOutlineView* outline, int row, QWidget* reusable) override;
    int heightOfRow(QXSOutlineView* outline, int row) override;
    bool isRowHidden(QXSOutlineView* outline, int row) override;
    // QXSOutlineViewDelegate
    bool canDragRow(QXSOutlineView* outline, int row) override;
    std::pair<int, int> dropRangeForRow(QXSOutlineView* outline, int row) override;
    void didMoveRow(QXSOutlineView* outline, int from, int to) override;
    void didClickRow(QXSOutlineView* outline, int row, QMouseEvent* event) override;

    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void didChangeMainModel();
    void addObservers();
    void activeLayerDidChange();
    void layerDidAddAdjustLayer(const QXNotification& notification);
    void transitPostEnter();
    void validateFitersContainer();
    void slideLensPanel(double to, int durationMs);
    void placeParts();
    void bindFilterRow(QXFilterViewController* row, int filterIndex);
    std::shared_ptr<QXRavxProcessor> processor() const;
    bool isFilterRow(int row) const;
    int filterIndexOfRow(int row) const { return row - (workspacesExist() ? 1 : 0); }
    void animateScrollTo(int value);

    std::weak_ptr<QXMainModelProtocol> m_document;
    QPointer<QObject> m_listenerObject;
    QXAnimationListenerProtocol* m_animationListener = nullptr;
    std::shared_ptr<QXToolbarHeaderProtocol> m_header;
    std::shared_ptr<QXWorkspaceSelectionProtocol> m_workspace;
    QXContainer* m_headerContainer;
    QWidget* m_outlineContainer;
    QXSOutlineView* m_outlineView;
    QXContainer* m_workspaceContainer;
    QWidget* m_additionalFiltersContainer;
    QWidget* m_shadowImageView;
    QPointer<QXOutlineFooterViewController> m_footer;
    QPointer<QXLensAndTransformPanelBase> m_lensCorrectionVC;
    QPointer<QXArrowBackgroundView> m_disableView;
    double m_topSpaceFilterConstant = 0;
    int m_topSpaceFilterPriority = 1;
    bool m_showLensController = false;
    QPointer<QVariantAnimation> m_lensAnimation;
    std::unique_ptr<QXTransitHold> m_slideHold;
    QPointer<QVariantAnimation> m_scrollAnimation;
    bool m_isAutoScrollLocked = false;
    QTimer m_rebuildTimer;
    int m_rebuildCount = 0;
    bool m_outlineConfigured = false;
    std::vector<QXNotificationObserver> m_observers;
    QXNotificationObserver m_activeLayerObserver;
    const void* m_observedProcessor = nullptr;
    const void* m_observedActiveLayer = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
