#pragma once

#include <QRectF>
#include <QSizeF>

class QXSuperPopoverController;

// Lets the content tell the popover which part of it the arrow should meet the
// anchor at (a slider's knob, a menu's chosen row), in content coordinates.
class QXSuperPopoverLayoutDataSource {
public:
    virtual ~QXSuperPopoverLayoutDataSource() = default;
    virtual QRectF selectedItemRectForSuperPopover(QXSuperPopoverController* popover) = 0;
};

struct QXSuperPopoverLayout {
    QSizeF arrowSize { 18, 8 };
    QXSuperPopoverLayoutDataSource* dataSource = nullptr;
};
