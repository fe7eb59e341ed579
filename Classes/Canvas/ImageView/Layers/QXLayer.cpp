/*
 * Builds a tree of layers on top of QGraphicsItem, one item for each layer. A layer holds model
 * values, which the setters change and the coordinate conversions use, and presented values, which
 * its item shows; the two differ only while an animation runs. An animation's progress goes into
 * the presented values through animationDidProgress, and animationDidEnd sets them back to the
 * model. Drawing enters through the item's paint and goes on to QXLayer::paint, which chooses
 * between stored contents, the draw delegate and drawInContext. Layers do not own their sublayers.
 */
#include "Classes/Canvas/ImageView/Layers/QXLayer.h"

#include "Classes/Canvas/ImageView/Layers/QXBasicAnimation.h"

#include <QColorSpace>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

// The item that shows one layer; its geometry is the layer's presented geometry.
class QXLayerItem : public QGraphicsItem {
public:
    explicit QXLayerItem(QXLayer& layer)
        : m_layer(layer)
    {
        // Without this flag Qt sets exposedRect to the whole bounding rectangle, and paint could
        // not limit drawing to the part that needs it.
        setFlag(ItemUsesExtendedStyleOption);
    }
    QRectF boundingRect() const override
    {
        const QRectF b = m_layer.bounds();
        if (m_layer.shadowOpacity() <= 0 || !m_layer.shadowPath())
            return b;
        // The reach is the same on all four sides, so the larger offset counts for both axes:
        // radius 6 with offset (0, -3) gives a margin of 9.
        const double margin = m_layer.shadowRadius() + std::max(std::abs(m_layer.shadowOffset().width()),
                                                                std::abs(m_layer.shadowOffset().height()));
        return b.united(m_layer.shadowPath()->adjusted(-margin, -margin, margin, margin));
    }
    // The shadow is left out on purpose of hit testing and clipping: both go by this shape, so
    // they end at the bounds.
    QPainterPath shape() const override
    {
        QPainterPath path;
        path.addRect(m_layer.bounds());
        return path;
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override
    {
        m_layer.paint(*painter, option ? option->exposedRect : boundingRect());
    }
    using QGraphicsItem::prepareGeometryChange;

private:
    // The layer owns this item through m_item, so the reference holds for as long as the item
    // exists.
    QXLayer& m_layer;
};

QXLayer::QXLayer()
    : m_item(std::make_unique<QXLayerItem>(*this))
{
}

// Takes the layer out of everything that points at it. Sublayers survive, without a superlayer and
// outside the scene.
QXLayer::~QXLayer()
{
    for (const auto& animation : std::as_const(m_animations)) {
        // Disconnecting comes before stop(), so no signal reaches a layer that is being destroyed;
        // the completion handlers are not called here.
        QObject::disconnect(animation.get(), nullptr, nullptr, nullptr);
        animation->stop();
    }
    m_animations.clear();
    for (QXLayer* sublayer : m_sublayers) {
        sublayer->m_superlayer = nullptr;
        // A QGraphicsItem deletes its child items, but each of these belongs to its own layer.
        // Left attached, they would be deleted twice.
        sublayer->m_item->setParentItem(nullptr);
        if (QGraphicsScene* scene = sublayer->m_item->scene())
            scene->removeItem(sublayer->m_item.get());
    }
    m_sublayers.clear();
    removeFromSuperlayer();
    if (QGraphicsScene* scene = m_item->scene())
        scene->removeItem(m_item.get());
}

QGraphicsItem* QXLayer::graphicsItem() const
{
    return m_item.get();
}

// From here on the item shows this transform alone; position, anchor point and transform no longer
// affect it.
void QXLayer::setRootItemTransform(const QTransform& transform)
{
    m_isRoot = true;
    m_rootTransform = transform;
    updateItemTransform();
}

void QXLayer::setBounds(const QRectF& bounds)
{
    if (bounds == m_bounds)
        return;
    const QRectF old = m_bounds;
    // Qt has to hear of the change while boundingRect() still returns the old rectangle, or its
    // scene index goes stale. The observer is called last, when the item already has its new
    // geometry.
    m_item->prepareGeometryChange();
    m_bounds = bounds;
    updateItemTransform();
    m_item->update();
    if (boundsObserver)
        boundsObserver(old, bounds);
}

void QXLayer::setPosition(const QPointF& position)
{
    if (position == m_position)
        return;
    m_position = position;
    // A running animation keeps control of what is shown. The new model value appears when the
    // animation ends.
    if (!m_animations.contains(QStringLiteral("position")))
        m_presentedPosition = position;
    updateItemTransform();
}

void QXLayer::setAnchorPoint(const QPointF& anchorPoint)
{
    if (anchorPoint == m_anchorPoint)
        return;
    m_anchorPoint = anchorPoint;
    updateItemTransform();
}

void QXLayer::setTransform(const QTransform& transform)
{
    if (transform == m_transform)
        return;
    const QTransform old = m_transform;
    m_transform = transform;
    if (!m_animations.contains(QStringLiteral("transform")))
        m_presentedTransform = transform;
    updateItemTransform();
    // The observer hears of model changes only, at once even during an animation, and not of the
    // animated steps in between.
    if (transformObserver)
        transformObserver(old, transform);
}

QTransform QXLayer::transformToSuperlayer() const
{
    const QPointF anchor(m_bounds.x() + m_anchorPoint.x() * m_bounds.width(),
                         m_bounds.y() + m_anchorPoint.y() * m_bounds.height());
    // Qt applies the factors from left to right: the anchor goes to the origin, the transform acts
    // around it, and the result moves to the position. Bounds of 100 × 50 with anchor (0.5, 0.5),
    // position (200, 100) and no transform put the corner (0, 0) at (150, 75).
    return QTransform::fromTranslate(-anchor.x(), -anchor.y()) * m_transform
        * QTransform::fromTranslate(m_position.x(), m_position.y());
}

QTransform QXLayer::transformToRoot() const
{
    QTransform result;
    // The loop stops at the layer without a superlayer, so that layer's own transform is not part
    // of the result.
    for (const QXLayer* layer = this; layer && layer->m_superlayer; layer = layer->m_superlayer)
        result = result * layer->transformToSuperlayer();
    return result;
}

// The map from `from`'s coordinates to `to`'s through their common root (nullptr: the root).
static QTransform mapBetween(const QXLayer* from, const QXLayer* to)
{
    const QTransform fromRoot = from ? from->transformToRoot() : QTransform();
    const QTransform toRoot = to ? to->transformToRoot() : QTransform();
    // Up from one layer to the root, then down to the other. For a matrix that cannot be inverted,
    // such as a zero scale, Qt returns the identity, and the result stays in root coordinates.
    return fromRoot * toRoot.inverted();
}

QPointF QXLayer::convertPointFromLayer(const QPointF& point, const QXLayer* other) const
{
    return mapBetween(other, this).map(point);
}

QPointF QXLayer::convertPointToLayer(const QPointF& point, const QXLayer* other) const
{
    return mapBetween(this, other).map(point);
}

QRectF QXLayer::convertRectFromLayer(const QRectF& rect, const QXLayer* other) const
{
    return mapBetween(other, this).mapRect(rect);
}

QRectF QXLayer::convertRectToLayer(const QRectF& rect, const QXLayer* other) const
{
    return mapBetween(this, other).mapRect(rect);
}

QRectF QXLayer::frame() const
{
    // For a turned layer this is the bounding box of the turned bounds, and it goes by the model,
    // not by a running animation.
    return transformToSuperlayer().mapRect(m_bounds);
}

void QXLayer::setFrame(const QRectF& frame)
{
    // Bounds whose transformed bounding box has the frame's size: |A|·(w, h) = frame size.
    const double a = std::abs(m_transform.m11()), b = std::abs(m_transform.m12());
    const double c = std::abs(m_transform.m21()), d = std::abs(m_transform.m22());
    // Solves a·w + c·h = frame width and b·w + d·h = frame height. A quarter turn has a = d = 0
    // and b = c = 1, so det = -1 and a 300 × 200 frame gives bounds of 200 × 300. At 45 degrees
    // all four are equal and det is 0: no single answer exists, and the frame's size is taken as
    // it is.
    const double det = a * d - c * b;
    double w = frame.width(), h = frame.height();
    if (std::abs(det) > 1e-9) {
        w = (d * frame.width() - c * frame.height()) / det;
        h = (a * frame.height() - b * frame.width()) / det;
    }
    const QRectF newBounds(m_bounds.topLeft(), QSizeF(w, h));
    // The position that puts the new bounds' box at the frame's origin; placed first, so that
    // observers of the bounds see the final geometry.
    const QPointF anchor(newBounds.x() + m_anchorPoint.x() * w, newBounds.y() + m_anchorPoint.y() * h);
    // The box is computed as if the position were (0, 0), so its distance from the frame's origin
    // is the position itself.
    const QRectF box = (QTransform::fromTranslate(-anchor.x(), -anchor.y()) * m_transform).mapRect(newBounds);
    setPosition(frame.topLeft() - box.topLeft());
    setBounds(newBounds);
}

void QXLayer::setHidden(bool hidden)
{
    m_hidden = hidden;
    m_item->setVisible(!hidden);
}

void QXLayer::setOpacity(double opacity)
{
    m_opacity = opacity;
    if (!m_animations.contains(QStringLiteral("opacity"))) {
        m_presentedOpacity = opacity;
        m_item->setOpacity(opacity);
    }
}

void QXLayer::setMasksToBounds(bool masks)
{
    m_masksToBounds = masks;
    // Both flags clip to shape(), which is the bounds, so a masking layer cuts off its own shadow
    // along with its sublayers.
    m_item->setFlag(QGraphicsItem::ItemClipsChildrenToShape, masks);
    m_item->setFlag(QGraphicsItem::ItemClipsToShape, masks);
}

void QXLayer::setContents(const QImage& contents)
{
    if (contents.isNull() && m_contents.isNull())
        return;
    // Colours are converted before the pixel format is judged, because the conversion may return
    // an image in another format.
    const QImage shown = inDisplaySpace(contents);
    // Kept in the raster engine's own format, so each frame draws without converting; a picture
    // without alpha stays opaque (what lies beneath it need not be painted).
    const bool fast
        = shown.format() == QImage::Format_ARGB32_Premultiplied || shown.format() == QImage::Format_RGB32;
    m_contents = shown.isNull() || fast ? shown
        : shown.convertToFormat(shown.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    m_item->update();
}

bool QXLayer::drawsOpaqueBounds() const
{
    // The contents are stretched over the bounds (the turned picture holds them the same way).
    return !m_contents.isNull() && !m_contents.hasAlphaChannel();
}

QImage QXLayer::inDisplaySpace(const QImage& image)
{
    const QColorSpace space = image.colorSpace();
    // An image without a valid colour space is shown with its numbers unchanged, as is one already
    // in sRGB.
    if (image.isNull() || !space.isValid()
        || (space.primaries() == QColorSpace::Primaries::SRgb
            && space.transferFunction() == QColorSpace::TransferFunction::SRgb))
        return image;
    return image.convertedToColorSpace(QColorSpace(QColorSpace::SRgb));
}

void QXLayer::setMagnificationFilter(Filter filter)
{
    if (filter == m_magnificationFilter)
        return;
    m_magnificationFilter = filter;
    m_item->update();
}

void QXLayer::setMinificationFilter(Filter filter)
{
    if (filter == m_minificationFilter)
        return;
    m_minificationFilter = filter;
    m_item->update();
}

void QXLayer::setShadowOpacity(double opacity)
{
    // The item's bounding rectangle depends on whether the opacity is above 0, and on the radius,
    // offset and path in the setters below, so each of them announces the change before making it.
    m_item->prepareGeometryChange();
    m_shadowOpacity = opacity;
}

void QXLayer::setShadowRadius(double radius)
{
    m_item->prepareGeometryChange();
    m_shadowRadius = radius;
}

void QXLayer::setShadowOffset(const QSizeF& offset)
{
    m_item->prepareGeometryChange();
    m_shadowOffset = offset;
}

void QXLayer::setShadowPath(const std::optional<QRectF>& path)
{
    m_item->prepareGeometryChange();
    m_shadowPath = path;
}

void QXLayer::addSublayer(QXLayer* layer)
{
    insertSublayerBelow(layer, nullptr);
}

void QXLayer::insertSublayerBelow(QXLayer* layer, QXLayer* sibling)
{
    if (!layer || layer == this)
        return;
    if (layer->m_superlayer)
        layer->removeFromSuperlayer();
    // The search has to follow the removal above, which may have changed this same list. A null
    // sibling, or one that is not in the list, gives end(), so the layer goes on top.
    auto at = std::find(m_sublayers.begin(), m_sublayers.end(), sibling);
    m_sublayers.insert(at, layer);
    layer->m_superlayer = this;
    layer->m_item->setParentItem(m_item.get());
    restackSublayers();
}

void QXLayer::removeFromSuperlayer()
{
    if (!m_superlayer)
        return;
    auto& siblings = m_superlayer->m_sublayers;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_superlayer = nullptr;
    m_item->setParentItem(nullptr);
    // An item without a parent stays in its scene as a top-level item and would go on showing, so
    // it is taken out as well. The siblings need no restacking: their z values keep their order
    // despite the gap.
    if (QGraphicsScene* scene = m_item->scene())
        scene->removeItem(m_item.get());
}

void QXLayer::restackSublayers()
{
    // The list runs from back to front, and Qt stacks sibling items by z value, so the index
    // serves as z.
    for (size_t i = 0; i < m_sublayers.size(); ++i)
        m_sublayers[i]->m_item->setZValue(double(i));
}

void QXLayer::updateItemTransform()
{
    if (m_isRoot) {
        m_item->setTransform(m_rootTransform);
        return;
    }
    const QPointF anchor(m_bounds.x() + m_anchorPoint.x() * m_bounds.width(),
                         m_bounds.y() + m_anchorPoint.y() * m_bounds.height());
    // The same product as transformToSuperlayer, but with the presented values. During an
    // animation the item can therefore stand elsewhere than frame() and the conversions say.
    m_item->setTransform(QTransform::fromTranslate(-anchor.x(), -anchor.y()) * m_presentedTransform
                         * QTransform::fromTranslate(m_presentedPosition.x(), m_presentedPosition.y()));
}

void QXLayer::setNeedsDisplay()
{
    m_item->update();
}

void QXLayer::setNeedsDisplayInRect(const QRectF& rect)
{
    m_item->update(rect);
}

// Draws the layer once into an image of its own, which paint then shows in place of calling the
// delegate or drawInContext each time. Later changes in what they draw need another call.
void QXLayer::displayNow()
{
    // Rounding up keeps a partly covered last pixel: 100.3 points at a scale of 2 need 201 pixels.
    const QSize size(int(std::ceil(m_bounds.width() * m_contentsScale)),
                     int(std::ceil(m_bounds.height() * m_contentsScale)));
    if (size.isEmpty()) {
        setContents({});
        return;
    }
    QImage backing(size, QImage::Format_ARGB32_Premultiplied);
    backing.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is handed on. With bounds 50 high at a
        // scale of 2, layer y = 0 lands on row 100 and y = 50 on row 0.
        QPainter painter(&backing);
        // Image rows run down, the layer's y runs up: flip once here.
        painter.translate(0, size.height());
        painter.scale(m_contentsScale, -m_contentsScale);
        painter.translate(-m_bounds.x(), -m_bounds.y());
        if (drawDelegate)
            drawDelegate(*this, painter, m_bounds);
        else
            drawInContext(painter, m_bounds);
    }
    // The image is already in the premultiplied format that setContents would convert to, so it is
    // stored directly.
    m_contents = backing;
    m_item->update();
}

void QXLayer::drawInContext(QPainter&, const QRectF&) { }

void QXLayer::drawImageUpright(QPainter& painter, const QImage& image, const QRectF& target, const QRectF& source) const
{
    if (image.isNull() || target.isEmpty())
        return;
    const QRectF from = source.isEmpty() ? QRectF(image.rect()) : source;
    const QTransform world = painter.worldTransform();
    // Screen pixels per image pixel along the image's width; hypot gives the length of the x axis,
    // so a turn does not count. A 1000-pixel image on a 500-point target under a scale of 4 gives
    // 2 and is magnified; exactly 1 uses the minification filter.
    const double onScreen = std::hypot(world.m11(), world.m12()) * target.width() / from.width();
    const Filter filter = onScreen > 1.0 ? m_magnificationFilter : m_minificationFilter;
    drawImageFlipped(painter, image, target, from, filter == Filter::Linear);
}

void QXLayer::drawImageFlipped(QPainter& painter, const QImage& image, const QRectF& target, const QRectF& source, bool smooth)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // Together with the scale below, this maps y to top + bottom - y, which mirrors the target
    // onto itself: for a target from 10 to 30, 10 and 30 change places. An empty source stands for
    // the whole image.
    painter.translate(0, target.top() + target.bottom());
    painter.scale(1, -1);
    painter.drawImage(target, image, source.isEmpty() ? QRectF(image.rect()) : source);
    painter.restore();
}

namespace {

bool isAxisAligned(const QTransform& t)
{
    // True for unturned axes and for quarter turns, mirrored or not. The zeros are compared
    // exactly, so even a tiny turn counts as turned.
    return t.isAffine() && ((t.m12() == 0 && t.m21() == 0) || (t.m11() == 0 && t.m22() == 0));
}

} // namespace

void QXLayer::fillRectInBands(QPainter& painter, const QRectF& rect, const QColor& color)
{
    // Below the engine's threshold (a fill of more than 95 spans is split among its threads).
    constexpr int kBandRows = 64;
    const QTransform device = painter.deviceTransform();
    if (!isAxisAligned(device) || painter.testRenderHint(QPainter::Antialiasing)) {
        painter.fillRect(rect, color);
        return;
    }
    const QRectF r = device.mapRect(rect);
    if (r.height() <= kBandRows) {
        painter.fillRect(rect, color);
        return;
    }
    // Cut at whole device rows, so every pixel falls in exactly the band the whole fill gave it.
    const QTransform deviceScale = painter.worldTransform().inverted() * device;
    painter.save();
    painter.setWorldTransform(deviceScale.inverted());
    for (double top = r.top(); top < r.bottom();) {
        // A fill from 10.5 to 160.5 is cut at 74 and 138. Since floor(top) + 64 is greater than
        // top, each pass moves on and the loop ends.
        const double bottom = std::min(r.bottom(), std::floor(top) + kBandRows);
        painter.fillRect(QRectF(r.left(), top, r.width(), bottom - top), color);
        top = bottom;
    }
    painter.restore();
}

bool QXLayer::hasShadow() const
{
    return m_shadowOpacity > 0 && m_shadowPath && m_shadowRadius > 0;
}

// Needs a shadow path, which hasShadow() has to confirm before the call.
void QXLayer::drawShadow(QPainter& painter) const
{
    // A soft edge of three rings outside the path, each as plain strips (the cheapest fill);
    // nothing is drawn under the layer itself.
    const QRectF inner = *m_shadowPath;
    const QRectF shadow = inner.translated(m_shadowOffset.width(), m_shadowOffset.height());
    QColor color = m_shadowColor;
    color.setAlphaF(float(std::clamp(m_shadowOpacity * m_shadowColor.alphaF() * 0.22, 0.0, 1.0)));
    // Each ring reaches from the path to its own outer edge, so the translucent fills pile up
    // towards the layer. A radius of 6 gives rings of 6, 4 and 2 points; with full opacity and an
    // opaque colour the coverage is 0.22 in the outermost part, then about 0.39, then about 0.53
    // next to the path.
    for (int ring = 3; ring >= 1; --ring) {
        const double grow = m_shadowRadius * ring / 3.0;
        const QRectF outer = shadow.adjusted(-grow, -grow, grow, grow);
        // The side strips keep between the top and bottom ones, as an overlap would darken the
        // corners twice.
        const double top = std::max(outer.top(), inner.top()), bottom = std::min(outer.bottom(), inner.bottom());
        for (const QRectF& strip : { QRectF(outer.left(), outer.top(), outer.width(), inner.top() - outer.top()),
                                     QRectF(outer.left(), inner.bottom(), outer.width(), outer.bottom() - inner.bottom()),
                                     QRectF(outer.left(), top, inner.left() - outer.left(), bottom - top),
                                     QRectF(inner.right(), top, outer.right() - inner.right(), bottom - top) }) {
            // An offset can draw the shadow in behind the path on one side; the strip there gets a
            // negative size and is skipped.
            if (strip.width() > 0 && strip.height() > 0)
                fillRectInBands(painter, strip, color);
        }
    }
}

// Returns false when the picture would be empty or too large, and the caller then draws the shadow
// and image directly.
bool QXLayer::drawTurnedPicture(QPainter& painter)
{
    // Large enough for the fitted image at any backing scale, not for a turned image zoomed in.
    constexpr int kMaxPictureSide = 4096;
    const QTransform device = painter.deviceTransform();
    const QRectF area = m_item->boundingRect();
    // The lengths of the device axes give the size on screen whatever the angle is.
    const QSize size(int(std::ceil(area.width() * std::hypot(device.m11(), device.m12()))),
                     int(std::ceil(area.height() * std::hypot(device.m21(), device.m22()))));
    if (size.isEmpty() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) {
        m_turnedPicture = QImage();
        return false;
    }
    // Holds what the picture is made from, but not the angle, so turning the layer reuses the
    // picture as long as its size in whole pixels stays the same. The cache key changes when the
    // contents are replaced.
    const TurnedPictureKey key { m_contents.cacheKey(), m_bounds, area, size, m_shadowColor, m_shadowOpacity,
                                 m_shadowRadius, m_shadowOffset, m_shadowPath };
    if (m_turnedPicture.isNull() || key != m_turnedPictureKey) {
        m_turnedPictureKey = key;
        m_turnedPicture = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_turnedPicture.fill(Qt::transparent);
        QPainter picture(&m_turnedPicture);
        // Picture rows run down from the area's top; the layer's y runs up.
        const double kx = size.width() / area.width(), ky = size.height() / area.height();
        // Sends the area's top-left in layer terms, (left, bottom), to pixel (0, 0) and y =
        // area.top() to the last row's end. kx and ky include the rounding up of the size, so the
        // area fills the picture exactly.
        picture.setWorldTransform(QTransform(kx, 0, 0, -ky, -area.left() * kx, area.bottom() * ky));
        drawShadow(picture);
        drawImageFlipped(picture, m_contents, m_bounds, {}, true);
    }
    drawImageUpright(painter, m_turnedPicture, area);
    return true;
}

void QXLayer::paint(QPainter& painter, const QRectF& exposed)
{
    // A turned image and its shadow, drawn upright once at the size they show and turned as one
    // picture: the turned strips of the shadow alone cost as much as the image.
    if (!m_contents.isNull() && hasShadow() && !isAxisAligned(painter.deviceTransform())) {
        // On false, control goes on to the direct drawing below.
        if (drawTurnedPicture(painter))
            return;
    } else {
        // The cached picture is of use only to a turned layer, so its memory is given back as soon
        // as the layer is drawn another way.
        m_turnedPicture = QImage();
    }
    if (hasShadow())
        drawShadow(painter);
    if (!m_contents.isNull())
        drawImageUpright(painter, m_contents, m_bounds);
    else if (drawDelegate)
        drawDelegate(*this, painter, exposed);
    else
        drawInContext(painter, exposed);
}

void QXLayer::addAnimation(const std::shared_ptr<QXBasicAnimation>& animation, const QString& key)
{
    if (!animation)
        return;
    // One animation runs per key: the earlier one ends here, and its completion handler gets false
    // before the new one starts.
    removeAnimationForKey(key);
    m_animations.insert(key, animation);
    QXBasicAnimation* raw = animation.get();
    // The lambdas capture the raw pointer, because a shared one held by the animation's own
    // connection would keep it alive for good. m_animations holds the owning reference.
    QObject::connect(raw, &QVariantAnimation::valueChanged, raw, [this, key, raw](const QVariant& progress) {
        animationDidProgress(key, raw->interpolatedValue(progress.toDouble()));
    });
    QObject::connect(raw, &QAbstractAnimation::finished, raw, [this, key] { animationDidEnd(key, true); });
    QObject::connect(raw, &QAbstractAnimation::stateChanged, raw, [raw](QAbstractAnimation::State now) {
        if (now == QAbstractAnimation::Running && raw->delegate().startHandler)
            raw->delegate().startHandler();
    });
    // Shows the from value at once, so the model value does not flash up before the first tick.
    // The connections are made before start(), which already emits stateChanged and so calls the
    // start handler.
    animationDidProgress(key, raw->interpolatedValue(0));
    raw->start();
}

void QXLayer::removeAnimationForKey(const QString& key)
{
    if (m_animations.contains(key))
        animationDidEnd(key, false);
}

void QXLayer::removeAllAnimations()
{
    // keys() returns a separate list, so entries can leave m_animations during the loop.
    for (const QString& key : m_animations.keys())
        removeAnimationForKey(key);
}

void QXLayer::animationDidProgress(const QString& key, const QVariant& value)
{
    // The key given to addAnimation picks the property here, not the animation's keyPath. Under
    // another key, no presented value changes.
    if (key == QLatin1String("transform"))
        m_presentedTransform = value.value<QTransform>();
    else if (key == QLatin1String("position"))
        m_presentedPosition = value.toPointF();
    else if (key == QLatin1String("opacity")) {
        m_presentedOpacity = value.toDouble();
        m_item->setOpacity(m_presentedOpacity);
        return;
    }
    updateItemTransform();
}

// Handles both a natural end, with finished true, and a removal, with finished false.
void QXLayer::animationDidEnd(const QString& key, bool finished)
{
    // Taking the entry out first makes a repeated call for the key return early, and the local
    // pointer keeps the animation alive until its handler has run.
    const std::shared_ptr<QXBasicAnimation> animation = m_animations.take(key);
    if (!animation)
        return;
    // Stopping emits signals too; disconnected first, they cannot come back into this layer.
    QObject::disconnect(animation.get(), nullptr, nullptr, nullptr);
    animation->stop();
    if (key == QLatin1String("transform"))
        m_presentedTransform = m_transform;
    else if (key == QLatin1String("position"))
        m_presentedPosition = m_position;
    else if (key == QLatin1String("opacity")) {
        m_presentedOpacity = m_opacity;
        m_item->setOpacity(m_opacity);
    }
    updateItemTransform();
    // Called last, when the layer shows its model values again and the key is free, so the handler
    // can add the next animation under it.
    if (animation->delegate().completionHandler)
        animation->delegate().completionHandler(finished);
}

// Changes the anchor point without moving what is shown, by shifting the position by the
// transformed distance between the two anchors. For a 100 × 50 layer without a transform at (200,
// 100), going from anchor (0.5, 0.5) to (0, 0) gives the position (150, 75).
void SetAnchorPointAdjustingPosition(QXLayer& layer, const QPointF& anchorPoint)
{
    const QSizeF size = layer.bounds().size();
    const QPointF old = layer.anchorPoint();
    const QTransform a = layer.transform();
    const QPointF position = layer.position() - a.map(QPointF(size.width() * old.x(), size.height() * old.y()))
        + a.map(QPointF(size.width() * anchorPoint.x(), size.height() * anchorPoint.y()));
    layer.setPosition(position);
    layer.setAnchorPoint(anchorPoint);
}
