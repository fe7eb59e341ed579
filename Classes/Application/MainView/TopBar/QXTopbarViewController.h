#pragma once

#include "Classes/Service/Services/QXTopbarProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Platform/QXNotificationObserver.h"

#include <QLabel>
#include <QPointer>
#include <QVariantMap>

#include <memory>
#include <vector>

class QHBoxLayout;
class QXAppStateService;
class QXMainModelProtocol;
class QXOpenSelectionController;
class QXSuperPopoverController;
class QXZoomSelectionController;
class QXZevShareModel;

// The strip above a document's editing area: file name, open and share, zoom, compare,
// undo, redo and history, the panel toggles, crop and, in plug-in mode, Apply and Cancel.
// Clicks become UI marks for the document's reaction handler or app-state calls; every
// control's state follows the mode, the history, the zoom and the panels.
class QXTopbarViewController : public QXViewController, public QXTopbarProtocol {
public:
    static inline const QString kQXTopbarHistoryOpenNotification = QStringLiteral("kQXTopbarHistoryOpenNotification");
    static inline const QString kQXTopbarHistoryCloseNotification = QStringLiteral("kQXTopbarHistoryCloseNotification");
    static inline const QString kQXTouchBarShowPresetsNotification = QStringLiteral("kQXTouchBarShowPresetsNotification");
    static inline const QString kQXTouchBarShowAdjustersNotification = QStringLiteral("kQXTouchBarShowAdjustersNotification");
    static inline const QString QXZoomChangeNotification = QStringLiteral("QXZoomChangeNotification");
    static inline const QString kBackgroundColorKey = QStringLiteral("QXTopbarViewControllerBackgroundColorKey");
    static inline const QString kFlagKey = QStringLiteral("flag");
    static inline const QString kStatusKey = QStringLiteral("status");
    static constexpr int kApplyCancelSpacing = 15;
    // Modes in which the panel toggles act; elsewhere a click springs back.
    static const QList<quint64> kPanelToggleModes;

    QXTopbarViewController();
    ~QXTopbarViewController() override;

    // ---- protocol
    QWidget* view() override { return this; }
    using QXViewController::setMainModel;
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    std::shared_ptr<QXMainModelProtocol> model() const { return m_model.lock(); }
    QString imagePath() const { return m_imagePath; }
    void setImagePath(const QString& path);

    // ---- actions
    void openDocument(QXAbstractButton* sender);
    void exportToImage(QXAbstractButton* sender);
    void showBatchProcessing();
    void onZoom(QXAbstractButton* sender);
    void btnZoomPressed(QXAbstractButton* sender);
    void toggleQuickCompare();
    void toggleCompare();
    void menuItemCompareDidPress();
    void btnUndoPressed();
    void btnRedoPressed();
    void btnHistoryPressed(QXAbstractButton* sender);
    void presetsVisibleButtonClick();
    void adjustersVisibleButtonClick();
    void histoButtonPressed();
    void layersButtonPressed();
    void onCropClick();

    // ---- validation, each idempotent
    void validateUI();
    void validateFileTitle();
    void validateZoom();
    void validateHistoryButtons();
    void validateCompareButtons();
    void validateCompareStateWithSegmentMode(quint64 mode);
    void validateVisableViewStateWithSegmentMode(quint64 mode);
    void validationCropButtonWithSegmentMode(quint64 mode);
    void validationPluginApplayCancellSegmentMode(quint64 mode);
    virtual void validateOpenWindowStateWithSegmentMode(quint64 mode);
    void validateCropButton();
    void validateOpenShareContainerButtons();
    void validateLayerAndHistogramButtons();
    void validatePresetsButton();
    void validateAdjustersButton();
    void validateHistoLayersButtonsVisibility(bool visible);
    void validateShareExportMenuItems();
    // Export and Share leave the File menu where there is nothing to export, and come back after.
    void validateExportAndShareMenuItemsWithSegmentMode(quint64 mode);
    void layoutPluginContainerWithButton(QXAbstractButton* button);
    // Every validation of a finished transit, for the mode it ended in.
    virtual void appTransitEnd();

    // The panel rules.
    void changeAdjustersVisibilityAndSendGAEvent(bool fromUser);
    void simulateClickToolPanelsVisibilityStateAndSendGAEvent(bool fromUser);
    void toolPanelsNeedVisibilityChangeNotification();
    bool isOpenedToolPanels() const;
    void saveToolPanelsVisibilityState();

    // For plug-in mode: the colour-space code (0 none, 1 sRGB, 2 Adobe, 3 ProPhoto, 4 P3) and depth of the image handed back.
    static quint64 colorSpaceFromOrigImageProperties(const QVariantMap& properties);
    static quint64 depthFromOrigImageProperties(const QVariantMap& properties);
    // The buttons' actions: the edit goes back to the host, or nothing does. The sender may be
    // null (Apply run by itself after loading).
    void applyPlugin(QXAbstractButton* sender);
    void cancelPlugin(QXAbstractButton* sender);
    // "%lu%%" of the scale, halves away from zero.
    static QString zoomTitleForScale(double scale);

    // ---- outlets
    QLabel* fileIconView() const { return m_fileIconView; }
    QLabel* fileNameField() const { return m_fileNameField; }
    QWidget* openPanelContainer() const { return m_openPanelContainer; }
    QWidget* sharePanelContainer() const { return m_sharePanelContainer; }
    QWidget* cropPanelController() const { return m_cropPanelController; }
    QWidget* applyCancelContainer() const { return m_applyCancelContainer; }
    QXButton* openButton() const { return m_openButton; }
    QXButton* shareButton() const { return m_shareButton; }
    QXButton* batchButton() const { return m_batchButton; }
    QXButton* fitButton() const { return m_fitButton; }
    QXButton* originalSizeButton() const { return m_originalSizeButton; }
    QXButton* zoomInButton() const { return m_zoomInButton; }
    QXButton* zoomOutButton() const { return m_zoomOutButton; }
    QXButton* zoomPercentButton() const { return m_zoomPercentButton; }
    QXZoomSelectionController* zoomSelectionController() const { return m_zoomSelectionController.get(); }
    QXButton* quickCompareButton() const { return m_quickCompareButton; }
    QXButton* toggleCompareButton() const { return m_toggleCompareButton; }
    QXButton* undoButton() const { return m_undoButton; }
    QXButton* redoButton() const { return m_redoButton; }
    QXButton* historyButton() const { return m_historyButton; }
    QXButton* presetsVisibleButton() const { return m_presetsVisibleButton; }
    QXButton* adjustersVisibleButton() const { return m_adjustersVisibleButton; }
    QXButton* histoButton() const { return m_histoButton; }
    QXButton* layerButton() const { return m_layerButton; }
    QXButton* cropButton() const { return m_cropButton; }
    QXButton* pluginApplyButton() const { return m_pluginApplyButton; }
    QXButton* pluginCancelButton() const { return m_pluginCancelButton; }
    // Saved TAB state: presets first, adjusters second.
    std::pair<bool, bool> toolPanelsVisibilityState() const { return m_toolPanelsVisibilityState; }

protected:
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;
    // Where a subclass puts its own controls (before the panel toggles).
    QHBoxLayout* toolsSlot() const { return m_toolsSlot; }
    QXButton* makeButton(const QString& title, const QString& identifier, const QString& toolTip);
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    virtual void documentDidLoad();

private:
    void setAppState(const std::shared_ptr<QXAppStateService>& appState);
    void historyManagerDidChange();
    void touchBarPresetsVisiblePushed(const QXNotification& notification);
    void touchBarAdjustsVisiblePushed(const QXNotification& notification);
    qint64 markOf(const QXAbstractButton* button) const;
    bool validatorEnabled(qint64 mark) const;

    std::weak_ptr<QXMainModelProtocol> m_model;
    std::weak_ptr<QXAppStateService> m_appState;
    QString m_imagePath;
    std::pair<bool, bool> m_toolPanelsVisibilityState { false, false };
    bool m_documentLoadSeen = false;
    std::vector<QXNotificationObserver> m_appStateObservers;
    QXNotificationObserver m_historyObserver;
    std::shared_ptr<QXOpenSelectionController> m_openSelectionController;
    std::shared_ptr<QXZoomSelectionController> m_zoomSelectionController;
    std::shared_ptr<QXZevShareModel> m_shareModel;

    QPointer<QLabel> m_fileIconView, m_fileNameField;
    QPointer<QWidget> m_openPanelContainer, m_sharePanelContainer, m_cropPanelController, m_applyCancelContainer;
    QPointer<QXButton> m_openButton, m_shareButton, m_batchButton;
    QPointer<QXButton> m_fitButton, m_originalSizeButton, m_zoomInButton, m_zoomOutButton, m_zoomPercentButton;
    QPointer<QXButton> m_quickCompareButton, m_toggleCompareButton;
    QPointer<QXButton> m_undoButton, m_redoButton, m_historyButton;
    QPointer<QXButton> m_presetsVisibleButton, m_adjustersVisibleButton, m_histoButton, m_layerButton, m_cropButton;
    QPointer<QXButton> m_pluginApplyButton, m_pluginCancelButton;
    QPointer<QXSuperPopoverController> m_popoverController;
    QHBoxLayout* m_toolsSlot = nullptr;
    // Sections folded away, first to last, while the bar is too narrow to show every title whole
    // (each command stays in the menus and keys).
    struct FoldedWidget {
        QPointer<QWidget> widget;
        QSize minimum, maximum; // unfolded
    };
    QList<QList<FoldedWidget>> m_foldOrder;
    bool m_fitting = false;
    void fitSections();

public:
    // Whether a section of the bar is folded away for want of room.
    static bool isFolded(const QWidget* section);
};
