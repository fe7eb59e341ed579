#pragma once

#include "Classes/Layers/QXLayersListHeaderProtocol.h"
#include "Classes/Service/Services/QXLayerListProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXSOutlineView.h"
#include "Platform/QXNotificationObserver.h"

#include <QPointer>

#include <memory>
#include <vector>

class QXContainer;
class QXInjectorService;
class QXIPLayer;
class QXLayerViewController;
class QXRavxProcessor;

// The layer panel of the right side panel: the layers of the document's processor, top layer
// first, one row per layer in 20 slots (slot s shows layer 19 − s), under the layers header.
// Rows make a layer active, build a multi-selection (Shift-click, Ctrl-click, Shift with the up
// and down arrows), reorder layers by dragging and delete the selection. Every change goes to
// the processor, which registers the steps; the list redraws from its notifications.
class QXLayerListViewController : public QXViewController,
                                  public QXLayerListProtocol,
                                  public QXLayersListHeaderDelegate,
                                  public QXSOutlineViewDataSource,
                                  public QXSOutlineViewDelegate {
public:
    static constexpr int kSlots = 20;
    static constexpr int kLastSlot = kSlots - 1;
    static constexpr qint64 kLayersChangeSelectMark = 157;
    static constexpr qint64 kLayerDeleteMark = 159;
    static constexpr quint16 kUpArrowKeyCode = 30;
    static constexpr int kHeaderHeight = 36;
    static inline const QString kClassName = QStringLiteral("QXLayerListViewController");
    static inline const QString kBackgroundColorKey = QStringLiteral("QXLayerListViewControllerBackgroundColorKey");
    static inline const QString kItemsSpacingKey = QStringLiteral("QXLayerListViewControllerItemsSpacingKey");
    static inline const QString kLayersDeletedStep = QStringLiteral("Layers Deleted");

    // The locator rows of the list and of its header; the application calls this at start.
    static void registerWithLocator(QXInjectorService& locator);

    explicit QXLayerListViewController(QWidget* parent = nullptr);
    ~QXLayerListViewController() override;

    // QXLayerListProtocol
    QWidget* view() override { return this; }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    void setMainModelWithAnimationListener(const std::shared_ptr<QXMainModelProtocol>& mainModel,
                                           QXAnimationListenerProtocol* listener) override;
    QList<qint64> selectedLayerIdxs() const override { return m_selectedLayerIdxs; }
    QXLayerListOutProtocol* delegate() const override { return m_delegate; }
    void setDelegate(QXLayerListOutProtocol* delegate) override { m_delegate = delegate; }
    std::shared_ptr<QXMainModelProtocol> document() const { return m_document.lock(); }

    // QXLayersListHeaderDelegate
    void removeSelectedLayers() override;
    void removeLayer(const std::shared_ptr<QXIPLayer>& layer);

    // Selection, as the rows and the keys drive it.
    void clickSlot(int slot, Qt::KeyboardModifiers modifiers);
    void arrowKeyPressed(quint16 keyCode);
    qint64 lastClickedLayerIdx() const { return m_lastClickedLayerIdx; }
    void setSelectedLayerIdxs(QList<qint64> indexes);

    void validateLayerList();
    void validateOutlineView();
    void scheduleReloadOutlineView();
    void validateEditedLayer();

    QXSOutlineView* outlineView() const { return m_outlineView; }
    QXLayersListHeaderProtocol* header() const { return m_header.get(); }
    QXLayerViewController* rowAtSlot(int slot) const;
    // The row showing the layer, or nullptr.
    QXLayerViewController* rowForLayer(const std::shared_ptr<QXIPLayer>& layer) const;
    static int slotForLayerIndex(qint64 index) { return kLastSlot - int(index); }
    static qint64 layerIndexForSlot(int slot) { return kLastSlot - slot; }

    // QXSOutlineViewDataSource
    int numberOfRows(QXSOutlineView*) override { return kSlots; }
    QWidget* viewForRow(QXSOutlineView* outline, int row, QWidget* reusable) override;
    int heightOfRow(QXSOutlineView* outline, int row) override;
    bool isRowHidden(QXSOutlineView* outline, int row) override;
    // QXSOutlineViewDelegate
    bool canDragRow(QXSOutlineView* outline, int row) override;
    std::pair<int, int> dropRangeForRow(QXSOutlineView* outline, int row) override;
    void didMoveRow(QXSOutlineView* outline, int from, int to) override;
    void didClickRow(QXSOutlineView* outline, int row, QMouseEvent* event) override;

    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<QXRavxProcessor> processor() const;
    qint64 activeIndex() const;
    bool sendMarkAllowed(qint64 mark) const;
    void observeProcessor();
    void reconfigureRow(QXLayerViewController* row, int slot);
    void layoutParts();

    std::weak_ptr<QXMainModelProtocol> m_document;
    QXLayerListOutProtocol* m_delegate = nullptr;
    QList<qint64> m_selectedLayerIdxs;
    QPointer<QObject> m_listenerObject;
    QXAnimationListenerProtocol* m_animationListener = nullptr;
    QXContainer* m_headerContainer;
    QXSOutlineView* m_outlineView;
    QWidget* m_shadowImageView;
    std::shared_ptr<QXLayersListHeaderProtocol> m_header;
    std::shared_ptr<QXIPLayer> m_editedLayer;
    qint64 m_lastClickedLayerIdx = -1;
    int m_itemsSpacing = 1;
    std::vector<QXNotificationObserver> m_observers;
    QXNotificationObserver m_editedLayerObserver;
    QXNotificationObserver m_initialLayerObserver;
};
