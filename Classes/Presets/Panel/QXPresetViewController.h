/*
 * Ties the preset strip's widgets, its view model and its thumbnail renderer together in one
 * controller, which is itself the widget on screen. Document and layer events come in through the
 * model's observing calls, clicks and scrolling through the collection and cell delegates, and the
 * renderer asks it whether to begin and which processor to use. The strip's items are positions in
 * m_presets, so an item number has a meaning only for the list it was taken from. Several changes
 * of the picture end in updateThumbnailsClearCache(true), while selection and amount changes have
 * handlers of their own.
 */
#pragma once

#include "Classes/Presets/Panel/QXPresetCellControllerDelegate.h"
#include "Classes/Presets/Panel/QXPresetCollectionView.h"
#include "Classes/Presets/Panel/QXPresetGroupView.h"
#include "Classes/Presets/Panel/QXPresetViewModelObservingProtocol.h"
#include "Classes/Presets/Panel/QXThumbnailGenerating.h"
#include "Classes/Service/Services/QXPresetViewProtocol.h"
#include "Frameworks/QXServices/UI/Common/QXASuperPopoverController.h"
#include "Frameworks/QXServices/UI/Base/QXAbstractViewController.h"
#include "Platform/QXNotificationObserver.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSizeF>

#include <memory>
#include <vector>

class QLabel;
class QXAbstractButton;
class QXContainer;
class QXPreset;
class QXPresetCellController;
class QXPresetGroupSelectionController;
class QXPresetViewModel;
class QXThumbnailManager;

// The preset strip along the bottom of a document window: the presets of one chooser entry as
// one scrolling row of thumbnails of the current image. A click applies a preset to the active
// layer, the pushed cell's slider fades it, and the strip follows the active layer's preset.
class QXPresetViewController : public QXAbstractViewController, public QXPresetViewProtocol,
                               public QXPresetViewModelObservingProtocol, public QXThumbnailManagerDelegate,
                               public QXPresetCellControllerDelegate, public QXPresetCollectionViewDelegate {
public:
    static inline const QString kBackgroundColorKey = QStringLiteral("QXPresetViewControllerBackgroundColorKey");
    static inline const QString kMorePresetsKey = QStringLiteral("QXPresetPopUpMorePresets");
    static inline const QString kNoFavoritePresetsText = QStringLiteral("You have no favorite presets");
    static inline const QString kNoUserPresetsText = QStringLiteral("You have no custom user presets");
    static inline const QString kCacheKeyFormat = QStringLiteral("%1-%2-%3-%4-%5");
    // With kRemoveGroupText as %1 and a group called Film as %2 this reads: Are you sure you want
    // to remove 'Film'? Fill both in one arg(a, b) call, because chained arg calls would also
    // replace a marker such as %2 that stands in the text put in first.
    static inline const QString kRemoveQuestionFormat = QStringLiteral("%1 '%2'?");
    static inline const QString kRemoveGroupText = QStringLiteral("Are you sure you want to remove");
    // QString::arg fills only numbered markers, so %@ and <BundleDisplayName> stay in the text
    // until they are replaced by name.
    static inline const QString kRemoveGroupInformativeText = QStringLiteral(
        "The category and all the presets will be removed.\nYou can always add these presets again by moving .%@ over "
        "the <BundleDisplayName> icon.");
    static inline const QString kYesText = QStringLiteral("Yes");
    static inline const QString kCancelText = QStringLiteral("Cancel");
    static inline const QString kOverwriteFailedText = QStringLiteral("The preset could not be saved");
    static inline const QString kOKText = QStringLiteral("OK");
    // The only hosts "Get More Presets..." may open.
    static inline const QStringList kMorePresetsHosts { QStringLiteral("zevrane.app"), QStringLiteral("www.zevrane.app") };
    static constexpr int kGroupPopoverMargin = 250;
    static constexpr quint64 kPopoverAboveDirection = 16;

    explicit QXPresetViewController(QWidget* parent = nullptr);
    ~QXPresetViewController() override;

    // The controller is the widget, so view() and contentView() answer the same object and neither
    // hands over ownership.
    QWidget* view() override { return this; }
    QWidget* contentView() { return this; }
    // Turning m_model into its protocol base needs the complete QXPresetViewModel, which is only
    // forward declared here, so the body cannot stand in this header.
    std::shared_ptr<QXPresetViewModelProtocol> viewModel() const override;
    void setViewModel(const std::shared_ptr<QXPresetViewModelProtocol>& viewModel) override;
    // A borrowed pointer that m_model keeps alive; it can be null, and it must not be held across
    // a setViewModel call.
    QXPresetViewModel* model() const { return m_model.get(); }

    // Used as the fit size of a render, only the larger side counts: half of 340 is 170, so a
    // canvas of 3000 by 2000 is rendered at 255 by 170.
    static QSizeF thumbailSize() { return { 340, 230 }; }
    // A cache read carries nothing but a key, so whatever makes two thumbnails differ has to be
    // part of the key, or one picture is shown for the other.
    QString cacheKeyForPreset(const QXPreset& preset) const;
    // The parameter is a quint8 while the stored group index is a qint64, so the caller must stay
    // within 0 to 255; 256 would arrive as 0.
    void updatePresetsForGroupIndex(quint8 index);
    qint64 presetGroupIndex() const { return m_presetGroupIndex; }
    void setPresetGroupIndex(qint64 index);
    // This is the live list by reference. Take a copy, which is cheap because QList shares its
    // data, before calling anything that may replace the presets during a loop.
    const QList<std::shared_ptr<QXPreset>>& presets() const { return m_presets; }

    // The link of "Get More Presets..." when it is https on a listed host; empty otherwise.
    static QString allowedMorePresetsLink(const QString& link);

    // ---- the group popover
    void groupAction();
    QXPresetGroupSelectionController* presetGroupSelectionController();
    void groupsCountDidChangeHandler();
    // Null before a popover exists and again after it is destroyed, since the QPointer clears
    // itself; check the answer on each use.
    QXASuperPopoverController* presetGroupsPopoverController() const { return m_presetGroupsPopoverController.data(); }
    // Asks before removing group i of the chooser's groups (entry 4 + i).
    void removeGroupAtIndex(qint64 index);

    void onOverlayPresetButton();
    void validateOverlayPresetButton();

    QXPresetCollectionView* collectionView() const { return m_collectionView; }
    QXPresetCellController* cellAt(int item) const;
    QLabel* groupLabel() const { return m_groupLabel; }
    QLabel* alertTextField() const { return m_alertTextField; }
    QXPresetGroupView* groupButton() const { return m_groupButton; }
    QXAbstractButton* createOverlayPresetButton() const { return m_createOverlayPresetButton; }
    QXThumbnailManager* thumbnailManager();

    // ---- the strip
    int numberOfItems(QXPresetCollectionView&) override { return int(m_presets.size()); }
    // numberOfItems answers the size of m_presets, so item runs from 0 to that size less one and
    // stands for another preset once the list is replaced.
    QWidget* cellForItem(QXPresetCollectionView&, int item) override;
    void didSelectItem(QXPresetCollectionView&, int item) override;
    void didScrollToItem(QXPresetCollectionView&, int item) override;
    void didUpdateMapForCell(QXPresetCollectionView&, QWidget* cell, int item) override;

    // ---- cells
    void presetCellUpdateClicked(QXPresetCellController* cell) override;
    void presetCellFavoriteDidClick(QXPresetCellController* cell, bool favorite) override;
    void presetCellOpacityDidChange(QXPresetCellController* cell, double amount, bool lastChange) override;
    void presetCellDidClick(QXPresetCellController* cell) override;

    // ---- the renderer
    bool thumbnailManagerShouldDiscardPreviousUpdate(QXThumbnailManager&) override;
    // The delegate's default agrees to each update; this override lets the panel hold one back.
    // thumbnailManagerWillBeginUpdate is not overridden, so that call does nothing here.
    bool thumbnailManagerShouldBeginUpdate(QXThumbnailManager&) override;
    std::shared_ptr<QXRavxProcessor> thumbnailManagerWantsImageProcessor(QXThumbnailManager&) override;
    void thumbnailManagerDidUpdate(QXThumbnailManager&) override;

    // ---- the model
    void presetPanelVisibilityChanged(QXPresetViewModel*) override;
    void processorImageDidLoad(QXPresetViewModel*) override;
    // The model relays only the first processor update after a document is set, so this costly
    // refresh does not run on each later render.
    void processorDidUpdate(QXPresetViewModel*) override { updateThumbnailsClearCache(true); }
    // A thumbnail shows the preset on the current picture, so a new layer order makes the cached
    // ones stale. Crop, orientation, scale texture and transform changes take the same path for
    // the same reason.
    void layerArrangementDidChange(QXPresetViewModel*) override { updateThumbnailsClearCache(true); }
    // The model relays this without moving its own active layer. Its layer observers stay on the
    // former layer until setActiveLayer is called on it.
    void processorDidChangeActiveLayer(QXPresetViewModel*) override;
    void historyStateDidRestore(QXPresetViewModel*, const QXNotification& info) override;
    void cropDescriptionDidChange(QXPresetViewModel*) override { updateThumbnailsClearCache(true); }
    void orientationDidChange(QXPresetViewModel*) override { updateThumbnailsClearCache(true); }
    void adjustPresetsVisibility(QXPresetViewModel*, const QXNotification&) override;
    void leftOrRightArrowDidPress(QXPresetViewModel*, const QXNotification& info) override;
    void selectPresetByIndexNotification(QXPresetViewModel*, const QXNotification& info) override;
    void selectPresetByGroupIDNotification(QXPresetViewModel*, const QXNotification& info) override;
    void showGroupsPopover(QXPresetViewModel*) override { groupAction(); }
    void workingProcessorDidChange(QXPresetViewModel*) override;
    // The model has already stored the layer's new preset UUID when this runs, so
    // selectedPresetUUID() can be read here.
    void layerPresetDidChange(QXPresetViewModel*, const QXNotification& info) override;
    void layerDidChangeScaleTexture(QXPresetViewModel*) override { updateThumbnailsClearCache(true); }
    void layerPresetAmountDidChange(QXPresetViewModel*) override;
    // Comes from the model's transform layer, the processor's last texture layer, which need not
    // be the active one.
    void layerDidChangeTransform(QXPresetViewModel*) override { updateThumbnailsClearCache(true); }

protected:
    void configureUI() override;

private:
    void awake();
    void configSelectedGroup();
    void setPresets(const QList<std::shared_ptr<QXPreset>>& presets);
    void openMorePresets();
    void selectVisibleCellWithUUID(const QString& uuid);
    void deselectVisibleCells();
    void resetSelection();
    void selectPreset(const std::shared_ptr<QXPreset>& preset);
    void scrollToCellWithUUID(const QString& uuid, bool shouldSelect);
    void selectPresetGroupWithIdentifier(const QString& identifier);
    void validatePresetsForNewActiveLayer();
    void updateThumbnailsClearCache(bool clear);
    void configNotificationsForPreviousLayers();
    // The optional keeps "no list given" apart from an empty list, so a caller must not pass one
    // for the other.
    void resetThumbnailsAtIndexPaths(const std::optional<QList<int>>& items);
    void changeAmountBy(double step);
    void setActiveLayerAmount(double amount);
    QList<QXPresetCellController*> visibleCells() const;
    int itemOfCell(const QXPresetCellController* cell) const;

    std::shared_ptr<QXPresetViewModel> m_model;
    bool m_awake = false;
    bool m_destroying = false;
    QXContainer* m_collectionContainer = nullptr;
    QWidget* m_groupContainer = nullptr;
    QXPresetGroupView* m_groupButton = nullptr;
    QLabel* m_groupLabel = nullptr;
    QLabel* m_alertTextField = nullptr;
    QXAbstractButton* m_createOverlayPresetButton = nullptr;
    QXPresetCollectionView* m_collectionView = nullptr;
    QList<std::shared_ptr<QXPreset>> m_presets;
    qint64 m_presetGroupIndex = 0;
    // The QPointers turn null by themselves when the popover or its controller is deleted, unlike
    // the plain widget pointers above.
    QPointer<QXPresetGroupSelectionController> m_presetGroupSelectionController;
    QPointer<QXASuperPopoverController> m_presetGroupsPopoverController;
    std::shared_ptr<QXThumbnailManager> m_thumbnailManager;
    // The hash holds plain pointers: removing an entry deletes no cell, and deleting a cell leaves
    // its entry dangling unless it is removed too.
    QHash<int, QXPresetCellController*> m_cachedCells;
    QList<QImage> m_savedThumbnails;
    QList<int> m_currentlyUpdatingIndexPaths;
    // As the last members these two lists are destroyed first, so the subscriptions end while the
    // model, presets and cells they may use still exist.
    std::vector<QXNotificationObserver> m_observers;
    std::vector<QXNotificationObserver> m_previousLayerObservers;
};
