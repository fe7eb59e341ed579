#pragma once

class QXInjectorService;

namespace qxcanvas {

// Gives the locator its rows for the canvas controller (QXPreviewProtocol), the EXIF strip
// (QXImageInfoProtocol) and the histogram panel (QXHistogramProtocol), so each document window
// makes its own. Once per locator.
void registerCanvasClasses(QXInjectorService& locator);

} // namespace qxcanvas
