#pragma once

#include <QPointF>
#include <QRectF>

class QWidget;
class QXCloneAndStampViewDelegate;

// The clone-and-stamp overlay the canvas lays over the image in mode 3 (the tools area makes
// it: locator row for this protocol). Points and the working region are in the overlay's
// coordinates, y-up with the origin at its bottom left. Modes: 0 no source chosen, 1 source
// chosen (a brush preview follows the pointer), 2 stamping.
class QXCloneAndStampViewProtocol {
public:
    virtual ~QXCloneAndStampViewProtocol() = default;
    virtual QWidget* view() = 0;
    virtual quint64 mode() const = 0;
    virtual void setMode(quint64 mode) = 0;
    virtual QPointF clonePoint() const = 0;
    virtual void setClonePoint(const QPointF& point) = 0;
    virtual QPointF stampPoint() const = 0;
    virtual void setStampPoint(const QPointF& point) = 0;
    virtual double brushRadius() const = 0;
    virtual void setBrushRadius(double radius) = 0;
    virtual double softness() const = 0;
    virtual void setSoftness(double softness) = 0;
    virtual void setOpacity(double opacity) = 0;
    virtual void setEraseMode(bool eraseMode) = 0;
    virtual void setWorkingRegion(const QRectF& region) = 0;
    virtual void showBrushCursor() = 0;
    virtual QPointF currentPosition() const = 0;
    virtual bool isOptionPressed() const = 0;
    virtual void setDelegate(QXCloneAndStampViewDelegate* delegate) = 0;
    // Hides the second (source) cursor while the canvas zooms.
    virtual void setForceHideEchopin(bool) { }
};
