#pragma once

#include <QPixmap>
#include <QPoint>

class QWidget;

// Cursors larger than the desktop's cursor plane (brush rings at big sizes) are
// painted by the application: the system cursor is hidden over the view and a
// mouse-transparent overlay on the window draws the image at the pointer.
// Smaller images become ordinary cursors.
class QXLargeCursor {
public:
    // The largest cursor image the system shows reliably, in device pixels
    // (X11 and most Wayland compositors stop at 64). ZEVRANE_MAX_CURSOR_SIZE overrides it.
    static int systemCursorSizeLimit();

    static void setCursor(QWidget* view, const QPixmap& image, QPoint hotSpot);
    // Back to the view's inherited cursor; removes the overlay.
    static void unsetCursor(QWidget* view);

    // The overlay of the view while a large cursor is set, for tests; nullptr otherwise.
    static QWidget* overlayForView(QWidget* view);
};
