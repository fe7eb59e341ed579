#pragma once

#include "Classes/Canvas/Modes/QXCanvasMode.h"

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QXPreviewViewController;

// The canvas modes known to the process: each registration names the app modes one kind of
// canvas-mode object serves and how to make it. Every canvas makes one object of each kind.
namespace qxcanvasmodes {

using Factory = std::function<std::unique_ptr<QXCanvasMode>(QXPreviewViewController&)>;

// Adds (or replaces) the object serving `modes`. Main thread.
void registerMode(const std::vector<quint64>& modes, Factory factory);

// One object of each registered kind for `canvas`, and which serves each mode.
struct Modes {
    std::vector<std::unique_ptr<QXCanvasMode>> objects;
    std::map<quint64, QXCanvasMode*> byMode;
    QXCanvasMode* operator[](quint64 mode) const
    {
        const auto it = byMode.find(mode);
        return it == byMode.end() ? nullptr : it->second;
    }
};
Modes makeModes(QXPreviewViewController& canvas);

// Registers the canvas's own modes, grouped by the area whose tools they serve (once).
void registerCanvasModes();

} // namespace qxcanvasmodes
