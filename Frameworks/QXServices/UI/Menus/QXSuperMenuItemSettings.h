#pragma once

#include <QColor>
#include <QString>

// The look of the items of a super menu. A fresh object has the framework's
// neutral dark look; the application's styles change what they name.
struct QXSuperMenuItemSettings {
    QColor onStateColor { 0xff, 0xff, 0xff };
    QColor offStateColor { 0xe0, 0xe0, 0xe0 };
    QColor highlightStateColor { 0xff, 0xff, 0xff };
    QColor selectionColor { 0x2a, 0x6f, 0xd6 };
    double disabledStateAlpha = 0.5;
    QColor separatorColor { 0x69, 0x69, 0x69, 0x66 };
    double separatorLineWidth = 1;
    double leftMargin = 20, rightMargin = 20;
    double separatorHeight = 9;
    double itemHeight = 24;
    double fontSize = 12;
    QString onStateImageName;
    QString highlightedOnStateImageName;
};
