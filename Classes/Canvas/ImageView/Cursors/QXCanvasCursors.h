#pragma once

#include <QCursor>
#include <QImage>
#include <QPointF>
#include <QSizeF>

class QWidget;

// The canvas's cursors: brush rings at the brush's real diameter, turned resize, rotate and
// rescale cursors, the crop cursors with a size popup, the picker. Made anew at each request.
namespace qxcursors {

enum BrushCursorType { BrushPlain = 0, BrushMinus = 1, BrushPlus = 2, BrushAdjust = 3 };

// The cursor pictures by name ("leftright_cursor", "gr_rotate_icon", "cursor-resize-n", …).
QImage imageNamed(const QString& name);

QImage brushCursorImage(double diameter, double softness, int cursorType);
QCursor brushCursorWithDiameter(double diameter, double softness, int cursorType);
QCursor brushCursorWithDiameter(double diameter, double softness, bool erase, bool showsAdjustArrows);

QCursor cursorWithImageName(const QString& name, double radians);
QCursor leftRightCursor(double radians);
QCursor rotationCursor(double radians);
QCursor resizingCursor(double radians);
QCursor rescalingCursor(double radians);
QCursor rotationCursorWithImageName(const QString& name);
// The fixed rotation cursor beyond the edges of a crop side value; the arrow without one.
QCursor rotationCursorForSide(quint64 side);
QCursor polygonalCursor();
QCursor pickerCursor();

QImage popupWithSize(const QSizeF& size);
// `cursor` with the crop size beside it, away from the edge being dragged; unchanged for
// sides 0, 2 and 64.
QCursor cursorByAddingSizePopup(const QCursor& cursor, const QSizeF& size, quint64 side);

bool sameCursor(const QCursor& a, const QCursor& b);
// Sets a cursor on `view`; one larger than the system shows is painted by the application.
void setCursorForView(QWidget* view, const QCursor& cursor);
// The same, only while the frontmost window under the pointer at `globalPosition` is the view's
// own: another window in front keeps its cursor. Answers whether it was set.
bool qxSetForView(const QCursor& cursor, QWidget* view, const QPointF& globalPosition);

} // namespace qxcursors
