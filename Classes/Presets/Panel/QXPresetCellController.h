/*
 * Declares the widget that stands between one preset's view model and the panel that owns the
 * strip. State comes in through the view model, whose observer callbacks the cell overrides, and
 * through setters that the owner calls for position, pushed, editable, favourite and amount. The
 * user's gestures go out again either to the view model, which acts on the stored preset, or to
 * the delegate. Menu choices travel as integer tags, so one handler and one title lookup cover the
 * whole menu.
 */
#pragma once

#include "Classes/Presets/Panel/QXPresetCellViewModel.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QMessageBox;
class QXASuperMenu;
class QXAbstractButton;
class QXPresetCellControllerDelegate;
class QXZevraneSliderView;

// One cell of the preset strip: the preset's thumbnail and name; when it is the preset applied
// to the active layer (pushed), a border and its amount slider; on hover the favourite toggle
// and, for the user's own presets, a menu to update, delete, rename, reveal and export it. The
// stored preset is reached only through the cell model, the document only through the delegate.
class QXPresetCellController : public QWidget, public QXPresetCellViewModelObservingProtocol {
public:
    // This size equals kItemWidth and kItemHeight of QXPresetCollectionView, which gives each
    // placed cell a rectangle of that size. Change both pairs together.
    static constexpr int kWidth = 170;
    static constexpr int kHeight = 115;
    // These are the tags taken by itemSelected() and contextMenuTitleForAction(). They start at 1,
    // so a tag of 0 matches no action.
    enum Action : qint64 { ShowInFinder = 1, Delete = 2, Rename = 3, Export = 4, Update = 5 };

    static inline const QString kShowInFinderText = QStringLiteral("Show in Folder");
    static inline const QString kDeleteText = QStringLiteral("Delete");
    static inline const QString kRenameText = QStringLiteral("Rename...");
    static inline const QString kExportText = QStringLiteral("Export...");
    static inline const QString kUpdateText = QStringLiteral("Update with Current Settings");
    static inline const QString kRemovePresetText = QStringLiteral("Remove preset");
    // With kRemovePresetText and a preset called Sea this reads: Remove preset 'Sea'? Fill both
    // places with one two-argument arg() call, because in chained calls a percent marker inside
    // the first value would be replaced by the second.
    static inline const QString kQuestionFormat = QStringLiteral("%1 '%2'?");
    static inline const QString kYesText = QStringLiteral("Yes");
    static inline const QString kCancelText = QStringLiteral("Cancel");
    static inline const QString kOKText = QStringLiteral("OK");
    static inline const QString kRenameTitleText = QStringLiteral("Rename preset:");
    static inline const QString kRenameButtonText = QStringLiteral("Rename");
    static inline const QString kOverwriteText = QStringLiteral("Overwrite preset");
    // The quotation marks around the name belong to the start and end keys, so the name goes
    // between them bare: This action will overwrite "Sea" preset settings. Continue?
    static inline const QString kOverwriteStartKey = QStringLiteral("This action will overwrite \"");
    static inline const QString kOverwriteStartComment = QStringLiteral("This action will overwrite");
    static inline const QString kOverwriteEndKey = QStringLiteral("\" preset settings. Continue?");
    static inline const QString kOverwriteEndComment = QStringLiteral("preset settings. Continue?");
    static inline const QString kReplaceFormat = QStringLiteral("\"%1\" already exists. Do you want to replace it?");
    static inline const QString kReplaceText = QStringLiteral("Replace");
    // The dot is already part of the format, so it takes a bare extension: abc gives Presets
    // (*.abc).
    static inline const QString kExportFilterFormat = QStringLiteral("Presets (*.%1)");
    static inline const QColor kFavoriteNameColor { 255, 157, 44 };

    explicit QXPresetCellController(QWidget* parent = nullptr);
    // Defined out of line because m_contextMenu is a unique_ptr to a type only forward declared
    // here, and deleting it needs the complete type.
    ~QXPresetCellController() override;
    // The caller gets a plain pointer: with a parent, Qt deletes the cell along with that parent,
    // and without one the caller owns it.
    static QXPresetCellController* cell(QWidget* parent = nullptr) { return new QXPresetCellController(parent); }

    std::shared_ptr<QXPresetCellViewModel> viewModel() const { return m_viewModel; }
    // Binds, shows the model's preset and image and renders; the bound model again does nothing.
    void setViewModel(std::shared_ptr<QXPresetCellViewModel> viewModel);
    QXPresetCellControllerDelegate* delegate() const { return m_delegate; }
    // The delegate is held as a plain pointer, so whoever sets it must reset it to nullptr before
    // the delegate is destroyed.
    void setDelegate(QXPresetCellControllerDelegate* delegate) { m_delegate = delegate; }
    quint64 index() const { return m_index; }
    // Only stores the number; unlike setPushed() and setEditable(), it has no body elsewhere that
    // could refresh the cell.
    void setIndex(quint64 index) { m_index = index; }
    bool pushed() const { return m_pushed; }
    void setPushed(bool pushed);
    bool editable() const { return m_editable; }
    void setEditable(bool editable);
    bool isFavorite() const { return m_isFavorite; }
    void setIsFavorite(bool favorite);
    void setAmount(float amount);
    // The more button's picture (named so as not to hide QWidget::update).
    void updateMoreButton();

    void fillWithPreset(QXPresetCellViewModel* model);
    void fillWithThumbnail(const QImage& image, bool animated);
    QImage thumbnail() const { return m_thumbnail; }

    // The model sends this for a replaced preset and also after a rename, failed or not, so the
    // name has to be read from the model again and not assumed to be new.
    void didChangePreset(QXPresetCellViewModel* model) override;
    // Sent when the model's stored image changes, which includes a temporary image put in before
    // the first render.
    void didUpdateThumbnailImage(QXPresetCellViewModel* model) override;

    void favoriteAction();
    void showMoreAction();
    void showContextMenuFromView(QWidget* view, std::optional<QPointF> position);
    void itemSelected(qint64 tag);
    static QString contextMenuTitleForAction(qint64 tag);

    QLabel* nameTextField() const { return m_nameTextField; }
    QXAbstractButton* favoriteButton() const { return m_favoriteButton; }
    QXAbstractButton* showContextMenuButton() const { return m_showContextMenuButton; }
    QXAbstractButton* moreButton() const { return m_moreButton; }
    QWidget* amountContainer() const { return m_amountContainer; }
    QXZevraneSliderView* amountSliderView() const { return m_amountSliderView; }
    QXASuperMenu* contextMenu() const { return m_contextMenu.get(); }
    // The name the more button shows: "arrow_down", "arrow_down_on" or empty.
    QString moreButtonImageName() const { return m_moreImageName; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void hover(bool entered);
    void layoutControls();
    void deleteAfterConfirmation();
    void renameWithSheet();
    void exportWithSavePanel();
    void exportTo(const QString& path);
    void updateAfterConfirmation();
    void reportFailure(const QString& message, const QString& reason);

    // Shared ownership keeps the model alive while its thumbnail is being made. The build holds
    // only a weak reference, so its result is dropped once the last owner lets go.
    std::shared_ptr<QXPresetCellViewModel> m_viewModel;
    QXPresetCellControllerDelegate* m_delegate = nullptr;
    quint64 m_index = 0;
    bool m_pushed = false;
    bool m_editable = false;
    // The cell's own copy of the flag, separate from the model's isFavoritePreset(), so a change
    // in the preset shows here only after setIsFavorite().
    bool m_isFavorite = false;
    bool m_hovered = false;
    QImage m_thumbnail;
    QString m_moreImageName;
    std::unique_ptr<QXASuperMenu> m_contextMenu;
    QLabel* m_nameTextField = nullptr;
    QXAbstractButton* m_favoriteButton = nullptr;
    QXAbstractButton* m_showContextMenuButton = nullptr;
    QXAbstractButton* m_moreButton = nullptr;
    QWidget* m_amountContainer = nullptr;
    QXZevraneSliderView* m_amountSliderView = nullptr;
};
