/*
 * Callback interface that carries a clone-and-stamp overlay's pointer, modifier, zoom and
 * brush-cursor events to whoever implements it; each call passes the reporting view, so one
 * implementer can serve several overlays.
 */
#pragma once

#include <QPointF>

class QInputEvent;
class QXCloneAndStampViewProtocol;

// What the clone-and-stamp overlay reports to the canvas. Points are in the overlay's own
// coordinates (y-up, as every canvas overlay); pressure 0…1.
class QXCloneAndStampViewDelegate {
public:
    // Virtual, so that deleting an implementer through this interface runs its own destructor.
    virtual ~QXCloneAndStampViewDelegate() = default;
    virtual void viewChooseClonePoint(QXCloneAndStampViewProtocol& view, const QPointF& point) = 0;
    virtual void viewChooseStampPoint(QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure) = 0;
    virtual void viewBeginDrawAtPoint(QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure) = 0;
    virtual void viewDrawToPoint(QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure) = 0;
    virtual void viewEndDrawAtPoint(QXCloneAndStampViewProtocol& view, const QPointF& point) = 0;
    virtual void viewMoveToPoint(QXCloneAndStampViewProtocol& view, const QPointF& point) = 0;
    virtual void viewOptionFlagDidChange(QXCloneAndStampViewProtocol& view, bool pressed) = 0;
    virtual void viewSmartZoom(QXCloneAndStampViewProtocol& view, QInputEvent* event) = 0;
    virtual void viewDidHideBrushCursor(QXCloneAndStampViewProtocol& view) = 0;
    // The one report with an empty body: an implementer may leave it out, while leaving out any
    // other keeps its class abstract.
    virtual void viewDidShowBrushCursor(QXCloneAndStampViewProtocol&) { }
};
