/*
 * Filters the layer list the base class supplies and adds a one-time layout pass to the outline's
 * reconfiguration. A flag shared by the whole process records that pass, so later lists skip it.
 */
#include "Classes/Panels/Effects/Vtr/QXVtrAdjustListViewController.h"

#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include <QWidget>

namespace {
bool& settled()
{
    static bool done = false;
    return done;
}
} // namespace

bool QXVtrAdjustListViewController::outlineSettled()
{
    return settled();
}

QList<std::shared_ptr<QXIPLayer>> QXVtrAdjustListViewController::filtersArray() const
{
    QList<std::shared_ptr<QXIPLayer>> filters = QXAdjustListViewController::filtersArray();
    const auto active = activeLayer();
    if (std::dynamic_pointer_cast<QXIPImageLayer>(active))
        filters.removeAll(active->developLayer());
    return filters;
}

void QXVtrAdjustListViewController::reconfigureOutlineView()
{
    QXAdjustListViewController::reconfigureOutlineView();
    const auto active = activeLayer();
    if (settled() || !active || active->layers().isEmpty())
        return;
    // Set only after an active layer with sublayers was found, so an empty first call leaves the
    // pass for later.
    settled() = true;
    // Laid out and drawn once at full height in a holder of its own, then put back.
    QWidget* outline = outlineView();
    QWidget* home = outline->parentWidget();
    const QRect geometry = outline->geometry();
    QWidget holder;
    holder.resize(kSettleWidth, kSettleHeight);
    outline->setParent(&holder);
    outline->setGeometry(0, 0, kSettleWidth, kSettleHeight);
    outlineView()->noteHeightOfRowsChanged();
    outline->grab();
    // The outline must leave the holder before this function ends, as a QWidget destroys its
    // children; setParent also hides it, hence the show below.
    outline->setParent(home);
    outline->setGeometry(geometry);
    outline->show();
}
