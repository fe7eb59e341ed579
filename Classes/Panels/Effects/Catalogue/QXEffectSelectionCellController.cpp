/*
 * Runs one selectable row of the filter catalogue, from pointer highlight to adding the filter.
 * The catalogue calls configure to bind the row, which then subscribes to notifications sent in
 * the name of that catalogue; rows use them to follow a drag together, since the pressed row is
 * the one that receives the mouse events. Highlighting goes through refreshSelection and
 * selectCell, and the catalogue answers by clearing the row highlighted before. A release either
 * adds this row's filter directly or announces the end of the drag, and the highlighted row then
 * adds its own.
 */
#include "Classes/Panels/Effects/Catalogue/QXEffectSelectionCellController.h"

#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Panels/Effects/AdjustList/QXAdjustListPictograms.h"
#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"
#include "Classes/Panels/Effects/Catalogue/QXEffectSelectionController.h"
#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kLeading = 14;
constexpr int kFavoriteSide = 18;

// A star, outlined or filled in the favourite colour.
QPixmap starPictogram(bool filled)
{
    return qxadjustlist::drawnPictogram(kFavoriteSide, [filled](QPainter& painter) {
    QPainterPath star;
    // The upper tip reaches 6.2 above the centre but the lower tips just 6.2 * cos 36 = 5.0 below
    // it. With the centre at y 9.5 the star runs from 3.3 to about 14.5, which leaves nearly equal
    // room in the 18 point square.
    const QPointF centre(kFavoriteSide / 2.0, kFavoriteSide / 2.0 + 0.5);
    // Ten corners, 36 degrees apart, alternate between the outer radius 6.2 and the inner 2.6.
    // Since y grows downwards, -90 degrees puts corner 0 at the top, at (9, 3.3); corner 1 follows
    // at -54 degrees on the inner radius.
    for (int i = 0; i < 10; ++i) {
        const double radius = (i % 2) ? 2.6 : 6.2;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF p = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        i ? star.lineTo(p) : star.moveTo(p);
    }
    star.closeSubpath();
    const QColor ink = filled ? QXEffectSelectionCellController::favoriteTextColor() : QColor(160, 160, 160);
    painter.setPen(QPen(ink, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (filled)
        painter.setBrush(ink);
    painter.drawPath(star);
    });
}
} // namespace

QXEffectSelectionCellController::QXEffectSelectionCellController(QWidget* parent)
    : QXViewController(parent)
    , m_lblItemName(new QLabel(this))
    , m_btnFavorite(new QXButton(this))
{
    // Without tracking, moves would arrive just while a button is held, and the catalogue's event
    // filter needs plain moves to place the highlight.
    setMouseTracking(true);
    // Pointer events over the title go to the row behind it, so the whole row takes clicks.
    m_lblItemName->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_lblItemName->setFont(QXFonts::fontNamed(QStringLiteral("SF UI Text Regular"), 12));
    m_btnFavorite->setBordered(false);
    m_btnFavorite->setFocusPolicy(Qt::NoFocus);
    m_btnFavorite->setImage(starPictogram(false));
    m_btnFavorite->setPushedImage(starPictogram(true));
    m_btnFavorite->setFixedSize(kFavoriteSide + 4, kFavoriteSide + 4);
    m_btnFavorite->setIdentifier(QStringLiteral("favorite"));
    m_btnFavorite->hide();
    // The star flips first because btnFavoritePressed reads the new state to choose between adding
    // and removing.
    QObject::connect(m_btnFavorite, &QAbstractButton::clicked, this, [this] {
        m_btnFavorite->setPushed(!m_btnFavorite->pushed());
        btnFavoritePressed();
    });
    setFixedHeight(kHeight);
}

// The alive flag goes down before the observers are dropped, since their callbacks were wrapped
// with a weak reference to it.
QXEffectSelectionCellController::~QXEffectSelectionCellController()
{
    *m_alive = false;
    m_pointerObservers.clear();
    m_observers.clear();
}

// The guarded m_catalogue turns null when the catalogue is destroyed, while the typed raw pointer
// does not. Both are set together in configure, so the first tells whether the second may still be
// used.
QXEffectSelectionController* QXEffectSelectionCellController::mainPopoverController() const
{
    return m_catalogue ? m_catalogueController : nullptr;
}

void QXEffectSelectionCellController::configure(QObject* mainModel, QXEffectSelectionController* catalogue,
                                                const QString& itemName, const QString& layerIdentifier, bool favorite)
{
    // A rebound row starts over: not highlighted, its own favourite state.
    if (m_select)
        deselectCell();
    // A press begun under the old identity must not end as a click or drop for the new one.
    m_cellDragged = false;
    m_pressed = false;
    m_catalogue = catalogue;
    m_catalogueController = catalogue;
    m_itemName = itemName;
    m_layerIdentifier = layerIdentifier;
    m_favotireEnabled = favorite;
    m_btnFavorite->setPushed(favorite);
    m_btnFavorite->setVisible(favorite);
    // The model is set before config, because config works out the enabled state from it.
    if (mainModel != this->mainModel())
        setMainModel(mainModel);
    config();
}

void QXEffectSelectionCellController::config()
{
    setupAttributedString();
    updateEnabledState();
    // Rows are rebound many times; clearing first keeps one set of subscriptions, tied to the
    // current catalogue.
    m_observers.clear();
    const void* catalogue = m_catalogue.data();
    const std::weak_ptr<bool> alive = m_alive;
    // The pressed row holds the mouse during a drag, so the others learn the pointer position from
    // this notification and test it against their own bounds.
    m_observers.emplace_back(kQXEffectSelectionCellDrag, catalogue,
        whileAlive(alive, [this](const auto&, const QXNotification& n) {
            refreshSelection(n.userInfo.value(kPointerKey).toPoint());
        }));
    m_observers.emplace_back(kQXEffectSelectionCellDraggedCellMouseUp, catalogue,
        whileAlive(alive, [this](const auto&, const QXNotification&) { draggedCellMouseUp(); }));
    // These are registered without a particular sender. That costs little, as the callback just
    // recomputes the state from this row's own document.
    for (const QString& name : { kQXLayerDidChangeSublayersNotification, QXRavxProcessor::kQXImageProcessorActiveLayerDidChange })
        m_observers.emplace_back(name, nullptr,
            whileAlive(alive, [this](const auto&, const QXNotification&) { updateEnabledState(); }));
}

void QXEffectSelectionCellController::updateEnabledState()
{
    // Without a document there is no processor, and the row counts as disabled.
    const auto processor = QXEffectPanelsMainModel::imageProcessorOf(mainModel());
    m_enabled = processor && processor->canAddNewFilters();
}

// ---------------------------------------------------------------- highlight

void QXEffectSelectionCellController::refreshSelection(QPoint globalPoint)
{
    // Each row of the catalogue gets the drag point, and the ones that are hidden or do not
    // contain it drop out here.
    if (!isVisible() || !rect().contains(mapFromGlobal(globalPoint)))
        return;
    postFromCatalogue(kQXEffectSelectionCellMouseDidEnterNotification,
        { { kQXEffectSelectionCellMouseDidEnterTo, QVariant::fromValue(static_cast<QObject*>(this)) } });
    postFromCatalogue(kEffectSelectionGroupHeaderMouseIsInsideNotification);
    observePointerNotifications();
    selectCell();
}

void QXEffectSelectionCellController::observePointerNotifications()
{
    // The row passes here on each pointer move, so the old pair of subscriptions goes before a new
    // pair is made.
    m_pointerObservers.clear();
    const std::weak_ptr<bool> alive = m_alive;
    for (const QString& name : { kQXEffectSelectionCellMouseDidEnterNotification, kEffectSelectionGroupHeaderMouseIsInsideNotification })
        m_pointerObservers.emplace_back(name, static_cast<const void*>(m_catalogue.data()),
            whileAlive(alive, [this](const auto&, const QXNotification& n) { mouseDidEnter(n); }));
}

void QXEffectSelectionCellController::mouseDidEnter(const QXNotification& notification)
{
    // The group header notification carries no target, so it ends in nothing more than a repaint
    // of the star. When another row is named, this one does not deselect itself; the catalogue
    // does that from its selectCell.
    const QVariant named = notification.userInfo.value(kQXEffectSelectionCellMouseDidEnterTo);
    if (named.isValid() && named.value<QObject*>() == this)
        selectCell();
    m_btnFavorite->update();
}

void QXEffectSelectionCellController::setSelect(bool select)
{
    // Selecting calls into the catalogue, which calls setSelect on the previous row; leaving early
    // when nothing changes keeps such calls from repeating work.
    if (select == m_select)
        return;
    select ? selectCell() : deselectCell();
}

void QXEffectSelectionCellController::selectCell()
{
    // The catalogue hears of a highlight once, on the change from unselected. Later moves inside
    // the row refresh its look without another round through the catalogue.
    const bool was = m_select;
    m_mouseEntered = true;
    m_select = true;
    setupAttributedString();
    m_btnFavorite->show();
    update();
    if (!was)
        if (QXEffectSelectionController* catalogue = mainPopoverController())
            catalogue->selectCell(this, m_layerIdentifier);
}

void QXEffectSelectionCellController::deselectCell()
{
    m_mouseEntered = false;
    m_select = false;
    m_pointerObservers.clear();
    setupAttributedString();
    // The star of a favourite stays visible without the highlight; the others show theirs just
    // while highlighted.
    m_btnFavorite->setVisible(m_btnFavorite->pushed());
    update();
}

void QXEffectSelectionCellController::setupAttributedString()
{
    // A row that has not been configured has a null name and nothing to show.
    if (m_itemName.isNull() || !m_lblItemName)
        return;
    // The favourite colour wins over the highlight, so a favourite's title looks the same under
    // the pointer.
    if (m_btnFavorite->pushed())
        m_titleColor = favoriteTextColor();
    else
        m_titleColor = m_mouseEntered ? selectedTextColor() : defaultTextColor();
    QPalette palette = m_lblItemName->palette();
    palette.setColor(QPalette::WindowText, m_titleColor);
    m_lblItemName->setPalette(palette);
    m_lblItemName->setText(m_itemName);
}

// ---------------------------------------------------------------- clicks and drags

void QXEffectSelectionCellController::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QXViewController::mousePressEvent(event);
    m_pressed = true;
    event->accept();
}

void QXEffectSelectionCellController::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return QXViewController::mouseMoveEvent(event);
    // There is no distance threshold: the smallest move with the button down marks a drag. A
    // slightly shaky click still works because the release tests for the click first.
    m_cellDragged = true;
    // Sent in global coordinates, because each receiving row maps the point into its own.
    postFromCatalogue(kQXEffectSelectionCellDrag, { { kPointerKey, event->globalPosition().toPoint() } });
}

void QXEffectSelectionCellController::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QXViewController::mouseReleaseEvent(event);
    m_pressed = false;
    // A disabled row swallows the release, so neither a click nor a drop comes out of it.
    if (!m_enabled) {
        m_cellDragged = false;
        return;
    }
    const bool inside = rect().contains(event->position().toPoint());
    // Pressing row A and releasing on it is a click and adds A. After a drag from A to B the
    // highlight has moved to B, so A takes the second branch and posts, and B adds itself in
    // draggedCellMouseUp.
    if (m_select && inside) {
        m_cellDragged = false;
        addAdjustmentLayerAndClosePopover();
    } else if (m_cellDragged) {
        m_cellDragged = false;
        postFromCatalogue(kQXEffectSelectionCellDraggedCellMouseUp);
    }
}

void QXEffectSelectionCellController::draggedCellMouseUp()
{
    // Each configured row of the catalogue hears the end of the drag; the highlight picks the one
    // that acts.
    if (m_select && m_enabled)
        addAdjustmentLayerAndClosePopover();
}

void QXEffectSelectionCellController::postFromCatalogue(const QString& name, const QVariantMap& info)
{
    QXNotificationCenter::defaultCenter().post(name, static_cast<const void*>(m_catalogue.data()), info);
}

// ---------------------------------------------------------------- adding

QVariantList QXEffectSelectionCellController::removeLayerInfoForCurrentIdentifierFromArray(const QVariantList& items) const
{
    // The first match is removed from a copy and the search ends there. A list without the
    // identifier comes back unchanged.
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].toMap().value(QXEffectSelectionController::kIdentifierKey).toString() == m_layerIdentifier) {
            QVariantList copy = items;
            copy.removeAt(i);
            return copy;
        }
    return items;
}

std::shared_ptr<QXIPLayer> QXEffectSelectionCellController::addAdjustmentLayerAndClosePopover(bool)
{
    // The filter count may have changed since the row was bound, so the limit is checked afresh
    // before anything is stored.
    updateEnabledState();
    const auto active = QXEffectPanelsMainModel::activeLayerOf(mainModel());
    QXEffectSelectionController* catalogue = mainPopoverController();
    if (!m_enabled || !active)
        return nullptr;
    // An entry from an old or edited list file may name a filter the catalogue does not have.
    if (!catalogue || !catalogue->catalogueHasIdentifier(m_layerIdentifier)) {
        QXLOG(QStringLiteral("no catalogue filter with identifier %1").arg(m_layerIdentifier));
        return nullptr;
    }
    const std::weak_ptr<bool> alive = m_alive;
    const QString identifier = m_layerIdentifier;
    // The identifier leaves its old place, the list is cut to one below the maximum, and the entry
    // goes to the front. A filter used again therefore moves up instead of appearing twice, and
    // the list stays within the maximum.
    QVariantList recents = removeLayerInfoForCurrentIdentifierFromArray(QXEffectSelectionController::getRecentItems());
    while (recents.size() > QXEffectSelectionController::kMaxRecentItems - 1)
        recents.removeLast();
    recents.prepend(QVariantMap { { QXEffectSelectionController::kIdentifierKey, identifier },
        { QXEffectSelectionController::kNameKey, m_itemName } });
    QXEffectSelectionController::setRecentItems(recents);

    std::shared_ptr<QXIPLayer> added;
    const auto develop = active->developLayer();
    if (identifier == QXEffectSelectionController::kDevelopIdentifier && develop) {
        // The hidden develop filter comes back in its place: one step, no second develop layer.
        develop->setHidden(false);
        added = develop;
    } else {
        added = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(identifier, active);
        if (!added)
            return nullptr;
        // A develop layer goes to index 0 among the sublayers, other filters go where addLayer
        // puts them.
        if (added->isDevelopLayer())
            active->insertLayer(added, 0);
        else
            active->addLayer(added);
        // Whether the insertion took effect is judged by looking for the layer in its parent, and
        // a layer that is not there counts as not added.
        if (!active->layers().contains(added))
            return nullptr;
    }
    // The list and the workspace menu hear of it; the row may be gone by now (the lists refresh).
    QXNotificationCenter::defaultCenter().post(QXAdjustListViewController::kQXLayerDidAddAdjustLayerNotification, active.get(),
        { { QXAdjustListViewController::kQXEffectSelectionAddedLayer, QVariant::fromValue(std::static_pointer_cast<QXLayerProtocol>(added)) } });
    fireEvent(QXEditImageScreenAction::layerAdded(added->name()));
    return added;
}

// ---------------------------------------------------------------- favourites

void QXEffectSelectionCellController::btnFavoritePressed()
{
    QVariantList favorites = QXEffectSelectionController::getFavoriteItems();
    // The star was flipped before this call, so pushed means the filter has just become a
    // favourite.
    if (m_btnFavorite->pushed())
        favorites.append(QVariantMap { { QXEffectSelectionController::kIdentifierKey, m_layerIdentifier },
            { QXEffectSelectionController::kNameKey, m_itemName } });
    else
        favorites = removeLayerInfoForCurrentIdentifierFromArray(favorites);
    if (QXEffectSelectionController* catalogue = mainPopoverController())
        if (!catalogue->setFavoriteItems(favorites))
            m_btnFavorite->setPushed(!m_btnFavorite->pushed()); // the star shows what the file holds
    // Read after a possible roll-back, so the flag and the title colour follow the final state of
    // the star.
    m_favotireEnabled = m_btnFavorite->pushed();
    setupAttributedString();
}

// ---------------------------------------------------------------- look

void QXEffectSelectionCellController::paintEvent(QPaintEvent*)
{
    // An unselected row paints nothing and lets the background of the list show through.
    if (!m_select)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), selectedBackgroundColor());
}

void QXEffectSelectionCellController::resizeEvent(QResizeEvent* event)
{
    QXViewController::resizeEvent(event);
    // The star sits 8 from the right edge and the title gets the rest. At width 240 the 22 wide
    // button lands at x 210 and y 3, and the title runs from 14 for 210 - 14 - 4 = 192. A very
    // narrow row gives the title zero width, not a negative one.
    const int favoriteX = width() - m_btnFavorite->width() - 8;
    m_btnFavorite->move(favoriteX, (height() - m_btnFavorite->height()) / 2);
    m_lblItemName->setGeometry(kLeading, 0, std::max(0, favoriteX - kLeading - 4), height());
}
