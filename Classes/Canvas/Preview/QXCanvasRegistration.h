#pragma once

class QXInjectorService;

namespace qxcanvas {

// Gives the locator its row for the canvas controller (QXPreviewProtocol), so each document
// window's main view makes its own. Once per locator.
void registerCanvasClasses(QXInjectorService& locator);

} // namespace qxcanvas
