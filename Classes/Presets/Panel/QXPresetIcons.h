#pragma once

#include <QPixmap>
#include <QString>

// The strip's small pictures, drawn at twice their size so they stay sharp on dense screens:
// "favorite" / "favorite_on", "menu", "arrow_down" / "arrow_down_on", "delete_preset" /
// "delete_preset_on", "overlay_preset", "group", and the chooser's fixed entries "all_presets",
// "favorite_preset", "custom_preset", "get_more_presets". Unknown names give a null pixmap.
namespace qxpreseticons {

QPixmap pixmapNamed(const QString& name);

} // namespace qxpreseticons
