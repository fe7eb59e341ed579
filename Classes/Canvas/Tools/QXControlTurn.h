#pragma once

#include <QtGlobal>

class QXGradientControlProtocol;
class QXRadialGradientControlProtocol;

// An on-canvas control keeps its geometry relative to the shown image. When the image turns
// (a new orientation) under it, these set the geometry the control needs over the turned image
// to stay on the same image points: call them before the control is laid out again.
namespace qxcontrolturn {

// The gradient's band keeps its width in image pixels: its height is relative to the control's
// height, which a quarter turn exchanges with its width.
void turnGradientControl(QXGradientControlProtocol& control, quint64 from, quint64 to);
// The ellipses' radii are relative to the shorter side, which no turn changes.
void turnRadialControl(QXRadialGradientControlProtocol& control, quint64 from, quint64 to);

} // namespace qxcontrolturn
