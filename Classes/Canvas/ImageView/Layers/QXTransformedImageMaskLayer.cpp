#include "Classes/Canvas/ImageView/Layers/QXTransformedImageMaskLayer.h"

#include "Classes/Canvas/Tools/QXOverlayGeometry.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/QXImageProtocol.h"
#include "QXCore/ImageProcessing/QXLayerProtocol.h"
#include "ravx/render/BlendMode.h"

#include <QGraphicsEffect>
#include <QGraphicsItem>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QHash<QString, QString>& filterNames()
{
    static const QHash<QString, QString> names {
        { QStringLiteral("Multiply"), QStringLiteral("CIMultiplyBlendMode") },
        { QStringLiteral("ColorBurn"), QStringLiteral("CIColorBurnBlendMode") },
        { QStringLiteral("Screen"), QStringLiteral("CIScreenBlendMode") },
        { QStringLiteral("Overlay"), QStringLiteral("CIOverlayBlendMode") },
        { QStringLiteral("SoftLight"), QStringLiteral("CISoftLightBlendMode") },
        { QStringLiteral("Darken"), QStringLiteral("CIDarkenBlendMode") },
        { QStringLiteral("HardLight"), QStringLiteral("CIHardLightBlendMode") },
        { QStringLiteral("Lighten"), QStringLiteral("CILightenBlendMode") },
        { QStringLiteral("Difference"), QStringLiteral("CIDifferenceBlendMode") },
        { QStringLiteral("Subtract"), QStringLiteral("CISubtractBlendMode") },
        { QStringLiteral("Hue"), QStringLiteral("CIHueBlendMode") },
        { QStringLiteral("Luminosity"), QStringLiteral("CILuminosityBlendMode") },
        { QStringLiteral("Color"), QStringLiteral("CIColorBlendMode") },
    };
    return names;
}

// The painter's own composition for the separable modes it has; the rest go through the engine.
std::optional<QPainter::CompositionMode> painterMode(const QString& identifier)
{
    static const QHash<QString, QPainter::CompositionMode> modes {
        { QStringLiteral("Multiply"), QPainter::CompositionMode_Multiply },
        { QStringLiteral("ColorBurn"), QPainter::CompositionMode_ColorBurn },
        { QStringLiteral("Screen"), QPainter::CompositionMode_Screen },
        { QStringLiteral("Overlay"), QPainter::CompositionMode_Overlay },
        { QStringLiteral("SoftLight"), QPainter::CompositionMode_SoftLight },
        { QStringLiteral("Darken"), QPainter::CompositionMode_Darken },
        { QStringLiteral("HardLight"), QPainter::CompositionMode_HardLight },
        { QStringLiteral("Lighten"), QPainter::CompositionMode_Lighten },
        { QStringLiteral("Difference"), QPainter::CompositionMode_Difference },
    };
    const auto it = modes.constFind(identifier);
    if (it == modes.constEnd())
        return std::nullopt;
    return *it;
}

// `top` over `base` by an engine blend mode, both premultiplied and of one size: the top's
// alpha is the weight, the result keeps the base's coverage.
void engineComposite(ravx::BlendModeType mode, QImage& base, const QImage& top)
{
    const int w = base.width();
    std::vector<float> planes(size_t(w) * 10);
    float* b[3] = { planes.data(), planes.data() + w, planes.data() + 2 * w };
    float* t[3] = { planes.data() + 3 * w, planes.data() + 4 * w, planes.data() + 5 * w };
    float* o[3] = { planes.data() + 6 * w, planes.data() + 7 * w, planes.data() + 8 * w };
    float* weight = planes.data() + 9 * w;
    for (int y = 0; y < base.height(); ++y) {
        auto* baseRow = reinterpret_cast<QRgb*>(base.scanLine(y));
        const auto* topRow = reinterpret_cast<const QRgb*>(top.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb pb = qUnpremultiply(baseRow[x]), pt = qUnpremultiply(topRow[x]);
            b[0][x] = qRed(pb) / 255.0f, b[1][x] = qGreen(pb) / 255.0f, b[2][x] = qBlue(pb) / 255.0f;
            t[0][x] = qRed(pt) / 255.0f, t[1][x] = qGreen(pt) / 255.0f, t[2][x] = qBlue(pt) / 255.0f;
            weight[x] = qAlpha(topRow[x]) / 255.0f;
        }
        ravx::render::BlendRow row { { b[0], b[1], b[2] }, { t[0], t[1], t[2] }, weight, 1.0f, { o[0], o[1], o[2] }, w };
        ravx::render::blendRow(mode, row);
        for (int x = 0; x < w; ++x) {
            const int a = qAlpha(baseRow[x]);
            if (a == 0) {
                baseRow[x] = topRow[x]; // nothing below: the picture as it is
                continue;
            }
            const auto c = [&](int i) { return int(std::lround(std::clamp(o[i][x], 0.0f, 1.0f) * 255.0f)); };
            baseRow[x] = qPremultiply(qRgba(c(0), c(1), c(2), a));
        }
    }
}

// Whether every pixel of a premultiplied or plain ARGB picture is fully opaque.
bool isOpaque(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return true;
    const QImage argb = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied
        ? image
        : image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        if (!std::all_of(row, row + argb.width(), [](QRgb p) { return qAlpha(p) == 255; }))
            return false;
    }
    return true;
}

} // namespace

// Composites the layer's subtree (the picture, faded by its amount) onto what the view drew
// below it: cut by the mask layer's alpha, through the blend mode. Device coordinates, so the
// work is the size of the picture on screen.
class QXTransformedImageCompositingEffect : public QGraphicsEffect {
public:
    explicit QXTransformedImageCompositingEffect(QXTransformedImageMaskLayer& layer)
        : m_layer(layer)
    {
    }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
        if (source.isNull())
            return;
        const QTransform toDevice = painter->worldTransform() * QTransform::fromTranslate(-offset.x(), -offset.y());
        QImage picture = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (const QXLayer* mask = m_layer.mask(); mask && !mask->contents().isNull()) {
            QPainter cut(&picture);
            cut.setTransform(toDevice);
            cut.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            QXLayer::drawImageFlipped(cut, mask->contents(), mask->frame(), {}, true);
        }
        const QString identifier = m_layer.blendModeIdentifier();
        painter->save();
        painter->setWorldTransform(QTransform());
        if (m_layer.compositingFilter().isEmpty()) {
            painter->drawImage(offset, picture);
        } else if (const auto mode = painterMode(identifier)) {
            painter->setCompositionMode(*mode);
            painter->drawImage(offset, picture);
        } else if (const auto engine = QXBlendMode::engineBlendModeForIdentifier(identifier)) {
            // The backdrop is the transform background this layer covers.
            QImage backdrop(picture.size(), QImage::Format_ARGB32_Premultiplied);
            backdrop.fill(Qt::transparent);
            if (const QXLayer* below = m_layer.superlayer(); below && !below->contents().isNull()) {
                QPainter draw(&backdrop);
                draw.setTransform(toDevice);
                QXLayer::drawImageFlipped(draw, below->contents(), m_layer.convertRectFromLayer(below->bounds(), below), {}, true);
            }
            engineComposite(ravx::BlendModeType(*engine), backdrop, picture);
            painter->drawImage(offset, backdrop);
        } else {
            painter->drawImage(offset, picture);
        }
        painter->restore();
    }

private:
    QXTransformedImageMaskLayer& m_layer;
};

QString QXTransformedImageMaskLayer::compositingFilterNameForBlendMode(const QString& identifier)
{
    return filterNames().value(identifier);
}

QXTransformedImageMaskLayer::QXTransformedImageMaskLayer(const std::shared_ptr<QXLayerProtocol>& imageLayer,
                                                         const std::shared_ptr<QXImageProtocol>& mask,
                                                         const std::shared_ptr<QXImageProtocol>& transformedImagePreview)
    : m_imageLayer(imageLayer)
    , m_transformedImagePreviewLayer(std::make_unique<QXRestrictedBoundsLayer>())
{
    observeNotificationsFromImageLayer(imageLayer);
    QXRestrictedBoundsLayer& picture = *m_transformedImagePreviewLayer;
    picture.setOBounds(QRectF(QPointF(0, 0), imageLayer ? imageLayer->imageSize() : QSizeF()));
    addSublayer(&picture);
    picture.setContents(transformedImagePreview ? transformedImagePreview->image() : QImage());
    picture.setOpacity(imageLayer ? imageLayer->amount() : 1.0);
    if (imageLayer) {
        const auto mode = imageLayer->blendMode();
        m_blendModeIdentifier = mode ? mode->identifier() : QString();
        m_compositingFilter = compositingFilterNameForBlendMode(m_blendModeIdentifier);
    }
    if (mask && !mask->image().isNull()) {
        QImage image = mask->image();
        // The mask cuts by its alpha, as the engine's mask pictures carry it; a picture
        // without alpha cuts by its grey level.
        if (!image.hasAlphaChannel()) {
            QImage alpha = image.convertToFormat(QImage::Format_ARGB32);
            const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
            for (int y = 0; y < alpha.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(alpha.scanLine(y));
                const uchar* g = grey.constScanLine(y);
                for (int x = 0; x < alpha.width(); ++x)
                    row[x] = qRgba(255, 255, 255, g[x]);
            }
            image = alpha;
        }
        m_mask = std::make_unique<QXLayer>();
        m_mask->setBounds(QRectF(0, 0, image.width(), image.height()));
        m_mask->setContents(image);
        m_mask->setFrame(bounds());
        m_maskCuts = !isOpaque(image);
    }
    adjustTransformedImagePreviewLayerTransform();
    setMasksToBounds(true);
    auto* effect = new QXTransformedImageCompositingEffect(*this);
    // Drawn apart first only where that changes a pixel: with a normal blend and nothing cut
    // the picture goes straight onto the view (the same pixels, without the offscreen picture,
    // its copy for the cut and its blend on every frame of a drag).
    effect->setEnabled(m_maskCuts || !m_compositingFilter.isEmpty());
    graphicsItem()->setGraphicsEffect(effect);
}

QXTransformedImageMaskLayer::~QXTransformedImageMaskLayer()
{
    // The observer ends with this layer, also when the model layer went first. The picture
    // layer is destroyed before this one: take it out of the tree first.
    m_transformedImagePreviewLayer->removeFromSuperlayer();
}

void QXTransformedImageMaskLayer::setOBounds(const QRectF& bounds)
{
    QXRestrictedBoundsLayer::setOBounds(bounds);
    adjustTransformedImagePreviewLayerTransform();
}

void QXTransformedImageMaskLayer::setBounds(const QRectF& bounds)
{
    QXRestrictedBoundsLayer::setBounds(bounds);
    if (m_mask)
        m_mask->setFrame(this->bounds());
}

void QXTransformedImageMaskLayer::adjustTransformedImagePreviewLayerTransform()
{
    const QRectF o = oBounds();
    if (!(o.width() > 0 && o.height() > 0))
        return;
    QXRestrictedBoundsLayer& picture = *m_transformedImagePreviewLayer;
    const QSizeF size = picture.oBounds().size();
    const QPointF anchor = picture.anchorPoint();
    const auto layer = m_imageLayer.lock();
    // Without a transform the layer is stretched onto the canvas, as the render places it.
    const QTransform t = layer ? qxoverlay::imageToCanvasTransform(size, layer->canvasSize(), layer->affineTransform())
                               : QTransform();
    const auto crop = layer ? layer->cropDescription() : std::nullopt;
    const QTransform m = t * (crop ? qxoverlay::appropriateAffineTransform(*crop) : QTransform());
    const QPointF p = m.map(QPointF(size.width() * anchor.x(), size.height() * anchor.y()));
    const QTransform a(m.m11(), m.m12(), m.m21(), m.m22(), 0, 0);
    const QSizeF s(bounds().width() / o.width(), bounds().height() / o.height());
    picture.setPosition(QPointF(p.x() * s.width(), p.y() * s.height()));
    // This layer's reduction first, then the picture's own turn and scale.
    picture.setOTransform(QTransform::fromScale(s.width(), s.height()) * a);
}

void QXTransformedImageMaskLayer::observeNotificationsFromImageLayer(const std::shared_ptr<QXLayerProtocol>& layer)
{
    if (!layer)
        return;
    m_transformObserver = QXNotificationObserver(QXLayerProtocol::kQXLayerDidChangeTransformNotification,
                                                 layer->notificationSender(),
                                                 [this](const QXNotification& notification) { layerTransformDidChange(notification); });
}

void QXTransformedImageMaskLayer::stopObservingNotificationsFromImageLayer(const std::shared_ptr<QXLayerProtocol>& layer)
{
    if (layer)
        m_transformObserver.reset();
}

void QXTransformedImageMaskLayer::layerTransformDidChange(const QXNotification&)
{
    // Model values never animate here, so the new place shows at once.
    adjustTransformedImagePreviewLayerTransform();
}
