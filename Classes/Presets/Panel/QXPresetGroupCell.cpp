/*
 * Shows one preset group as a picture with a name below it, grows the picture while the pointer is
 * over it, and reports clicks and delete requests to its delegate. The group type decides the
 * content: built-in types use a fixed picture and a localized name, the others take both from
 * their group object. All geometry goes through setImageHeight(), which the hover animation calls
 * for each step, so picture and delete button move together. The cell removes nothing itself;
 * deletion is only requested, and only when canShowDeleteButton() allows it.
 */
#include "Classes/Presets/Panel/QXPresetGroupCell.h"

#include "Classes/Presets/Panel/QXPresetIcons.h"
#include "Classes/Presets/QXPresetHelpers.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"
#include "Platform/QXFileManager.h"
#include "QXCore/Services/Presets/QXPresetGroup.h"

#include <QGraphicsDropShadowEffect>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QVariantAnimation>

QString QXPresetGroupGetLocalizedName(quint64 type)
{
    // The table is filled once, on the first call, so the names keep the language in use at that
    // moment. A type that is not listed gives an empty string.
    static const QHash<quint64, QString> names = [] {
        QHash<quint64, QString> table;
        table.insert(QXPresetGroupTypeAllPresets, QXSLocalization::localizedStringForKey(QStringLiteral("All Presets")));
        table.insert(QXPresetGroupTypeFavorite, QXSLocalization::localizedStringForKey(QStringLiteral("Favorite")));
        table.insert(QXPresetGroupTypeUserPresets, QXSLocalization::localizedStringForKey(QStringLiteral("User Presets")));
        table.insert(QXPresetGroupTypeGetMorePresets,
                     QXSLocalization::localizedStringForKey(QStringLiteral("Get More Presets...")));
        return table;
    }();
    return names.value(type);
}

QXPresetGroupCell::QXPresetGroupCell(std::shared_ptr<QXPresetGroup> group, quint64 groupType,
                                     QXPresetGroupCellProtocol* delegate, QWidget* parent)
    : QWidget(parent)
    , m_group(std::move(group))
    , m_groupType(groupType)
    , m_delegate(delegate)
{
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_Hover);
    m_groupImageView = new QLabel(this);
    m_groupImageView->setAlignment(Qt::AlignCenter);
    auto* shadow = new QGraphicsDropShadowEffect(m_groupImageView);
    // An opacity of 0.3 becomes an alpha of 76, since the conversion to int cuts off the fraction
    // of 76.5.
    shadow->setColor(QColor(0, 0, 0, int(0.3 * 255)));
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(8);
    // The label takes ownership of the effect, so it needs no deletion of its own.
    m_groupImageView->setGraphicsEffect(shadow);
    m_groupNameTextField = new QLabel(this);
    m_groupNameTextField->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_groupNameTextField->setFont(QXFonts::systemFont(11));
    m_deleteButton = new QXAbstractButton(this);
    m_deleteButton->setImage(qxpreseticons::pixmapNamed(QStringLiteral("delete_preset")));
    m_deleteButton->setPushedImage(qxpreseticons::pixmapNamed(QStringLiteral("delete_preset_on")));
    m_deleteButton->setFixedSize(11, 11);
    m_deleteButton->hide();
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] { onDelete(); });
    // These three calls bring a new cell to its resting state: content first, then unselected
    // colours, then the layout at normal height, which also positions the delete button.
    updateContent();
    setSelected(false);
    setImageHeight(kImageHeight);
}

void QXPresetGroupCell::updateContent()
{
    // The group type is the index into this table, so the built-in types must be numbered 0 to 3
    // in exactly this order. A new built-in type needs an entry here and a name in
    // QXPresetGroupGetLocalizedName().
    static const char* const fixedImages[] = { "all_presets", "favorite_preset", "custom_preset", "get_more_presets" };
    if (m_groupType < QXPresetGroupTypeGroup) {
        const QPixmap image = qxpreseticons::pixmapNamed(QString::fromLatin1(fixedImages[m_groupType]));
        m_groupImageView->setScaledContents(true);
        m_groupImageView->setPixmap(image);
        m_groupNameTextField->setText(QXPresetGroupGetLocalizedName(m_groupType));
        return;
    }
    // Whether a group's own picture is stretched to the label is a setting, whereas the built-in
    // and generic pictures are always scaled.
    m_groupImageView->setScaledContents(KRCommon::uiPropertiesFloatForKey(kImageScalingKey) != 0);
    // Without a group object both labels keep what they had, which for a new cell means empty.
    if (m_group) {
        QXPresetHelpers::setImagesForGroup(*m_group, m_groupImageView, QStringLiteral("catg_%@"), QStringLiteral("icon"), 4);
        if (m_groupImageView->pixmap().isNull()) {
            // A group without a picture of its own gets the generic tile.
            m_groupImageView->setScaledContents(true);
            m_groupImageView->setPixmap(qxpreseticons::pixmapNamed(QStringLiteral("all_presets")));
        }
        m_groupNameTextField->setText(m_group->name());
    }
}

bool QXPresetGroupCell::canShowDeleteButton() const
{
    // Only an editable group of the general type, stored below the presets folder, can be deleted.
    // The canonical comparison also rules out that folder itself, even when it is reached through
    // a link or a path with dots, as deleting it would take every group in it along.
    return m_groupType == QXPresetGroupTypeGroup && m_group && m_group->editable() && !m_group->path().isEmpty()
        && qxfile::isInsideFolder(m_group->path(), QXPresetGroup::basicPath())
        && QFileInfo(m_group->path()).canonicalFilePath() != QFileInfo(QXPresetGroup::basicPath()).canonicalFilePath();
}

void QXPresetGroupCell::setNameColor(const QColor& color)
{
    // Works on a copy of the label's palette and changes one role, so its other colours stay as
    // they are.
    QPalette palette = m_groupNameTextField->palette();
    palette.setColor(QPalette::WindowText, color);
    m_groupNameTextField->setPalette(palette);
}

void QXPresetGroupCell::setSelected(bool selected)
{
    m_selected = selected;
    // The style sheet belongs to the picture label alone; the name gets its colour separately,
    // through the palette.
    m_groupImageView->setStyleSheet(selected ? QStringLiteral("border: 1px solid %1; border-radius: 4px;")
                                                   .arg(kSelectedColor.name())
                                             : QStringLiteral("border: 0px; border-radius: 4px;"));
    setNameColor(selected ? kSelectedColor : kNameColor);
}

void QXPresetGroupCell::setImageHeight(int height)
{
    m_imageHeight = height;
    const int width = kWidth - 10;
    // Growth is measured from the resting height and added to the width too. Moving left by half
    // of it keeps the picture centred: 4 pixels of growth shift the left edge from 5 to 3 and
    // widen the picture by 4.
    const int grown = height - kImageHeight;
    m_groupImageView->setGeometry(5 - grown / 2, 1 + (kHoverImageHeight - height) / 2, width + grown, height);
    // Placed from the picture's new geometry, so it must follow the line above. The 11 is the
    // button's width, and the 4 keeps it in from the corner.
    m_deleteButton->move(m_groupImageView->geometry().right() - 4 - 11, m_groupImageView->geometry().top() + 4);
    // The name starts below the full hover height, not the current one, so it stays still while
    // the picture grows.
    m_groupNameTextField->setGeometry(0, kHoverImageHeight + 3, kWidth, kHeight - kHoverImageHeight - 3);
}

void QXPresetGroupCell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Uses the current height and not the resting one, so a resize during the hover animation does
    // not make the picture jump.
    setImageHeight(m_imageHeight);
}

void QXPresetGroupCell::hover(bool entered)
{
    // A selected cell keeps its selection colour under the pointer.
    if (!m_selected)
        setNameColor(entered ? QColor(Qt::white) : kNameColor);
    // An animation still running would go on setting heights against the new one.
    if (m_animation)
        m_animation->stop();
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(kHoverAnimationMs);
    // Starting from the current height lets a quick leave shrink the picture from wherever it had
    // got to.
    animation->setStartValue(m_imageHeight);
    animation->setEndValue(entered ? kHoverImageHeight : kImageHeight);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setImageHeight(value.toInt()); });
    m_animation = animation;
    // The animation deletes itself when it ends or is stopped, so no plain pointer to it may be
    // used after that.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // The button is a child of the cell, so moving the pointer onto it sends the cell no leave
    // event and the button stays visible.
    m_deleteButton->setVisible(entered && canShowDeleteButton());
}

void QXPresetGroupCell::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    hover(true);
}

void QXPresetGroupCell::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    hover(false);
}

void QXPresetGroupCell::mouseReleaseEvent(QMouseEvent* event)
{
    // The click counts on release and only inside the cell, so a press can be called off by
    // dragging away before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onClick();
}

void QXPresetGroupCell::onClick()
{
    if (m_delegate)
        m_delegate->selectGroupCell(this);
}

void QXPresetGroupCell::onDelete()
{
    // The conditions are checked again at the click, because the group or its folder may have
    // changed since the pointer entered and the button was shown.
    if (m_delegate && canShowDeleteButton())
        m_delegate->removeGroupCell(this);
}
