#pragma once

#include "Classes/Application/Window/QXWindowController.h"

// The standalone build's window controller: sheets shown while a progress
// sheet is up hang from mid-height, and a double click on the top bar (without
// Control) toggles the window between filling the screen and its frame before.
class QXZevWindowController : public QXWindowController {
public:
    explicit QXZevWindowController(bool pluginMode = false);

    QRect positionSheet(const QRect& proposed) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
