#pragma once

#include "Classes/Canvas/ImageView/Layers/QXLayer.h"
#include "Frameworks/QXClasses/QXTCropDescription.h"

#include <optional>

class QXOriginalImageLayer;
class RTRect;

// The crop overlay drawn over the uncropped image in crop mode: the crop rectangle as
// fractions of the original image layer's original bounds, its turn, proportion and guides,
// and the state of a drag (side under the pointer, where the drag began and last was).
// The frame stays upright and centred: the original image layer turns and moves under it.
class QXCropLayer : public QXLayer {
public:
    QRectF relativeRect() const { return m_relativeRect; }
    void setRelativeRect(const QRectF& rect) { m_relativeRect = rect; }
    double rotation() const { return m_rotation; }
    void setRotation(double radians) { m_rotation = radians; }
    QSizeF aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(const QSizeF& ratio) { m_aspectRatio = ratio; }
    quint64 guidesType() const { return m_guidesType; }
    void setGuidesType(quint64 type) { m_guidesType = type; }
    bool isAdjustingRotation() const { return m_isAdjustingRotation; }
    void setIsAdjustingRotation(bool adjusting) { m_isAdjustingRotation = adjusting; }
    quint64 activeSide() const { return m_activeSide; }
    void setActiveSide(quint64 side) { m_activeSide = side; }
    QPointF startDragLocation() const { return m_startDragLocation; }
    void setStartDragLocation(const QPointF& p) { m_startDragLocation = p; }
    QPointF prevDragLocation() const { return m_prevDragLocation; }
    void setPrevDragLocation(const QPointF& p) { m_prevDragLocation = p; }

    void saveRotationAndRelativeRect();
    // The crop frame in this layer's coordinates, as the original image layer shows it.
    QRectF boundsInOriginalImageLayer(const QXOriginalImageLayer& original) const;
    // The description a drag to `location` (this layer's coordinates) makes of the saved
    // state, by the active side: inside moves the image under the frame, the band resizes
    // the sides it touches, outside turns; constrained to the image with a 50-pixel minimum.
    QXTCropDescription dragForLocation(const QPointF& location, const QXOriginalImageLayer& original);
    // Takes the description of the last drag.
    void applyCurrentDescription();
    // Takes a rotated rectangle in original pixels (`size` the original bounds' size).
    void updateSessionRect(const RTRect& rect, const QSizeF& size, const QSizeF& maxSize);

    // The original image layer drawn under the frame (for painting the shade and frame).
    void setOriginalImageLayer(const QXOriginalImageLayer* layer) { m_original = layer; }

protected:
    void paint(QPainter& painter, const QRectF& exposed) override;

private:
    QRectF m_relativeRect { 0, 0, 1, 1 };
    double m_rotation = 0;
    QSizeF m_aspectRatio = QXAspectRatioFreeform;
    quint64 m_guidesType = 0;
    bool m_isAdjustingRotation = false;
    quint64 m_activeSide = 64;
    QPointF m_startDragLocation;
    QPointF m_prevDragLocation;
    QRectF m_savedRelativeRect { 0, 0, 1, 1 };
    double m_savedRotation = 0;
    std::optional<QXTCropDescription> m_current;
    const QXOriginalImageLayer* m_original = nullptr;
};
