/*
 * Declares a chooser entry and the protocol through which it reaches its chooser. An entry is
 * built either with a group and QXPresetGroupTypeGroup, or with a null group and one of the fixed
 * types below it. QXPresetGroupSelectionController creates the cells, passes itself as delegate
 * and sets their selected state from its single index, so the flag here follows that index and
 * does not decide it.
 */
#pragma once

#include "Classes/Presets/Panel/QXPresetGroupType.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QVariantAnimation;
class QXAbstractButton;
class QXPresetGroup;
class QXPresetGroupCell;

// What a chooser entry tells its chooser.
class QXPresetGroupCellProtocol {
public:
    virtual ~QXPresetGroupCellProtocol() = default;
    virtual void selectGroupCell(QXPresetGroupCell* cell) = 0;
    virtual void removeGroupCell(QXPresetGroupCell* cell) = 0;
};

// One entry of the group chooser: the group's picture and name. The picture grows on hover; a
// pack the user installed shows a delete button then.
class QXPresetGroupCell : public QWidget {
public:
    static constexpr int kWidth = 140;
    static constexpr int kHeight = 113;
    static constexpr int kImageHeight = 80;
    static constexpr int kHoverImageHeight = 90;
    static constexpr int kHoverAnimationMs = 50;
    static inline const QColor kSelectedColor { 0xF8, 0xA9, 0x2A };
    static inline const QColor kNameColor { 173, 173, 173 };
    static inline const QString kImageScalingKey = QStringLiteral("QXPresetGroupCellImageScaling");

    // The cell shares ownership of the group, so the group outlives a chooser list that has
    // already dropped it.
    QXPresetGroupCell(std::shared_ptr<QXPresetGroup> group, quint64 groupType, QXPresetGroupCellProtocol* delegate,
                      QWidget* parent = nullptr);

    // Null for the fixed entries, so callers test it before they read an identifier.
    std::shared_ptr<QXPresetGroup> group() const { return m_group; }
    quint64 groupType() const { return m_groupType; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // Removable: an editable group whose folder lies inside the container's preset folder.
    bool canShowDeleteButton() const;

    QLabel* groupImageView() const { return m_groupImageView; }
    QLabel* groupNameTextField() const { return m_groupNameTextField; }
    QXAbstractButton* deleteButton() const { return m_deleteButton; }
    int imageHeight() const { return m_imageHeight; }

    void onClick();
    void onDelete();
    void hover(bool entered);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateContent();
    void setImageHeight(int height);
    void setNameColor(const QColor& color);

    std::shared_ptr<QXPresetGroup> m_group;
    quint64 m_groupType = 0;
    // A plain pointer that does not keep the chooser alive; the chooser has to outlive its cells.
    QXPresetGroupCellProtocol* m_delegate = nullptr;
    bool m_selected = false;
    int m_imageHeight = kImageHeight;
    QLabel* m_groupImageView = nullptr;
    QLabel* m_groupNameTextField = nullptr;
    QXAbstractButton* m_deleteButton = nullptr;
    // QPointer turns null when the animation object is destroyed, so the member cannot be left
    // pointing at a deleted animation.
    QPointer<QVariantAnimation> m_animation;
};
