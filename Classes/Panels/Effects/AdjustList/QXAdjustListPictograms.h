#pragma once

#include <QPixmap>
#include <QString>

#include <functional>

class QPainter;

// The small pictures of the filter rows, drawn in code under their resource names (sharp at 2×).
namespace qxadjustlist {
inline const QString kEnablePictogram = QStringLiteral("btn_filter_enable");
inline const QString kBrushPictogram = QStringLiteral("btn_filter_brush");
inline const QString kExpandPictogram = QStringLiteral("btn_filter_expand");
inline const QString kArrowSmallPictogram = QStringLiteral("arrow_small");

QPixmap pictogram(const QString& name, bool pushed);
// A transparent picture side × side points at 2×, drawn by `draw` with antialiasing on.
QPixmap drawnPictogram(int side, const std::function<void(QPainter&)>& draw);
} // namespace qxadjustlist
