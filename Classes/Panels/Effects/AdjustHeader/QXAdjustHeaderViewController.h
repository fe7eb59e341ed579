#pragma once

#include "Classes/Service/Services/QXToolbarHeaderProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Platform/QXNotificationObserver.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QXAbstractButton;
class QXIPLayer;
class QXInjectorService;
class QXMainModelProtocol;
class QXRavxProcessor;
class QXSuperMenu;
class QXSuperMenuItem;

// The strip above the filters of the active layer: the add-filters button (the catalogue),
// reset and save-preset buttons, the lens and transform buttons, and the name button with the
// filters menu. It holds no model: every command goes to the layer, the document, the app
// state or the document's command dispatcher.
class QXAdjustHeaderViewController : public QXViewController, public QXToolbarHeaderProtocol {
public:
    static constexpr int kHeight = 36;
    static constexpr qint64 kAddFiltersItemTag = 100;
    static inline const QString kClassName = QStringLiteral("QXAdjustHeaderViewController");
    static inline const QString kResetAllTitle = QStringLiteral("Reset All");
    static inline const QString kDeleteAllTitle = QStringLiteral("Delete All");
    static inline const QString kSingleViewModeTitle = QStringLiteral("Single View Mode");
    // Latin C: the key only names the text.
    static inline const QString kCollapseAllTitle = QStringLiteral("Collapse All");
    static inline const QString kExpandAllTitle = QStringLiteral("Expand All");
    static inline const QString kSaveFiltersPresetTitle = QStringLiteral("Save Filters Preset...");
    static inline const QString kRasterizeAllTitle = QStringLiteral("Rasterize All");
    static inline const QString kNameTitle = QStringLiteral("Filters");
    enum class MenuAction { ResetFilters = 1, DeleteAllFilters, SingleViewMode, CollapseAll, ExpandAll, CreateNewPreset, RasterizeLayer };

    // The preset name sheet for a layer's filters, anchored at a view; installed by the presets area.
    using PresetCreator = std::function<void(QWidget* anchor, const std::shared_ptr<QXIPLayer>& layer,
                                             const std::shared_ptr<QXRavxProcessor>& processor)>;
    static void setPresetCreator(PresetCreator creator);
    static bool hasPresetCreator();

    // Registers the header and this application's subclass by name, and the locator's row.
    static void registerWithLocator(QXInjectorService& locator);

    explicit QXAdjustHeaderViewController(QWidget* parent = nullptr);
    ~QXAdjustHeaderViewController() override;

    // QXToolbarHeaderProtocol
    QWidget* view() override { return this; }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    // The panels' own documents (and tests) hand the document object itself.
    void setMainModel(QObject* mainModel);
    using QXViewController::mainModel;
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;

    QSize sizeHint() const override { return { 300, kHeight }; }

    QXAbstractButton* createPresetButton() const { return m_createPresetButton; }
    QXAbstractButton* restartEffectsButton() const { return m_restartEffectsButton; }
    QXAbstractButton* addFiltersButton() const { return m_addFiltersButton; }
    QXAbstractButton* lensButton() const { return m_lensButton; }
    QXAbstractButton* transformButton() const { return m_transformButton; }
    QXAbstractButton* nameButton() const { return m_nameButton; }

    void configureButtons();
    void validateButtons();
    void onLayersHaveBeenChanged();
    virtual bool activeLayerHasLensAndTransform() const;
    // The add-filters button's action; the base always opens the catalogue.
    virtual void addFilters();
    virtual void showEffectsPopover(bool show);

    // The filters menu, as it would show now (validated), for the active layer.
    std::vector<std::shared_ptr<QXSuperMenuItem>> menuItems();
    void btnNamePressed();
    std::shared_ptr<QXSuperMenu> menu() const { return m_menu; }
    bool validateMenuItem(const QXSuperMenuItem& item) const;

    void resetFilters(const std::shared_ptr<QXIPLayer>& layer);
    void deleteAllFilters(const std::shared_ptr<QXIPLayer>& layer);
    void onSingleViewMode();
    void onCollapseAll();
    void onExpandAll();
    void createNewPreset(QWidget* sender);
    void rasterizeLayer(const std::shared_ptr<QXIPLayer>& layer);
    void lensButtonClicked();
    void transformButtonClicked();

protected:
    // The app state's catalogue flag; the main view shows or hides the catalogue from it.
    void setFilterCatalogVisible(bool visible);
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void observeActiveLayerDidChange();
    void filterCatalogDidChangeVisibility();
    bool hiddenMark(qint64 mark) const;
    bool sendMark(qint64 mark) const;
    std::shared_ptr<QXRavxProcessor> processor() const;
    std::shared_ptr<QXIPLayer> activeLayer() const;
    qint64 filtersCount() const;
    void layoutParts();

    std::weak_ptr<QXMainModelProtocol> m_document;
    QXAbstractButton* m_nameButton;
    QXAbstractButton* m_lensButton;
    QXAbstractButton* m_transformButton;
    QXAbstractButton* m_restartEffectsButton;
    QXAbstractButton* m_createPresetButton;
    QXAbstractButton* m_addFiltersButton;
    std::shared_ptr<QXSuperMenu> m_menu;
    std::vector<QXNotificationObserver> m_observers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
