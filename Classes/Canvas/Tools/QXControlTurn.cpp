/*
 * Reads a control's tilt and origin, passes them through TurnGradientValues and writes the result
 * back, so that the control follows the turned image. The gradient control also has its relative
 * height rescaled.
 */
#include "Classes/Canvas/Tools/QXControlTurn.h"

#include "Classes/Canvas/Tools/QXGradientControlProtocol.h"
#include "Classes/Canvas/Tools/QXGradientValues.h"
#include "Classes/Canvas/Tools/QXRadialGradientControlProtocol.h"

#include <QWidget>

namespace qxcontrolturn {

void turnGradientControl(QXGradientControlProtocol& control, quint64 from, quint64 to)
{
    const QPointF origin = control.relativeOrigin();
    // Nothing placed yet: nothing to carry over.
    if (from == to || origin.x() > 1 || origin.y() > 1)
        return;
    const QXGradientValues turned = TurnGradientValues(from, to, { control.tilt(), origin.x(), origin.y() });
    const QSize size = control.view()->size();
    // Needs the view's size from before the turn. In an 800 by 600 view a height of 0.5 is 300
    // pixels; it becomes 0.5 * 600 / 800 = 0.375, again 300 of the new 800.
    if (OrientationShowsSideways(from) != OrientationShowsSideways(to) && size.width() > 0)
        control.setRelativeHeight(control.relativeHeight() * size.height() / size.width());
    control.setTilt(turned.angle);
    control.setRelativeOrigin({ turned.x, turned.y });
}

void turnRadialControl(QXRadialGradientControlProtocol& control, quint64 from, quint64 to)
{
    if (from == to)
        return;
    const QPointF origin = control.relativeOrigin();
    const QXGradientValues turned = TurnGradientValues(from, to, { control.tilt(), origin.x(), origin.y() });
    control.setTilt(turned.angle);
    control.setRelativeOrigin({ turned.x, turned.y });
}

} // namespace qxcontrolturn
