#pragma once

#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>

class QWidget;

// The clone overlay's source marker when a companion shows it instead of the overlay (the
// standalone application's second cursor). The overlay forwards what the marker depends
// on; points are in the overlay's y-up coordinates. A build that installs no factory has
// the overlay draw the marker itself.
class QXCloneMarkerProtocol {
public:
    using Factory = std::function<std::unique_ptr<QXCloneMarkerProtocol>(QWidget* view)>;

    virtual ~QXCloneMarkerProtocol() = default;
    virtual void setMode(quint64 mode) = 0;
    virtual void setClonePoint(const QPointF& point) = 0;
    virtual void setStampPoint(const QPointF& point) = 0;
    virtual void setCurrentPosition(const QPointF& point) = 0;
    virtual void setWorkingRegion(const QRectF& region) = 0;
    virtual void setForceHideEchopin(bool hide) = 0;
    virtual void setOptionPressed(bool pressed) = 0;
    virtual void setPopoverShown(bool shown) = 0;
    // Visibility, cursor or mouse-up changes.
    virtual void adjustEchopinVisibility() = 0;

    static void setFactory(Factory factory) { factoryStorage() = std::move(factory); }
    // Nothing when no factory is installed.
    static std::unique_ptr<QXCloneMarkerProtocol> make(QWidget* view)
    {
        return factoryStorage() ? factoryStorage()(view) : nullptr;
    }

private:
    static Factory& factoryStorage()
    {
        static Factory factory;
        return factory;
    }
};
