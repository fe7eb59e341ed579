#pragma once

#include <QPixmap>
#include <QString>

// The small pictures of the filter rows, drawn in code under their resource names (sharp at 2×).
namespace qxadjustlist {
inline const QString kEnablePictogram = QStringLiteral("btn_filter_enable");
inline const QString kBrushPictogram = QStringLiteral("btn_filter_brush");
inline const QString kExpandPictogram = QStringLiteral("btn_filter_expand");
inline const QString kArrowSmallPictogram = QStringLiteral("arrow_small");

QPixmap pictogram(const QString& name, bool pushed);
} // namespace qxadjustlist
