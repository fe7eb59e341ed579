#pragma once

#include <QPointF>
#include <QRectF>

#include <functional>

class QWidget;

// The sun-rays origin control of mode 1009 (the tools area makes it: locator row for this
// protocol). It covers the canvas; `imageBounds` is the visible image inside it, and the origin
// is relative to the shown image (0…1, y-up).
class QXSunLightRaysControlProtocol {
public:
    // Low-resolution flag, relative origin x and y.
    using Callback = std::function<void(bool lowRes, double x, double y)>;

    virtual ~QXSunLightRaysControlProtocol() = default;
    virtual QWidget* view() = 0;
    virtual void setCallback(Callback callback) = 0;
    virtual QPointF relativeOrigin() const = 0;
    virtual void setRelativeOrigin(const QPointF& origin) = 0;
    virtual void setImageBounds(const QRectF& bounds) = 0;
};
