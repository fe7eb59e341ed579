#pragma once

#include "Classes/Canvas/ImageView/Layers/QXLayer.h"
#include "Frameworks/QXClasses/QXTCropDescription.h"
#include "QXCore/Helpers/RTRect.h"

#include <QColor>
#include <QImage>
#include <QTransform>

#include <memory>
#include <optional>

class QTimer;
class QXOriginalImageLayer;

// The crop overlay drawn over the uncropped image in crop mode: the crop rectangle as
// fractions of the image, its turn, proportion and guides, and the state of a drag (side under
// the pointer, where the drag began and last was). The frame stays upright and centred at the
// image's fit scale: the original image layer turns and moves under it. All points are in this
// layer's coordinates (the rotating layer's size, y up).
class QXCropLayer : public QXLayer {
public:
    QXCropLayer();
    ~QXCropLayer() override;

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
    double savedRotation() const { return m_savedRotation; }
    QRectF savedRelativeRect() const { return m_savedRelativeRect; }
    double dashPhase() const { return m_dashPhase; }
    const std::optional<RTRect>& sessionRect() const { return m_sessionRect; }

    void saveRotationAndRelativeRect();
    // A fresh rectangle of the state saved at the drag's start, in the pixels of `bounds`.
    RTRect sessionRectWithBounds(const QRectF& bounds) const;
    // The frame in this layer's points: the crop at the fit scale, centred.
    QRectF boundsInOriginalImageLayer(const QXOriginalImageLayer& original) const;
    // One drag event at `location`: inside moves the image under the frame, the band resizes
    // the sides it touches (the centred frame grows both ways, so twice the pointer's way),
    // between 20 and 150 points outside turns at half the pointer's angular speed within ±45°.
    QXTCropDescription dragForLocation(const QPointF& location, const QXOriginalImageLayer& original);
    // Takes the rectangle of the last drag (once the canvas accepted its description).
    void applyCurrentDescription();
    // Takes a rotated rectangle in the pixels of an image of `size`; `maxSize` {0, 0} caps nothing.
    void updateSessionRect(const RTRect& rect, const QSizeF& size, const QSizeF& maxSize = QSizeF(0, 0));

    // The original image layer drawn under the frame (for painting the shade and frame).
    void setOriginalImageLayer(const QXOriginalImageLayer* layer) { m_original = layer; }

    // Draws the overlay into `painter` (this layer's y-up coordinates) and asks for the next
    // frame of the marching dashes; `exposed` is the part being painted (null: all of it).
    void drawGrid(QPainter& painter, const QXOriginalImageLayer& original, const QRectF& exposed = {});
    // The handle length for a side of `side` points.
    static double handleLength(double side);

    static QColor frameThumbColor() { return QColor(255, 255, 255); }
    static QColor frameLineColor() { return QColor(255, 255, 255, 191); }
    static QColor frameLineShadowColor() { return QColor(0, 0, 0, 128); }
    static QColor innerGridLineColor() { return QColor(255, 255, 255, 107); }
    static QColor innerGridLineShadowColor() { return QColor(0, 0, 0, 64); }
    static constexpr double kDimAlpha = 0.52;

protected:
    void paint(QPainter& painter, const QRectF& exposed) override;

private:
    void loopDrawing();
    void drawGridFrame(QPainter& painter, const QRectF& l) const;
    void drawInnerGrid(QPainter& painter, const QRectF& l) const;
    void drawNarrowInnerGrid(QPainter& painter, const QRectF& l) const;
    void drawOuterFrameForRect(QPainter& painter, const QRectF& l) const;
    // The grid and the handles around `l`: drawn once into a picture of the device pixels and
    // copied from it while they stay where they are (a turning drag keeps the frame), since
    // the raster engine draws thin lines slowly. `exposed` is what the paint renews.
    void drawGuides(QPainter& painter, const QRectF& l, const QRectF& exposed);
    void drawGuideLines(QPainter& painter, const QRectF& l) const;
    // The dashed frame's band around `l`, the only part the dashes' next frame changes.
    void setNeedsDisplayOfDashes();

    // What the guides' picture was drawn for.
    struct GuidesKey {
        QRectF lines;
        bool narrow = false;
        quint64 guidesType = 0;
        double contentsScale = 1;
        QTransform device;
        bool operator==(const GuidesKey&) const = default;
    };

    QRectF m_relativeRect { 0, 0, 1, 1 };
    double m_rotation = 0;
    QSizeF m_aspectRatio = QXAspectRatioFreeform;
    quint64 m_guidesType = 0;
    bool m_isAdjustingRotation = false;
    quint64 m_activeSide = 0;
    QPointF m_startDragLocation;
    QPointF m_prevDragLocation;
    QRectF m_savedRelativeRect { 0, 0, 1, 1 };
    double m_savedRotation = 0;
    std::optional<RTRect> m_sessionRect;
    QSizeF m_originalSize;
    double m_dashPhase = 0;
    std::unique_ptr<QTimer> m_loop;
    const QXOriginalImageLayer* m_original = nullptr;
    std::optional<GuidesKey> m_lastGuides;
    QImage m_guidesPicture;
    QPoint m_guidesOrigin; // device pixels
    QRectF m_dashedFrame; // this layer's points, as last drawn
};
