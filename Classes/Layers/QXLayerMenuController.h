#pragma once

#include "Classes/Layers/QXLayerMenuItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;
class QXBlendMode;
class QXHistoryManagerProtocol;
class QXIPLayer;
class QXLayerListProtocol;
class QXMainModelProtocol;
class QXRavxProcessor;
class QXSuperMenu;
class QXSuperMenuItem;
class QXUIReactionProtocol;

// One per document: every menu that acts on a layer (context menu, its main-menu form, the
// add-layer and merge menus, image mapping) and the actions that add, merge and stamp layers.
// It keeps no layer state: each item carries the layer it acts on as its represented object.
// The blend-mode menu is also built by class methods so any panel can show it.
class QXLayerMenuController : public QObject {
public:
    // Menu types: 0 the standard form (no highlight, no preview), 1 the popover form.
    enum MenuType { StandardMenu = 0, PopoverMenu = 1 };
    // Item tags.
    static constexpr qint64 kBlendItemTag = 162;
    static constexpr qint64 kImageMappingItemTag = 4709;
    static constexpr qint64 kMaskItemTag = 700;
    // The largest number of rows the layer list shows (the processor's limit never exceeds it).
    static constexpr int kLayerSlots = 20;

    // Action names (the items' selectors).
    static inline const QString kShowHideLayer = QStringLiteral("showHideLayer:");
    static inline const QString kDeleteLayer = QStringLiteral("deleteLayer:");
    static inline const QString kDuplicateLayer = QStringLiteral("duplicateLayer:");
    static inline const QString kRenameLayer = QStringLiteral("renameLayer:");
    static inline const QString kCreatePreset = QStringLiteral("createPreset:");
    static inline const QString kResetAllFilters = QStringLiteral("resetAllFilters:");
    static inline const QString kDeleteAllFilters = QStringLiteral("deleteAllFilters:");
    static inline const QString kRasterizeLayer = QStringLiteral("menuItemRasterizeLayerPressed:");
    static inline const QString kSelectTextureScaleMode = QStringLiteral("selectTextureScaleMode:");
    static inline const QString kBlendPressed = QStringLiteral("menuItemBlendPressed:");
    static inline const QString kAddAdjustmentLayer = QStringLiteral("addAdjustmentLayerAction");
    static inline const QString kAddCustomTexture = QStringLiteral("addCustomTextureAction");
    static inline const QString kAddOriginalImageLayer = QStringLiteral("menuItemAddOriginalImageLayerPressed:");
    static inline const QString kMergeToStamped = QStringLiteral("menuItemMergeToStampedLayerPressed:");
    static inline const QString kMergeVisible = QStringLiteral("menuItemMergeVisibleLayersPressed:");
    static inline const QString kMergeAll = QStringLiteral("menuItemMergeAllLayersPressed:");

    // Texts.
    static inline const QString kQXLayerShouldBeRenamedNotification = QStringLiteral("QXLayerShouldBeRenamedNotification");
    static inline const QString kOtherCasesMessage = QStringLiteral("%1:%2 %3: Could you please implement other cases");
    static inline const QString kLoadingTitle = QStringLiteral("Loading...");
    static inline const QString kMergingTitle = QStringLiteral("Merging...");
    static inline const QString kAddingImageLayerTitle = QStringLiteral("Adding New Image Layer...");
    static inline const QString kAddingOriginalImageLayerTitle = QStringLiteral("Adding New Original Image Layer...");
    static inline const QString kRawProcessingTitle = QStringLiteral("RAW Processing...");
    static inline const QString kNewImageLayerFormat = QStringLiteral("New Image Layer: %1");
    static inline const QString kNewOriginalImageLayerFormat = QStringLiteral("New Original Image Layer: %1");
    static inline const QString kNewStampedLayerStep = QStringLiteral("New Stamped Layer");
    static inline const QString kMergeAllLayersStep = QStringLiteral("Merge All Layers");
    static inline const QString kMergeVisibleLayersStep = QStringLiteral("Merge All Visible Layers");
    static inline const QString kCouldNotOpenFormat = QStringLiteral("The file \"%1\" could not be opened.");
    static inline const QString kDamagedFileText
        = QStringLiteral("It may be damaged or use a file format that program doesn\u2019t recognize.");
    static inline const QString kOKTitle = QStringLiteral("OK");
    static constexpr int kDenoisingProgressDelayMs = 10000;

    explicit QXLayerMenuController(std::shared_ptr<QXUIReactionProtocol> reaction, QObject* parent = nullptr);
    ~QXLayerMenuController() override;

    // The document's own controller: made on first use, kept as a child of the document object
    // (so it lives as long as the document), the same one on every call.
    static QXLayerMenuController* layerMenuControllerForDocument(const std::shared_ptr<QXMainModelProtocol>& mainModel);

    std::shared_ptr<QXMainModelProtocol> mainModel() const { return m_mainModel.lock(); }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel);
    // The layer list whose selection the merges read; set by whoever asks for the menus.
    QXLayerListProtocol* layerListInstance() const;
    void setLayerListInstance(QXLayerListProtocol* list);

    // Separators are null entries, kept only when asked for.
    static QList<std::shared_ptr<QXBlendMode>> blendModeInstancesIncludeDelimeters(bool includeDelimeters);
    // Null for a type other than 0 and 1 (logged).
    static std::shared_ptr<QXSuperMenu> blendModeMenuForLayer(const std::shared_ptr<QXIPLayer>& layer,
                                                               QXLayerMenuController* target, bool includeDelimeters,
                                                               int type);
    // The popover form; with a history manager it previews each mode while the pointer rests
    // on it and puts everything back when the menu closes without a choice.
    static std::shared_ptr<QXSuperMenu>
    blendModeMenuForLayer(const std::shared_ptr<QXIPLayer>& layer,
                          const std::shared_ptr<QXHistoryManagerProtocol>& historyManager,
                          QXLayerMenuController* target, bool includeDelimeters);
    static void prepareMenu(const std::shared_ptr<QXSuperMenu>& menu, const std::shared_ptr<QXIPLayer>& layer,
                            const std::shared_ptr<QXHistoryManagerProtocol>& historyManager);

    // ---- menus (built anew each time)
    std::shared_ptr<QXSuperMenu> contextMenuForLayer(const std::shared_ptr<QXIPLayer>& layer)
    {
        return contextMenuForLayer(layer, PopoverMenu);
    }
    // The main menu's form, with the filter items.
    std::shared_ptr<QXSuperMenu> menuForLayer(const std::shared_ptr<QXIPLayer>& layer)
    {
        return contextMenuForLayer(layer, StandardMenu);
    }
    std::shared_ptr<QXSuperMenu> contextMenuForLayer(const std::shared_ptr<QXIPLayer>& layer, int type);
    std::shared_ptr<QXSuperMenu> addLayerContextMenu();
    std::shared_ptr<QXSuperMenu> layersMenu();
    std::shared_ptr<QXLayerMenuItem> texturMappingItemWithLayer(const std::shared_ptr<QXIPLayer>& layer, int type);
    // This system's documents keep no HDR brackets: both are always none.
    std::shared_ptr<QXSuperMenu> contextMenuForHDRBrackets() const { return nullptr; }
    std::shared_ptr<QXSuperMenu> mainMenuForHDRBrackets() const { return nullptr; }
    // Whether the item is enabled; also sets states and titles.
    bool validateMenuItem(QXSuperMenuItem& item);
    // The modes the layer items work in: hand, brush, gradient, radial, transform and lens filters.
    bool validModeForLayersMenuItem() const;

    // Clears the represented objects of every main-menu form built so far, so no menu item
    // keeps a layer of a closed document.
    static void removeLinksToLayer();
    static void removeRepresentedObjectsFromMenu(QXSuperMenu& menu);

    // The layer of the last context menu.
    std::shared_ptr<QXIPLayer> layer() const { return m_layer.lock(); }
    void setLayer(std::shared_ptr<QXIPLayer> layer) { m_layer = std::move(layer); }

    // ---- item actions (each reads its layer from the sender)
    void showHideLayer(QXSuperMenuItem& sender);
    void deleteLayer(QXSuperMenuItem& sender);
    void duplicateLayer(QXSuperMenuItem& sender);
    void renameLayer(QXSuperMenuItem& sender);
    void createPreset(QXSuperMenuItem& sender);
    void resetAllFilters(QXSuperMenuItem& sender);
    void deleteAllFilters(QXSuperMenuItem& sender);
    void menuItemRasterizeLayerPressed(QXSuperMenuItem& sender);
    void selectTextureScaleMode(QXSuperMenuItem& sender);
    // Mark 195 through the reaction handler, then the item's mode on the layer.
    virtual void menuItemBlendHighlighted(QXSuperMenuItem& sender);
    // Only the sender on, then as highlighted.
    virtual void menuItemBlendPressed(QXSuperMenuItem& sender);

    // ---- adding and merging (QXLayerMenuActions.cpp); each is one undoable step
    void addAdjustmentLayerAction() { addAdjustmentLayerActionShowEffectListController(false); }
    // A new adjustment layer directly above the active one, made active; with `show` the filter
    // catalogue opens too. Answers the layer (none without a processor or when no layer fits).
    std::shared_ptr<QXIPLayer> addAdjustmentLayerActionShowEffectListController(bool show);
    void addCustomTextureAction();
    void menuItemAddOriginalImageLayerPressed();
    void addOriginalImageLayerAction();
    // The common road of the two image-layer actions; nothing for an empty URL. A picture of
    // its own is turned to show upright on the canvas; the document's original picture is
    // already held as the canvas holds it, so it is placed unturned.
    void addImage(const QUrl& url, const QString& progressTitle, const QString& newLayerName,
                  const QString& historyActionFormat, bool applyOriginalOrientation = true);
    void menuItemMergeAllLayersPressed() { mergeLayersWithLeaveState(0); }
    void menuItemMergeVisibleLayersPressed() { mergeLayersWithLeaveState(1); }
    void menuItemMergeToStampedLayerPressed();
    void mergeLayersWithLeaveState(quint64 leaveState);
    bool validateMergeAllLayersItem() const;
    bool validateMergeVisibleLayersItem() const;
    void showDenoisingProgress();

    // "Save Filters Preset..." hands the layer to the presets, which sit above this area.
    using PresetCreator = std::function<void(QWidget* sender, const std::shared_ptr<QXIPLayer>& layer,
                                             const std::shared_ptr<QXRavxProcessor>& processor)>;
    static void setPresetCreator(PresetCreator creator);

    // Shows one of these menus from `sender` and keeps it while it shows; "Blend", "Image
    // Mapping" and "Mask" open their menus in its place (the menus have no submenus).
    void showMenu(const std::shared_ptr<QXSuperMenu>& menu, QWidget* sender);
    std::shared_ptr<QXSuperMenu> shownMenu() const { return m_shownMenu; }

    // The window the progress, panels and alerts go to: the app state's current window, else
    // the document's main view's window.
    QWidget* currentWindow() const;

private:
    std::shared_ptr<QXRavxProcessor> processor() const;
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() const;
    bool canAddNewLayers() const;
    bool isOriginalLayer(const std::shared_ptr<QXIPLayer>& layer) const;
    void sendMark(qint64 mark) const;
    bool markHidden(qint64 mark) const;
    std::shared_ptr<QXLayerMenuItem> menuItemWithTitle(const QString& title, const QString& action, int type,
                                                       std::function<void(QXSuperMenuItem&)> run);
    std::shared_ptr<QXLayerMenuItem> itemForMark(qint64 mark, int type);
    std::shared_ptr<QXSuperMenu> newMenu(int type) const;
    void showImageLayerFailure(const QString& fileName, int errorKind);
    QList<qint64> mergeIndexes(quint64 leaveState) const;

    std::shared_ptr<QXUIReactionProtocol> m_reaction;
    std::weak_ptr<QXMainModelProtocol> m_mainModel;
    QPointer<QObject> m_layerListObject;
    QXLayerListProtocol* m_layerList = nullptr;
    std::weak_ptr<QXIPLayer> m_layer;
    QTimer m_denoisingTimer;
    QPointer<QWidget> m_anchor;
    std::shared_ptr<QXSuperMenu> m_shownMenu;
};
