#pragma once

#include "Frameworks/QXServices/UI/Menus/QXSuperMenuGeometry.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuItemSettings.h"

#include <QPointF>
#include <QSizeF>

// The look and placement of a super menu or popover. `defaultSettings()` is
// the framework's own; the application's named styles start from it or from a
// fresh object (the same thing here) and change what they name.
struct QXSuperMenuSettings {
    bool blurBackground = false; // translucent fill where the desktop allows it
    double cornerRadius = 6;
    quint64 arrowDirection = qxarrow::kBelow;
    QSizeF arrowSize { 18, 8 };
    QColor color { 0x2b, 0x2b, 0x2e };
    QColor borderColor { 0, 0, 0, 60 };
    double borderWidth = 1;
    QXShadowSettings shadowSettings { 0, 3, 8, 0.35 };
    double topMargin = 4, bottomMargin = 4;
    QXSuperMenuItemSettings menuItemSettings;
    QXEdgeInsets contentEdgeInsets;
    QXEdgeInsets popoverOffsetsFromPositionView;
    QPointF popoverOffset;
    double itemsSpacing = 0;
    // Highlighting an item sends its highlight action (live preview of a choice).
    bool applyOnMouseOver = false;

    static QXSuperMenuSettings defaultSettings() { return {}; }
};
