#pragma once

#include "Classes/Layers/Row/QXLayerViewModel.h"
#include "Classes/Masks/QXMaskPreviewController.h"
#include "Platform/QXNotificationObserver.h"

#include <QColor>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QXAbstractButton;
class QXButton;
class QXEditableTextField;
class QXLayerImageButton;
class QXLayerListProtocol;
class QXLayerMenuController;
class QXLayerStateView;
class QXOperation;
class QXRavxProcessor;
class QXSuperMenu;

// One row of the layer list: visibility toggle, name (renamed in place), the image thumbnail or
// the settings button of an adjustment layer, the mask thumbnail, the brush button and the
// active, selected and edited highlights. A right click opens the layer's context menu. The
// list makes one row per slot and rebinds it with a document, a layer and a selected flag.
class QXLayerViewController : public QXMaskPreviewController, public QXLayerViewModelProtocol {
public:
    static inline const QString kActiveLayerColorKey = QStringLiteral("QXLayerViewControllerActiveLayerColorKey");
    static inline const QString kSelectedLayerColorKey = QStringLiteral("QXLayerViewControllerSelectedLayerColorKey");
    static inline const QString kInactiveLayerColorKey = QStringLiteral("QXLayerViewControllerInactiveLayerColorKey");
    static constexpr int kRowHeight = 34;
    static constexpr int kNameLeadingWithMask = 60;
    static constexpr int kNameLeadingWithoutMask = 35;
    static constexpr int kNameTrailingWithBrush = 63;
    static constexpr int kNameTrailingWithoutBrush = 34;
    static constexpr qint64 kLayerDisableMark = 161;
    static constexpr QSizeF kPreviewBox { 19, 15 };

    explicit QXLayerViewController(QWidget* parent = nullptr);
    ~QXLayerViewController() override;

    QWidget* contentView() { return this; }
    std::shared_ptr<QXMainModelProtocol> mainModel() const { return m_mainModel.lock(); }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel);
    std::shared_ptr<QXIPLayer> layer() const { return m_layer.lock(); }
    void setLayer(const std::shared_ptr<QXIPLayer>& layer);
    QXLayerListProtocol* delegate() const { return m_delegateObject ? m_delegate : nullptr; }
    void setDelegate(QXLayerListProtocol* list);
    // True when the list selected the row's layer or when it is the processor's active layer.
    bool selected() const;
    void setSelected(bool selected);

    QXLayerViewModel* layerViewModel();
    // The document's layer menus, told which list asks.
    QXLayerMenuController* menuController();
    std::shared_ptr<QXSuperMenu> brushToolsPopover();

    // QXLayerViewModelProtocol: the five presentation rules.
    void updateWithModel(QXLayerViewModel* model) override;

    // Actions.
    void toggleEnabled();
    void onBrush(QWidget* sender, Qt::KeyboardModifiers modifiers);
    void setEditingEnabled(bool enabled);
    bool isEditing() const { return m_editing; }
    void endTextEditing(const QString& text);
    void setLayerName(const QString& name);

    // What the row shows, for the list and for tests.
    QXEditableTextField* layerNameField() const { return m_nameField; }
    QXLayerImageButton* disableStateButton() const { return m_disableStateButton; }
    QXLayerImageButton* brushButton() const { return m_brushButton; }
    QXButton* settingsButton() const { return m_settingsButton; }
    QLabel* imageLayerPreview() const { return m_imagePreview; }
    QXLayerStateView* layerStateView() const { return m_stateView; }
    // (normal, under the pointer) image names; empty for none.
    std::pair<QString, QString> disableStateImageNames() const { return m_disableImages; }
    std::pair<QString, QString> brushImageNames() const { return m_brushImages; }
    bool renameByDoubleClickEnabled() const { return m_renameByDoubleClick; }
    int nameLeadingMargin() const { return m_nameLeading; }
    int nameTrailingMargin() const { return m_nameTrailing; }
    int backgroundBorderWidth() const { return m_borderWidth; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor nameTextColor() const { return m_nameColor; }
    bool isBottomRow() const;

    void validateState();
    void validateActiveLayer();
    void validateEnableState();
    void updateImageLayerPreviewForLayer(const std::shared_ptr<QXIPLayer>& layer);

    QSize sizeHint() const override { return { 280, kRowHeight }; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<QXRavxProcessor> processor() const;
    void observeLayer();
    void observeProcessor();
    void refreshThumbnails();
    void placeChildren();
    void showContextMenu(QPoint globalPosition);

    std::weak_ptr<QXMainModelProtocol> m_mainModel;
    std::weak_ptr<QXIPLayer> m_layer;
    const void* m_observedProcessor = nullptr;
    QXLayerListProtocol* m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_selected = false;
    std::unique_ptr<QXLayerViewModel> m_viewModel;
    QPointer<QXLayerMenuController> m_menuController;
    std::shared_ptr<QXSuperMenu> m_brushMenu;
    std::shared_ptr<QXSuperMenu> m_maskMenu;
    std::shared_ptr<QXOperation> m_layerPreviewOperation;

    QXEditableTextField* m_nameField;
    QXButton* m_settingsButton;
    QLabel* m_imagePreview;
    QXLayerImageButton* m_brushButton;
    QWidget* m_lockImageView;
    QXLayerImageButton* m_disableStateButton;
    QXLayerStateView* m_stateView;

    std::pair<QString, QString> m_disableImages, m_brushImages;
    bool m_renameByDoubleClick = true;
    bool m_editing = false;
    int m_nameLeading = kNameLeadingWithoutMask;
    int m_nameTrailing = kNameTrailingWithBrush;
    int m_borderWidth = 0;
    QColor m_backgroundColor;
    QColor m_nameColor;
    std::vector<QXNotificationObserver> m_layerObservers;
    std::vector<QXNotificationObserver> m_processorObservers;
};
