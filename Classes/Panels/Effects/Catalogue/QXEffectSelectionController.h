#pragma once

#include "Classes/Panels/Effects/Catalogue/QXEffectSelectionCellController.h"
#include "Classes/Service/Models/QXZevDebugModel.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXSOutlineView.h"
#include "Frameworks/QXServices/UI/Controls/QXSearchFieldController.h"
#include "Platform/QXNotificationObserver.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QVariantList>

#include <memory>
#include <vector>

class QLabel;
class QXAbstractButton;
class QXAppStateService;
class QXBlurView;
class QXFiltersCatalogTooltipView;
class QXIPLayer;
class QXPopUpButton;
class QXRavxProcessor;

// The filter catalogue: the catalogue's filters by category, the user's favourites and recently
// added filters, a search over names and descriptions, and a tooltip beside the highlighted row.
// One per document window, in the main view's catalogue container; it stays open after a
// filter is added.
class QXEffectSelectionController : public QXViewController,
                                    public QXSearchFieldControllerDelegate,
                                    public QXZevDebugModelObservingProtocol,
                                    public QXEffectSelectionCellControllerDelegate,
                                    public QXSOutlineViewDataSource {
public:
    enum Category : quint64 {
        All = 0, Favorites = 1, Recent = 2, Separator = 3, Essential = 4, IssueFixers = 5, Creative = 6,
        Professional = 7, Utility = 8, Zevrane2019 = 9, Develop = 10
    };
    static inline const QString kFavoritesName = QStringLiteral("Favorites");
    static inline const QString kRecentsName = QStringLiteral("Recents");
    static inline const QString kIdentifierKey = QStringLiteral("Identifier");
    static inline const QString kNameKey = QStringLiteral("Name");
    static inline const QString kNameRAWKey = QStringLiteral("NameRAW");
    static inline const QString kInfoDescriptionKey = QStringLiteral("InfoDescription");
    static inline const QString kInfoImageNameKey = QStringLiteral("InfoImageName");
    static inline const QString kAdjustmentLayersKey = QStringLiteral("AdjustmentLayers");
    static inline const QString kHiddenForAddFiltersPanelKey = QStringLiteral("HiddenForAddFiltersPanel");
    static inline const QString kDevelopIdentifier = QStringLiteral("DevelopAdjustmentLayer");
    static inline const QString kTooltipEnabledKey = QStringLiteral("QXFiltersCatalogTooltipEnabledKey");
    static inline const QString kWriteFailedFormat = QStringLiteral("![%1 writeToFile:%2 atomically:YES]");
    static inline const QString kCreateFolderFailedFormat = QStringLiteral(
        "![[NSFileManager defaultManager] createDirectoryAtPath:%1 withIntermediateDirectories:YES attributes:nil error:%2]");
    static inline const QString kNoCategoryNameFormat = QStringLiteral("There is no name for category id = %1");
    static constexpr int kMaxRecentItems = 15;
    static constexpr int kSearchFieldHeight = 26;
    static constexpr int kTopBarHeight = 36;
    static constexpr double kTooltipCornerRadius = 6;
    static QColor opaqueBackgroundColor() { return QColor::fromRgbF(0.3f, 0.3f, 0.3f, 0.95f); }

    explicit QXEffectSelectionController(QWidget* parent = nullptr);
    ~QXEffectSelectionController() override;

    void setMainModel(QObject* mainModel);
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;

    void setHidden(bool hidden);
    bool hidden() const { return isHidden(); }
    void selectFiltersCategory(quint64 category);
    quint64 selectedFiltersCategory() const { return m_selectedFiltersCategory; }
    // Writes the favourites file and keeps the list only when the write succeeded.
    bool setFavoriteItems(const QVariantList& items);
    QVariantList favorites() const { return m_favorites; }
    QVariantList recents() const { return m_recents; }

    // QXEffectSelectionCellControllerDelegate
    void selectCell(QXEffectSelectionCellController* cell, const QString& layerIdentifier) override;
    QXEffectSelectionCellController* selectedCell() const { return m_selectedCell.data(); }

    // The two list files, in the app-group container. Entries that are not a dictionary of two
    // strings are dropped when read.
    static QVariantList getFavoriteItems();
    static QVariantList getRecentItems();
    // Stored (file and cache) only when the write succeeded.
    static bool setRecentItems(const QVariantList& items);
    static QString plistPathForName(const QString& name);
    static QString categoryNameForId(quint64 category);
    static int effectSelectionCellControllerHeight() { return QXEffectSelectionCellController::kHeight; }
    static int headerHeightWithoutDelimiter();
    static int headerHeightWithDelimiter();

    // Search (trimmed, blanks collapsed): entries holding the phrase first, then those holding
    // every word, in list order. Without a text the list comes back as it is.
    static QVariantList filteredArrayUsingSearchString(const QVariantList& list, const QString& text);
    // The tooltip's top (from the panel's top) centred on a row, raised so that it ends at the
    // panel's bottom at the latest.
    static int tooltipTop(int panelHeight, int rowTop, int rowHeight, int tooltipHeight);
    // Catalogue descriptions.
    QVariantList effectsInfo() const;
    bool catalogueHasIdentifier(const QString& identifier) const;
    QVariantMap filterDescriptionForIdentifier(const QString& identifier) const;
    QString adjustmentLayerNameForIdentifier(const QString& identifier) const;
    std::shared_ptr<QXRavxProcessor> imageProcessor() const;
    std::shared_ptr<QXIPLayer> activeLayer() const;
    bool showDevelopFilters() const;

    // What the list shows now, for the row count and for tests.
    struct Row {
        bool heading = false;
        quint64 category = All;
        QVariantMap entry;
    };
    const std::vector<Row>& rows() const { return m_rows; }
    QList<quint64> categoriesForAll() const { return m_categoriesForAll; }
    QList<quint64> menuCategories() const;
    QXSOutlineView* tableView() const { return m_tableView; }
    QXSearchField* searchField() const;
    QXPopUpButton* groupsMenuBtn() const { return m_groupsMenuBtn; }
    QXAbstractButton* tooltipBtn() const { return m_tooltipBtn; }
    QXFiltersCatalogTooltipView* tooltipContainer() const { return m_tooltipContainer; }
    QXBlurView* popoverView() const { return m_popoverView; }
    QXEffectSelectionCellController* cellAtRow(int row) const;
    void switchTooltipsState();
    void tuneTooltipForSelectedCell();
    // The list refresh against the current active layer (nothing while hidden).
    void applySearchStringIfExists();

    // QXSearchFieldControllerDelegate
    void searchFieldTextDidChange(QXSearchField* field) override;
    bool searchFieldDoCommand(QXSearchField* field, int key) override;
    // QXZevDebugModelObservingProtocol
    void debugModelDidChangeShowDevelopFiltersFlag(QXZevDebugModel*) override;
    // QXSOutlineViewDataSource
    int numberOfRows(QXSOutlineView*) override { return int(m_rows.size()); }
    QWidget* viewForRow(QXSOutlineView* outline, int row, QWidget* reusable) override;
    int heightOfRow(QXSOutlineView* outline, int row) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void validateCategoriesAndReload();
    void configGroupsMenu();
    void buildGroupsMenu();
    QVariantList filtersForCategory(quint64 category) const;
    // Leaves out the develop filter while the active layer shows its own, and entries that
    // name no catalogue filter.
    QVariantList validateRawDevLayerExistence(const QVariantList& list) const;
    QVariantList filteredArrayUsingSearchField(const QVariantList& list) const;
    void filterFiltersForAllUsingSearchString();
    // The category menu marks the chosen category and the button takes its title.
    void validateGroupsMenuWithIndex(quint64 category);
    void reloadTable();
    void scheduleRefresh();
    void observeActiveLayer();
    void appTransitStart(const QXNotification& notification);
    void closeCatalogue();
    void adjustmentLayerCellSelectionHandler(QPoint globalPoint);
    void applyBackgroundStyle();
    void layoutParts();

    QXBlurView* m_popoverView;
    QWidget* m_searchFieldContainer;
    QXSearchFieldController* m_searchFieldController;
    QXPopUpButton* m_groupsMenuBtn;
    QXAbstractButton* m_tooltipBtn;
    QXSOutlineView* m_tableView;
    QXFiltersCatalogTooltipView* m_tooltipContainer;
    quint64 m_selectedFiltersCategory = All;
    QList<quint64> m_categoriesForAll;
    struct Section {
        quint64 category;
        QVariantList filters;
    };
    std::vector<Section> m_filtersForAll;
    std::vector<Section> m_filteredFiltersForAll;
    QVariantList m_adjLayersOfSelectedGroup;
    QVariantList m_filteredAdjLayersOfSelectedGroup;
    QVariantList m_favorites;
    QVariantList m_recents;
    std::vector<Row> m_rows;
    QPointer<QXEffectSelectionCellController> m_selectedCell;
    // The app state whose debug model is observed (it owns the model).
    std::weak_ptr<QXAppStateService> m_observedState;
    std::vector<QXNotificationObserver> m_layerObservers;
    bool m_refreshScheduled = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
