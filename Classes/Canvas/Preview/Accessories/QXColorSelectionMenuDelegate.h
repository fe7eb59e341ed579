#pragma once

#include "Classes/Canvas/Preview/Accessories/QXColorSelectionMenuItem.h"

#include <QObject>

// Told which background colour a menu chose (the item and its index in the colour list).
class QXColorSelectionMenuDelegate {
public:
    virtual ~QXColorSelectionMenuDelegate() = default;
    virtual void colorSelectionMenuDidSelectItem(QObject* /*menu*/, const QXColorSelectionMenuItem&, qint64 /*index*/) { }
};
