#pragma once

#include <QPixmap>
#include <QString>

// The layer panel's small pictures, drawn in code under their resource names (sharp at 2×).
namespace qxlayers {
inline const QString kLayerOn = QStringLiteral("layer_on");
inline const QString kLayerOnOver = QStringLiteral("layer_on_over");
inline const QString kLayerOff = QStringLiteral("layer_off");
inline const QString kLayerOffOver = QStringLiteral("layer_off_over");
inline const QString kBrushOn = QStringLiteral("bursh_layer_btn_on");
inline const QString kBrush = QStringLiteral("bursh_layer_btn");
inline const QString kBrushOver = QStringLiteral("bursh_layer_btn_over");
inline const QString kAdjustmentIcon = QStringLiteral("adjustment_icon");
inline const QString kAdjustmentIconHover = QStringLiteral("adjustment_icon_hover");
inline const QString kCustomIcon = QStringLiteral("custom_icon");
inline const QString kCustomIconHover = QStringLiteral("custom_icon_hover");
inline const QString kStampedIcon = QStringLiteral("stamped_layer_icon");
inline const QString kStampedIconSelected = QStringLiteral("stamped_layer_icon_selected");
inline const QString kLayerSettings = QStringLiteral("layer_settings");

// A null pixmap for an empty name or a name this panel does not draw.
QPixmap pictogram(const QString& name);
} // namespace qxlayers
