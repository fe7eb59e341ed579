/*
 * Declares a widget that serves as its own view and links one document's active layer to a row of
 * buttons and a label. The document is held weakly, so it has to be locked for use and may be gone
 * by then. The popover and the menu controllers sit behind QPointer and turn null when they are
 * destroyed, while the open menu is held by shared ownership. Requests that concern the list go
 * out through a plain delegate pointer.
 */
#pragma once

#include "Classes/Layers/QXLayersListHeaderProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Platform/QXNotificationObserver.h"

#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"

#include <QPointer>

#include <memory>
#include <vector>

class QLabel;
class QXAbstractButton;
class QXIPLayer;
class QXLayerMenuController;
class QXRavxProcessor;
class QXSuperMenuItem;
class QXSuperMenu;
class QXSuperMenuItem;

// The strip above the layer list: the active layer's opacity (a percentage on a button that
// opens a slider popover) and blend mode (a button that opens the blend-mode menu with live
// preview), and the buttons that add a layer, delete layers and open the layer menus.
class QXLayersListHeaderController : public QXViewController, public QXLayersListHeaderProtocol {
public:
    static inline const QString kClassName = QStringLiteral("QXLayersListHeaderController");
    static inline const QString kBackgroundColorKey = QStringLiteral("QXLayerListViewControllerBackgroundColorKey");
    static inline const QString kOpacityTitle = QStringLiteral("Opacity");
    // Three channels leave the alpha at 255, so both label colours are opaque.
    static inline const QColor kInitialLayerLabelColor { 0x60, 0x60, 0x60 };
    static inline const QColor kLabelColor { 0x9E, 0x9F, 0xA0 };
    static constexpr quint64 kArrowDirection = 8;

    explicit QXLayersListHeaderController(QWidget* parent = nullptr);
    ~QXLayersListHeaderController() override;

    // QXLayersListHeaderProtocol
    QWidget* view() override { return this; }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    QXLayersListHeaderDelegate* delegate() const override { return m_delegate; }
    // The pointer is stored as given, without ownership or tracking, so a delegate that goes away
    // before the header has to be replaced by null first.
    void setDelegate(QXLayersListHeaderDelegate* delegate) override { m_delegate = delegate; }
    void setAddNewLayerButtonEnabled(bool enabled) override;

    QXLayerMenuController* menuController();

    // Actions.
    void onAddLayer(Qt::KeyboardModifiers modifiers);
    void onDeleteLayer();
    void opacityButtonPressed();
    void blendModeAction();
    void listButtonPressed();
    void layerButtonPressed();
    void menuItemBlendHighlighted(QXSuperMenuItem& item);
    void menuItemBlendPressed(QXSuperMenuItem& item);

    void validateAddDeleteButtons();
    void validateActiveLayer();
    void setOpacityButtonTitle(double amount);
    void updateBlendModeTitle();
    // "33%" for 0.333: whole percent, rounded.
    static QString opacityTitle(double amount);

    QXAbstractButton* addLayerButton() const { return m_addLayerButton; }
    QXAbstractButton* deleteLayerButton() const { return m_deleteLayerButton; }
    QXAbstractButton* opacityButton() const { return m_opacityButton; }
    QXAbstractButton* blendModeButton() const { return m_blendModeButton; }
    QXAbstractButton* listButton() const { return m_listButton; }
    QXAbstractButton* layerButton() const { return m_layerButton; }
    QLabel* opacityLabel() const { return m_opacityLabel; }
    // Null before a popover has been opened and again once it is destroyed, so test the result at
    // each use.
    QXSingleSliderPopoverController* layerOpacityPopoverController() const { return m_opacityPopover.data(); }
    // Hands out a shared copy: a caller that keeps it also keeps the menu object alive after the
    // header lets go.
    std::shared_ptr<QXSuperMenu> shownMenu() const { return m_menu; }

    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;
    QSize sizeHint() const override { return { 300, 36 }; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<QXRavxProcessor> processor() const;
    std::shared_ptr<QXIPLayer> activeLayer() const;
    void observeProcessor();
    void showMenu(const std::shared_ptr<QXSuperMenu>& menu, QXAbstractButton* sender);
    // The button stays pushed while the menu is open; the header remembers the menu.
    void keepPushedWhileOpen(const std::shared_ptr<QXSuperMenu>& menu, QXAbstractButton* button);

    std::weak_ptr<QXMainModelProtocol> m_document;
    QXLayersListHeaderDelegate* m_delegate = nullptr;
    // Unlike the delegate, these child pointers have no initialiser here, so the constructor has
    // to set them before anything reads them.
    QXAbstractButton* m_addLayerButton;
    QXAbstractButton* m_deleteLayerButton;
    QLabel* m_opacityLabel;
    QWidget* m_opacityButtonUnderlay;
    QXAbstractButton* m_opacityButton;
    QXAbstractButton* m_blendModeButton;
    QXAbstractButton* m_listButton;
    QXAbstractButton* m_layerButton;
    QPointer<QXSingleSliderPopoverController> m_opacityPopover;
    QPointer<QXLayerMenuController> m_menuController;
    QPointer<QXLayerMenuController> m_blendTarget;
    std::shared_ptr<QXSuperMenu> m_menu;
    // Two separate lists, so that one set of subscriptions can be replaced while the other stays.
    // As the last members they are also destroyed first, before the menu and the pointers above.
    std::vector<QXNotificationObserver> m_activeLayerObservers;
    std::vector<QXNotificationObserver> m_processorObservers;
};
