#pragma once

#include <QColor>
#include <QImage>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QGraphicsItem;
class QPainter;
class QXBasicAnimation;
class QXLayerItem;

// One node of the canvas's layer tree, with the geometry the canvas code is written for:
// `bounds` in the layer's own coordinates, a `position` in its superlayer's coordinates at
// which the anchor point (unit coordinates of the bounds) sits, and a `transform` applied
// about that point. All coordinates are y-up; the image view flips once where the tree
// meets the widget. The model values are what code reads and sets, and setting them never
// animates; what is on screen (the presented values) follows at once unless an explicit
// animation runs on that key. A layer does not own its sublayers (the image view does), so
// it can be detached and attached again; it draws through a QGraphicsItem of its own.
class QXLayer {
public:
    enum class Filter { Linear, Nearest };

    QXLayer();
    virtual ~QXLayer();
    QXLayer(const QXLayer&) = delete;
    QXLayer& operator=(const QXLayer&) = delete;

    // Geometry (model values).
    QRectF bounds() const { return m_bounds; }
    virtual void setBounds(const QRectF& bounds);
    QPointF position() const { return m_position; }
    void setPosition(const QPointF& position);
    QPointF anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(const QPointF& anchorPoint);
    QTransform transform() const { return m_transform; }
    void setTransform(const QTransform& transform);
    // The bounding box of the bounds in the superlayer; setting it keeps the transform and
    // the anchor point and chooses bounds size and position to match (a quarter turn swaps
    // the sides).
    QRectF frame() const;
    void setFrame(const QRectF& frame);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks);
    double contentsScale() const { return m_contentsScale; }
    void setContentsScale(double scale) { m_contentsScale = scale; }

    // Contents: an image stretched into the bounds, top row at the top, in the screen's sRGB.
    QImage contents() const { return m_contents; }
    void setContents(const QImage& contents);
    // `image` as the screen takes it: the painter ignores colour spaces, so a picture in
    // another space (the linear working space of 16-bit renders) is converted to sRGB.
    static QImage inDisplaySpace(const QImage& image);
    // Whether drawing the layer covers its bounds with opaque pixels, so that nothing beneath
    // them shows; false where that is not known before the layer is drawn.
    virtual bool drawsOpaqueBounds() const;
    Filter magnificationFilter() const { return m_magnificationFilter; }
    void setMagnificationFilter(Filter filter);
    Filter minificationFilter() const { return m_minificationFilter; }
    void setMinificationFilter(Filter filter);

    // Shadow, drawn from the shadow path only (a rectangle in the layer's coordinates).
    void setShadowColor(const QColor& color) { m_shadowColor = color; }
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowOpacity(double opacity);
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowRadius(double radius);
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowOffset(const QSizeF& offset);
    QSizeF shadowOffset() const { return m_shadowOffset; }
    void setShadowPath(const std::optional<QRectF>& path);
    std::optional<QRectF> shadowPath() const { return m_shadowPath; }

    // The tree. Adding a layer that has a superlayer moves it.
    QXLayer* superlayer() const { return m_superlayer; }
    const std::vector<QXLayer*>& sublayers() const { return m_sublayers; }
    void addSublayer(QXLayer* layer);
    // Below `sibling` when it is a sublayer, else on top.
    void insertSublayerBelow(QXLayer* layer, QXLayer* sibling);
    void removeFromSuperlayer();

    // Conversions by model values; `other` must share this layer's root.
    QTransform transformToSuperlayer() const;
    QTransform transformToRoot() const;
    QPointF convertPointFromLayer(const QPointF& point, const QXLayer* other) const;
    QPointF convertPointToLayer(const QPointF& point, const QXLayer* other) const;
    // Bounding boxes of the converted corners.
    QRectF convertRectFromLayer(const QRectF& rect, const QXLayer* other) const;
    QRectF convertRectToLayer(const QRectF& rect, const QXLayer* other) const;
    // `m`'s affine map of a point (x' = m11·x + m21·y + dx, y' = m12·x + m22·y + dy).
    static QPointF apply(const QTransform& m, const QPointF& point) { return m.map(point); }
    // Draws an image stretched into the y-up rectangle `target`, top row at the top.
    static void drawImageFlipped(QPainter& painter, const QImage& image, const QRectF& target, const QRectF& source,
                                 bool smooth);
    // Fills `rect` with `color` (not antialiased) as the raster engine would, in bands of device
    // rows: each fill of many rows is handed to the engine's threads, whose start costs far
    // more than the rows of a thin strip.
    static void fillRectInBands(QPainter& painter, const QRectF& rect, const QColor& color);

    // Drawing. A layer without contents draws through `drawInContext` each time it is shown.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const QRectF& rect);
    // Draws `drawInContext` once into an image of the bounds at the contents scale, which
    // becomes the contents (a synchronous redraw).
    void displayNow();
    virtual void drawInContext(QPainter& painter, const QRectF& clip);
    // Draws this layer in place of `drawInContext` while set (the image view for its image layers).
    std::function<void(QXLayer&, QPainter&, const QRectF&)> drawDelegate;

    // Explicit animations, one per key; a new one replaces the running one (which then ends
    // unfinished). The presented value follows the animation and returns to the model value
    // when it ends.
    virtual void addAnimation(const std::shared_ptr<QXBasicAnimation>& animation, const QString& key);
    void removeAnimationForKey(const QString& key);
    void removeAllAnimations();
    QStringList animationKeys() const { return m_animations.keys(); }
    QTransform presentedTransform() const { return m_presentedTransform; }
    QPointF presentedPosition() const { return m_presentedPosition; }
    double presentedOpacity() const { return m_presentedOpacity; }

    // Observers of model changes, called after the change with the old and new values.
    std::function<void(const QRectF& oldBounds, const QRectF& newBounds)> boundsObserver;
    std::function<void(const QTransform& oldTransform, const QTransform& newTransform)> transformObserver;

    QGraphicsItem* graphicsItem() const;
    // The item of the tree's root, placed by its owner; children follow the tree.
    void setRootItemTransform(const QTransform& transform);

protected:
    friend class QXLayerItem;
    virtual void paint(QPainter& painter, const QRectF& exposed);
    // Draws an image stretched into `target`, top row at the top of the y-up rectangle.
    void drawImageUpright(QPainter& painter, const QImage& image, const QRectF& target, const QRectF& source = {}) const;

private:
    bool hasShadow() const;
    void drawShadow(QPainter& painter) const;
    // The contents with the shadow around them, prepared upright at the device's scale; false
    // (nothing drawn) where that picture would be too large.
    bool drawTurnedPicture(QPainter& painter);
    void updateItemTransform();
    void restackSublayers();
    void animationDidProgress(const QString& key, const QVariant& value);
    void animationDidEnd(const QString& key, bool finished);

    QRectF m_bounds;
    QPointF m_position;
    QPointF m_anchorPoint { 0.5, 0.5 };
    QTransform m_transform;
    QTransform m_presentedTransform;
    QPointF m_presentedPosition;
    double m_opacity = 1.0;
    double m_presentedOpacity = 1.0;
    bool m_hidden = false;
    bool m_masksToBounds = false;
    double m_contentsScale = 1.0;
    QImage m_contents;
    Filter m_magnificationFilter = Filter::Linear;
    Filter m_minificationFilter = Filter::Linear;
    QColor m_shadowColor = Qt::black;
    double m_shadowOpacity = 0;
    double m_shadowRadius = 3;
    QSizeF m_shadowOffset { 0, -3 };
    std::optional<QRectF> m_shadowPath;
    // What the turned picture was drawn from.
    struct TurnedPictureKey {
        qint64 contents = 0;
        QRectF bounds;
        QRectF area;
        QSize size;
        QColor shadowColor;
        double shadowOpacity = 0;
        double shadowRadius = 0;
        QSizeF shadowOffset;
        std::optional<QRectF> shadowPath;
        bool operator==(const TurnedPictureKey&) const = default;
    };
    TurnedPictureKey m_turnedPictureKey;
    QImage m_turnedPicture;

    QXLayer* m_superlayer = nullptr;
    std::vector<QXLayer*> m_sublayers;
    QMap<QString, std::shared_ptr<QXBasicAnimation>> m_animations;
    std::unique_ptr<QXLayerItem> m_item;
    bool m_isRoot = false;
    QTransform m_rootTransform;
};

// Moves a layer's anchor point without moving the layer on screen: the position shifts by
// what the transform makes of the anchor's move within the bounds.
void SetAnchorPointAdjustingPosition(QXLayer& layer, const QPointF& anchorPoint);
