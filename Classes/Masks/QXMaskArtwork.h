#pragma once

#include <QPixmap>
#include <QString>

// The mask tools' pictures, drawn in code under their resource names at twice their point
// size: "move_thumb", "control_sm", "control_center", "brush_opt_cell", "brush_opt_cell_on",
// "br_1" … "br_18" and "luminosity_zone_on". Unknown names give a null pixmap. Drawn once each,
// on the GUI thread.
namespace qxmaskartwork {

QPixmap imageNamed(const QString& name);

} // namespace qxmaskartwork
