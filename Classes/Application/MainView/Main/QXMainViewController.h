/*
 * Declares the controller that ties one document to the widgets of its editing area. It refers to
 * the document weakly, so document() and what hangs on it can turn null between two calls. The
 * containers are plain Qt children that live as long as the controller, while the handlers that
 * fill them are shared pointers that come and go with the mode. Visibility is stored as offsets,
 * priorities and animation counts, which the private layout step reads; the public panel methods
 * change these and lay out again.
 */
#pragma once

#include "Classes/Service/Services/QXMainProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <QPointer>
#include <QString>

#include <memory>

class QXEffectSelectionController;
class QXAbstractBackgroundView;
class QXAppStateService;
class QXContainer;
class QXDocListProtocol;
class QXMainModelProtocol;
class QXOnboardingViewControllerProtocol;
class QXOpenImageControllerProtocol;
class QXOptionSegmentProtocol;
class QXPresetViewProtocol;
class QXPreviewProtocol;
class QXToolbarProtocol;
class QXTouchBarControllerProtocol;

// The root of a document's editing area, below the top bar: the containers of
// the option bar, canvas, right side panel, preset strip, filter catalogue and
// document list, and the start screen and onboarding laid over them. Children
// come from the service locator by protocol; they are rebuilt when the editing
// area comes back, cleared when the start screen, onboarding or HDR merge takes
// over, and left alone while a mask tool, crop or a filter's on-canvas control
// runs. Main thread only.
class QXMainViewController : public QXViewController, public QXMainProtocol {
public:
    // Posted with the document as sender whenever adjustAdjustersVisibility runs with a document,
    // even if the panel stays where it was.
    static inline const QString QXAdjustPanelDidChangeVisibilityNotification
        = QStringLiteral("QXAdjustPanelDidChangeVisibilityNotification");
    // Posted with the document as sender when an animated change of the preset strip has ended.
    static inline const QString QXPresetsPanelDidChangeVisibilityNotification
        = QStringLiteral("QXPresetsPanelDidChangeVisibilityNotification");
    // The one name that setShadowImageWithPatternName draws; another name clears the strip.
    static inline const QString kTopbarShadowPatternName = QStringLiteral("topbar_shadow");
    // Where the saved background colour is looked up; without a valid one a dark grey is used.
    static inline const QString kBackgroundColorKey = QStringLiteral("QXMainViewBackgroundColorKey");
    // Geometry of the layout (the original's interface file).
    static constexpr int kToolbarWidth = 300;
    // Serves as the bar's height, as the top inset told to the canvas, and as the catalogue's top
    // edge when it sits below the bar.
    static constexpr int kOptionBarHeight = 44;
    static constexpr int kPresetStripHeight = 128;
    static constexpr int kFiltersCatalogWidth = 280;
    static constexpr int kTopbarShadowHeight = 6;
    // Only the order of these two counts: the catalogue's top edge goes to whichever side holds
    // the higher one.
    static constexpr int kLowPriority = 250;
    static constexpr int kHighPriority = 750;

    QXMainViewController();
    ~QXMainViewController() override;

    // ---- QXMainProtocol
    QWidget* view() override { return this; }
    using QXViewController::setMainModel;
    // Null detaches the present document. The controller doesn't keep the document alive, so its
    // owner must.
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    QXPreviewProtocol* previewHandler() const override { return m_previewHandler.get(); }
    // Only replaces the pointer and doesn't put the view into the container, unlike
    // setToolHandler. If the view isn't already there, the next configPreviewContainer makes
    // another handler in its place.
    void setPreviewHandler(std::shared_ptr<QXPreviewProtocol> handler) { m_previewHandler = std::move(handler); }
    // Test the result for null, and hold it in a local for as long as it is used.
    std::shared_ptr<QXMainModelProtocol> document() const { return m_document.lock(); }

    void reload();
    void startTransitToMode(quint64 mode);
    // Decides whether the start screen and onboarding may appear; a subclass can override it.
    virtual bool canShowImageHandler() const;
    void setShadowImageWithPatternName(const QString& name);
    // The completion runs once, after the last of the fades has ended.
    void setContainersHidden(bool hidden, std::function<void()> completion = {});

    // ---- containers and handlers
    QXContainer* toolContainer() const { return m_toolContainer; }
    QXContainer* filtersCatalogContainer() const { return m_filtersCatalogContainer; }
    QXEffectSelectionController* filtersCatalogController() const;
    QXContainer* optionContainer() const { return m_optionContainer; }
    QXContainer* previewContainer() const { return m_previewContainer; }
    QXContainer* presetContainer() const { return m_presetContainer; }
    QXContainer* documentsNavigationContainer() const { return m_documentsNavigationContainer; }
    QXAbstractBackgroundView* backgroundView() const { return m_backgroundView; }
    QWidget* topbarShadowView() const { return m_topbarShadowView; }

    QXToolbarProtocol* toolHandler() const { return m_toolHandler.get(); }
    void setToolHandler(std::shared_ptr<QXToolbarProtocol> handler);
    // This and the similar getters give borrowed pointers. A transit to a clearing mode drops the
    // option, preset, preview and list handlers, so don't keep these across mode changes.
    QXOptionSegmentProtocol* optionHandler() const { return m_optionHandler.get(); }
    QXPresetViewProtocol* presetHandler() const { return m_presetHandler.get(); }
    void setPresetHandler(std::shared_ptr<QXPresetViewProtocol> handler);
    QXDocListProtocol* docListHandler() const { return m_docListHandler.get(); }
    QXOpenImageControllerProtocol* openImageHandler() const { return m_openImageHandler.get(); }
    QXOnboardingViewControllerProtocol* onboardingController() const { return m_onboardingController.get(); }
    QXTouchBarControllerProtocol* touchBarController() const { return m_touchBarController.get(); }

    // ---- constraints the layout reads
    double presetsContainerBottomSpace() const { return m_presetsBottomSpace; }
    double adjustersContainerRightSpace() const { return m_adjustersRightSpace; }
    double presetContainerRight() const { return m_presetContainerRight; }
    // Equal priorities count as below the option bar.
    bool filtersCatalogOnTop() const { return m_catalogTopToSuperviewPriority > m_catalogTopToOptionPriority; }
    quint64 presetsPanelAnimating() const { return m_presetsPanelAnimating; }
    quint64 adjustPanelAnimating() const { return m_adjustPanelAnimating; }

    // ---- panels
    void adjustPresetsVisibility(bool visible, bool animated);
    // Also updates the filter catalogue, which is never left open beside a hidden side panel.
    void adjustAdjustersVisibility(bool visible, bool animated);
    void adjustFiltersCatalogVisibility(bool visible);
    // Showing brings back only the panels that the state marks visible.
    void allToolVisibility(bool show);
    void validateMaskVisibility();

protected:
    // Reads document(), so the document must be stored before this is called.
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<QXAppStateService> appState() const;
    void layoutContainers();

    void configBackgroundView();
    void configOptionContainer();
    void configPreviewContainer();
    void configDocListContainer();
    void configPresetsBar();
    void configRightToolbar();
    void configureFiltersCatalog();
    void configContainer();
    void clearAllContainers();

    void openImageShow(bool show);
    void startOnboarding();
    void hideOnboarding();
    void embedOverlay(QWidget* overlay);

    void appTransitPreEscape();
    void appTransitPreEnter();
    void appTransitEnd();
    void imageFullScreenDidChange();
    void historyManagerDidChangeState();
    void mainModelDidChangeHistoryManager();
    void observeHistoryManager();
    void invalidateTouchBar();
    void panelAnimationEnded();

    // Weak, so an open editing area doesn't prolong the document's life.
    std::weak_ptr<QXMainModelProtocol> m_document;

    QXAbstractBackgroundView* m_backgroundView = nullptr;
    QWidget* m_topbarShadowView = nullptr;
    QXContainer* m_toolContainer = nullptr;
    QXContainer* m_filtersCatalogContainer = nullptr;
    // A QPointer because the catalogue is a widget placed in a container: it turns null if the
    // widget is deleted there.
    QPointer<QXEffectSelectionController> m_filtersCatalogController;
    QXContainer* m_optionContainer = nullptr;
    QXContainer* m_previewContainer = nullptr;
    QXContainer* m_presetContainer = nullptr;
    QXContainer* m_documentsNavigationContainer = nullptr;

    // These hold the content of the containers. Resetting one is what makes the matching config
    // method build a new instance.
    std::shared_ptr<QXToolbarProtocol> m_toolHandler;
    std::shared_ptr<QXOptionSegmentProtocol> m_optionHandler;
    std::shared_ptr<QXPreviewProtocol> m_previewHandler;
    std::shared_ptr<QXPresetViewProtocol> m_presetHandler;
    std::shared_ptr<QXDocListProtocol> m_docListHandler;
    std::shared_ptr<QXOpenImageControllerProtocol> m_openImageHandler;
    std::shared_ptr<QXOnboardingViewControllerProtocol> m_onboardingController;
    std::shared_ptr<QXTouchBarControllerProtocol> m_touchBarController;

    // 0 means fully shown and a negative value means pushed out past the window's edge by that
    // much; during a slide it lies in between.
    double m_presetsBottomSpace = 0;
    double m_adjustersRightSpace = 0;
    // Starts at the side panel's full width, as if the panel were shown, to match the offset of 0
    // above.
    double m_presetContainerRight = kToolbarWidth;
    // The starting order is that of the hand mode: the catalogue reaches up to the top edge.
    int m_catalogTopToSuperviewPriority = kHighPriority;
    int m_catalogTopToOptionPriority = kLowPriority;
    // Slides now running for each panel. The state stops animating only when both are back at 0,
    // so a start and its end must stay paired.
    quint64 m_presetsPanelAnimating = 0;
    quint64 m_adjustPanelAnimating = 0;
    // Kept apart from the document's records because the history manager can be swapped while the
    // document stays.
    std::vector<QXNotificationObserver> m_historyObservers;
};
